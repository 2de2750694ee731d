/*
 * Creates the sound manager's node and hands it the effect and music clips.
 */
#include "scene/sound_content.h"

#include "platform/audio/mixer.h"
#include "platform/core/scene.h"
#include "scene/sounds/game_clips.h"
#include "sound/sound_manager.h"

namespace scene {

void buildSoundContent(engine::Scene& scene) {
  auto* mixer = scene.service<engine::Mixer>();
  // With no mixer the clips are synthesised before this returns, effects at 48000 Hz and music at
  // 48000 * 2 / 3 = 32000 Hz.
  auto clips = mixer ? requestGameClips(*mixer) : makeGameClips(48000);
  auto* manager = scene.createNode("SoundManager")->addComponent<Varnel::SoundManager>();
  manager->sounds = std::move(clips.effects);
  manager->music = std::move(clips.music);
}

}  // namespace scene
