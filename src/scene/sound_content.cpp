#include "scene/sound_content.h"

#include "platform/audio/mixer.h"
#include "platform/core/scene.h"
#include "scene/sounds/game_clips.h"
#include "sound/sound_manager.h"

namespace scene {

void buildSoundContent(engine::Scene& scene) {
  auto* mixer = scene.service<engine::Mixer>();
  const int rate = mixer ? mixer->sampleRate() : 48000;
  auto clips = makeGameClips(rate);
  auto* manager = scene.createNode("SoundManager")->addComponent<Varnel::SoundManager>();
  manager->sounds = std::move(clips.effects);
  manager->music = std::move(clips.music);
}

}  // namespace scene
