/*
 * Drives SoundManager through its static calls against a mixer that opens no audio device, so
 * playback moves only as the tests step frames. Most tests use a fixture that wires the mixer into
 * a scene, adds a manager with constant-level clips, starts the scene, then plays, pauses or fades
 * and checks clip, volume, position and captured log lines. The manager is reached through one
 * shared instance, so its clip lists are filled before the scene starts and position helpers are
 * called only while an instance lives. The last test swaps in the game's synthesized clips to
 * check the names and the one-shot or looping behaviour.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "scene/sounds/game_clips.h"

namespace {

using engine::ClipPtr;
using Varnel::SoundManager;

constexpr float kFrame = 1.0f / 60.0f;

// Makes a mono 48 kHz clip that holds one constant value, so a level read from the mix tells which
// clips are sounding. The default four seconds are longer than the music tests play in one go, so
// a music position there never wraps and can be compared directly with the frames run.
ClipPtr tone(const std::string& name, float value = 0.1f, float seconds = 4.0f) {
  return engine::AudioClip::make(name, 1, 48000, std::vector<float>(static_cast<std::size_t>(seconds * 48000), value));
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    // Lines captured by an earlier test would otherwise count in this one's exact comparisons of
    // the log.
    engine::log::clearCaptured();
    scene.provide(&mixer);
    scene.addSystem(&mixer);
  }

  // Call this before scene.start(). The scene owns the component, and the returned pointer lets a
  // test replace the clip lists before the start.
  SoundManager* addManager(const std::string& name = "SoundManager") {
    auto* manager = scene.createNode(name)->addComponent<SoundManager>();
    manager->sounds = {click, chime};
    manager->music = {intro, game};
    return manager;
  }
  // Steps real time by a sixtieth of a second per frame, so 12 frames are 0.2 s and 60 are one
  // second.
  void frames(int count) {
    for (int i = 0; i < count; ++i) scene.frame(kFrame);
  }
  // Returns the texts at exactly this level among the last 200 captured lines, so a test can
  // compare the whole list and also catch unexpected extra messages.
  std::vector<std::string> logged(engine::log::Level level) const {
    std::vector<std::string> out;
    for (const auto& line : engine::log::recent(200))
      if (line.level == level) out.push_back(line.text);
    return out;
  }
  // Dereferences the instance and its output unchecked, so the scene must be started and the
  // manager alive; the same holds for sfxTime().
  static float musicTime() { return SoundManager::Instance()->MusicOutput()->time(); }
  static float sfxTime() { return SoundManager::Instance()->SfxOutput()->time(); }

  ClipPtr click = tone("Click", 0.3f, 1.0f);
  ClipPtr chime = tone("Chime", 0.1f, 1.0f);
  ClipPtr intro = tone("Intro");
  ClipPtr game = tone("Game");
  engine::Mixer mixer{{.useDevice = false}};
  engine::Scene scene;  // after the mixer: destroyed first
};

TEST_F(SoundManagerTest, CreationMakesAQuietEffectOutputAndALoopingMusicOutput) {
  auto* manager = addManager();
  scene.start();
  ASSERT_EQ(SoundManager::Instance(), manager);
  const auto* sfx = manager->SfxOutput();
  const auto* music = manager->MusicOutput();
  ASSERT_TRUE(sfx && music);
  EXPECT_FALSE(sfx->loop());
  EXPECT_TRUE(music->loop());
  EXPECT_FALSE(sfx->playOnCreation());
  EXPECT_FALSE(music->playOnCreation());
  EXPECT_FALSE(sfx->isPlaying());
  EXPECT_FALSE(SoundManager::MusicState().playing);
  EXPECT_FALSE(SoundManager::MusicState().clip.has_value());
  EXPECT_TRUE(logged(engine::log::Level::Warning).empty());
}

TEST_F(SoundManagerTest, SecondInstanceLogsAnErrorAndTheFirstKeepsWorking) {
  auto* first = addManager("First");
  auto* second = addManager("Second");
  scene.start();
  EXPECT_EQ(logged(engine::log::Level::Error), std::vector<std::string>{"More than one SoundManager found in the scene"});
  EXPECT_EQ(SoundManager::Instance(), first);
  // The rejected manager gets no outputs at all, so a caller holding it must expect null here,
  // while the static calls below still reach the first one.
  EXPECT_EQ(second->SfxOutput(), nullptr);
  EXPECT_EQ(second->MusicOutput(), nullptr);
  SoundManager::PlaySfx("Click");
  EXPECT_EQ(first->SfxOutput()->clip(), click);
  EXPECT_TRUE(first->SfxOutput()->isPlaying());
}

TEST_F(SoundManagerTest, WithoutAnInstanceNamedPlaybackWarnsAndTheRestDoesNothing) {
  scene.start();
  SoundManager::PlaySfx("Click");
  SoundManager::PlayMusic("Intro");
  EXPECT_EQ(logged(engine::log::Level::Warning),
            (std::vector<std::string>{"Attempt to play a sound with no SoundManager in the scene",
                                      "Attempt to play a sound with no SoundManager in the scene"}));
  // Empties the capture so that the check at the end covers only the calls below, which must stay
  // silent where playback by name warns.
  engine::log::clearCaptured();
  SoundManager::PlaySfx(click);
  SoundManager::PauseMusic(0.5f);
  SoundManager::PauseMusic(0.0f);
  SoundManager::UnpauseMusic();
  // Gives anything the pause calls might have left running a few frames in which to log or fail.
  frames(5);
  EXPECT_TRUE(engine::log::recent().empty());
  EXPECT_FALSE(SoundManager::SfxState().clip.has_value());
}

TEST_F(SoundManagerTest, DestroyedInstanceIsGoneEvenMidFade) {
  auto* manager = addManager();
  scene.start();
  SoundManager::PlayMusic("Intro");
  SoundManager::PauseMusic(0.5f);
  // Three frames are 0.05 s of a 0.5 s fade, so the manager is destroyed while the fade is still
  // under way; the frames after the destroy would expose a fade that still used it.
  frames(3);
  scene.destroy(&manager->node());
  frames(3);
  EXPECT_EQ(SoundManager::Instance(), nullptr);
  SoundManager::PlaySfx("Click");
  EXPECT_EQ(logged(engine::log::Level::Warning),
            std::vector<std::string>{"Attempt to play a sound with no SoundManager in the scene"});
}

TEST_F(SoundManagerTest, LookupIsExactAndTheFirstClipOfADuplicatedNameWins) {
  auto* manager = addManager();
  auto firstDup = tone("Dup", 0.1f), secondDup = tone("Dup", 0.2f);
  // The null entry comes first, so a lookup has to step over it before it reaches either clip
  // named Dup. The two duplicates are distinct objects, which lets the pointer comparison tell
  // which one was chosen.
  manager->sounds = {nullptr, firstDup, secondDup, click};
  manager->music = {firstDup, secondDup};
  scene.start();

  SoundManager::PlaySfx("Dup");
  EXPECT_EQ(manager->SfxOutput()->clip(), firstDup);
  SoundManager::PlayMusic("Dup");
  EXPECT_EQ(manager->MusicOutput()->clip(), firstDup);

  SoundManager::PlaySfx("click");  // names are case-sensitive
  SoundManager::PlaySfx("Click ");
  EXPECT_EQ(logged(engine::log::Level::Warning),
            (std::vector<std::string>{"No sound clip found with name click", "No sound clip found with name Click "}));
  EXPECT_EQ(manager->SfxOutput()->clip(), firstDup);  // a miss leaves the output as it was
  EXPECT_TRUE(manager->SfxOutput()->isPlaying());
}

TEST_F(SoundManagerTest, EffectsCutEachOther) {
  addManager();
  scene.start();
  SoundManager::PlaySfx("Click");
  frames(12);
  EXPECT_NEAR(sfxTime(), 0.2f, 1e-3f);
  SoundManager::PlaySfx("Click");  // the same effect again starts over
  EXPECT_FLOAT_EQ(sfxTime(), 0.0f);
  frames(6);

  SoundManager::PlaySfx("Chime");
  EXPECT_EQ(SoundManager::SfxState().clip, "Chime");
  EXPECT_FLOAT_EQ(sfxTime(), 0.0f);
  EXPECT_TRUE(SoundManager::SfxState().playing);
  // Once the cut has faded, only the chime sounds: the click (0.3) is gone from the mix.
  std::vector<float> mix(2 * 1024);
  mixer.mixMuted(mix);
  // The mix is interleaved stereo, so size() - 2 is the left sample of the last of 1024 frames,
  // late enough for the cut to have faded out. With the click still sounding it would read about
  // 0.3 + 0.1 = 0.4.
  EXPECT_NEAR(mix[mix.size() - 2], 0.1f, 1e-5f);
}

TEST_F(SoundManagerTest, UnlessSoundingLetsTheSameEffectRingOutButCutsAnother) {
  addManager();
  scene.start();
  SoundManager::PlaySfxUnlessSounding("Click");
  EXPECT_EQ(SoundManager::SfxState().clip, "Click");
  // 0.2 s into a one-second click, so a restart would show as a position of zero instead of 0.2.
  frames(12);
  SoundManager::PlaySfxUnlessSounding("Click");  // still sounding: not restarted
  EXPECT_NEAR(sfxTime(), 0.2f, 1e-3f);
  SoundManager::PlaySfxUnlessSounding("Chime");  // another effect cuts it as usual
  EXPECT_EQ(SoundManager::SfxState().clip, "Chime");
  EXPECT_FLOAT_EQ(sfxTime(), 0.0f);
  frames(70);  // the one-second chime has ended: the same name plays again
  ASSERT_FALSE(SoundManager::SfxState().playing);
  SoundManager::PlaySfxUnlessSounding("Chime");
  EXPECT_TRUE(SoundManager::SfxState().playing);
  EXPECT_FLOAT_EQ(sfxTime(), 0.0f);
  SoundManager::PlaySfxUnlessSounding("Missing");
  EXPECT_EQ(logged(engine::log::Level::Warning), std::vector<std::string>{"No sound clip found with name Missing"});
}

TEST_F(SoundManagerTest, PlayMusicRestartsTheTrackAndRewindsEvenForAnUnknownName) {
  addManager();
  scene.start();
  SoundManager::PlayMusic("Intro");
  frames(60);
  EXPECT_NEAR(musicTime(), 1.0f, 1e-3f);
  SoundManager::PlayMusic("Intro");  // already playing: from the beginning
  EXPECT_FLOAT_EQ(musicTime(), 0.0f);
  EXPECT_TRUE(SoundManager::MusicState().playing);

  frames(60);
  SoundManager::PauseMusic(1.0f);
  frames(30);
  // Half of a one-second fade leaves the volume near 0.5. This makes sure a fade really is under
  // way, so the full volume expected after the unknown name shows that the call ended it.
  ASSERT_LT(SoundManager::MusicState().volume, 0.6f);
  SoundManager::PlayMusic("Outro");
  EXPECT_EQ(logged(engine::log::Level::Warning), std::vector<std::string>{"No sound clip found with name Outro"});
  EXPECT_FLOAT_EQ(musicTime(), 0.0f);
  EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, 1.0f);
  EXPECT_EQ(SoundManager::MusicState().clip, "Intro");
  EXPECT_TRUE(SoundManager::MusicState().playing);

  SoundManager::PlayMusic("Game");
  EXPECT_EQ(SoundManager::MusicState().clip, "Game");
  EXPECT_FLOAT_EQ(musicTime(), 0.0f);
}

TEST_F(SoundManagerTest, PauseMusicWithoutFadeTimePausesAtOnceAtTheSameVolume) {
  addManager();
  scene.start();
  // A negative time counts as no fade, like zero. The second pass also shows that PlayMusic starts
  // a track again from the paused state the first pass left.
  for (float fadeTime : {0.0f, -1.0f}) {
    SoundManager::PlayMusic("Intro");
    frames(30);
    SoundManager::PauseMusic(fadeTime);
    EXPECT_FALSE(SoundManager::MusicState().playing);
    EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, 1.0f);
    const float at = musicTime();
    frames(30);
    EXPECT_FLOAT_EQ(musicTime(), at);
  }
}

TEST_F(SoundManagerTest, FadeRunsOnRealTimeWhileGameTimeStands) {
  addManager();
  scene.start();
  SoundManager::PlayMusic("Game");
  frames(6);
  scene.setTimeScale(0.0f);  // the pause screen stops game time first
  const float gameTime = scene.time().time;
  SoundManager::PauseMusic(0.5f);
  EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, 1.0f);

  frames(15);  // a quarter second of real time
  // 15 frames are 0.25 s, half of the 0.5 s fade, so a linear fade stands at 0.5. Game time is
  // stopped, so a fade counted on it would still be at 1.
  EXPECT_NEAR(SoundManager::MusicState().volume, 0.5f, 0.01f);
  EXPECT_TRUE(SoundManager::MusicState().playing);
  const float midway = musicTime();
  EXPECT_GT(midway, 0.3f);  // the music plays on while it fades

  frames(16);  // past half a second
  EXPECT_FALSE(SoundManager::MusicState().playing);
  const float last = SoundManager::MusicState().volume;
  // The fade drops by 1/30 a frame (1/60 s out of 0.5 s), so the last value set before the pause
  // is at most about 0.033, not necessarily zero.
  EXPECT_LT(last, 0.05f);  // left at its last faded value
  frames(30);
  EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, last);
  EXPECT_FLOAT_EQ(scene.time().time, gameTime);

  SoundManager::UnpauseMusic();  // resumes where it paused, at full volume
  EXPECT_TRUE(SoundManager::MusicState().playing);
  EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, 1.0f);
  // The fade had about 0.25 s left after the midway reading, and the 30 paused frames add nothing.
  // The tolerance of 0.02 s allows for roughly one frame.
  EXPECT_NEAR(musicTime(), midway + 0.25f, 0.02f);
}

TEST_F(SoundManagerTest, ResumingWithinTheFadeEndsItAndPlaysOnAtFullVolume) {
  addManager();
  scene.start();
  SoundManager::PlayMusic("Intro");
  frames(30);
  scene.setTimeScale(0.0f);
  SoundManager::PauseMusic(0.5f);
  frames(12);
  // 12 frames are 0.2 s of the 0.5 s fade: 1 - 0.2 / 0.5 = 0.6.
  EXPECT_NEAR(SoundManager::MusicState().volume, 0.6f, 0.01f);
  scene.setTimeScale(1.0f);
  SoundManager::UnpauseMusic();
  EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, 1.0f);
  frames(60);  // well past the end of the fade that was cut short
  EXPECT_FLOAT_EQ(SoundManager::MusicState().volume, 1.0f);
  EXPECT_TRUE(SoundManager::MusicState().playing);
  // 30 frames before the fade, 12 during it and 60 after make 102, so the position also shows that
  // the music never stopped in between.
  EXPECT_NEAR(musicTime(), 102.0f / 60.0f, 0.02f);  // never restarted
}

TEST(SoundManagerGameClips, TheGameFindsEveryNameItPlaysEffectsOnceAndMusicInALoop) {
  engine::log::init(true);
  engine::log::clearCaptured();
  engine::Mixer mixer({.useDevice = false});
  engine::Scene scene;
  scene.provide(&mixer);
  scene.addSystem(&mixer);
  // Made at the mixer's own rate. The local clips keep the lists available below for looking up
  // each length.
  auto clips = scene::makeGameClips(mixer.sampleRate());
  auto* manager = scene.createNode("SoundManager")->addComponent<SoundManager>();
  manager->sounds = clips.effects;
  manager->music = clips.music;
  scene.start();
  // Rounds up to whole frames, so at least the given time passes, apart from float rounding in the
  // sum.
  auto framesFor = [&](float seconds) {
    for (float t = 0.0f; t < seconds; t += kFrame) scene.frame(kFrame);
  };
  // Each effect plays once and falls silent after its length.
  for (const char* effect : {"ButtonPress", "Pause", "Explosion", "SpeedUp", "HitSurvived", "FocusMove"}) {
    SoundManager::PlaySfx(effect);
    EXPECT_EQ(SoundManager::SfxState().clip, effect);
    scene.frame(kFrame);
    EXPECT_TRUE(SoundManager::SfxState().playing) << effect;
    ClipPtr clip;
    for (const auto& c : clips.effects)
      if (c->name() == effect) clip = c;
    ASSERT_TRUE(clip);
    // The extra 0.1 s is about six frames past the end, enough for the mixer to notice that the
    // clip is over.
    framesFor(clip->lengthSeconds() + 0.1f);
    EXPECT_FALSE(SoundManager::SfxState().playing) << effect << " is a one-shot";
  }
  // Each track plays on past its end, from its start again.
  for (const char* track : {"IntroLoop", "GameLoop"}) {
    SoundManager::PlayMusic(track);
    EXPECT_EQ(SoundManager::MusicState().clip, track);
    ClipPtr clip;
    for (const auto& c : clips.music)
      if (c->name() == track) clip = c;
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->channels(), 2) << track;
    // Half a second past the end puts a looping track near 0.5 s, under the one-second limit
    // checked below; a track that had stopped would fail the playing check instead.
    framesFor(clip->lengthSeconds() + 0.5f);
    EXPECT_TRUE(SoundManager::MusicState().playing) << track << " loops";
    EXPECT_LT(SoundManager::Instance()->MusicOutput()->time(), 1.0f) << track << " started over";
  }
  // An unknown name logs a warning, so an empty log shows that each effect and track above was
  // found.
  EXPECT_TRUE(engine::log::recent().empty());
}

}  // namespace
