// The sounds a run plays beside the crash: the gate's whoosh and the thud of a survived hit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "sound/sound_manager.h"
#include "tunnel/interactable.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

using K::GameState;

class RunCuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.startBareRun();
    // A mixer of the scene's own, so the test can move the effect output's play position.
    w.scene->provide(&mixer);
    auto* sound = w.scene->createNode("SoundManager")->addComponent<Varnel::SoundManager>();
    for (const char* name : {"Explosion", "SpeedUp", "HitSurvived"})
      sound->sounds.push_back(engine::AudioClip::make(name, 1, 48000, std::vector<float>(24000, 0.1f)));
  }
  static float sfxTime() { return Varnel::SoundManager::Instance()->SfxOutput()->time(); }
  engine::Mixer mixer{{.useDevice = false}};
  TunnelWorld w;  // after the mixer: destroyed first
};

TEST_F(RunCuesTest, ASurvivedHitThudsOnceWhileTheBallGrazesTheObstacle) {
  w.frame();
  w.player->Revive();
  w.obstacleAhead(0.0f);
  w.player->FixedUpdate();
  EXPECT_EQ(Varnel::SoundManager::SfxState().clip, "HitSurvived");
  // Every step of the overlap is a hit again; the thud rings on instead of restarting each step.
  for (int i = 0; i < 6; ++i) {
    mixer.update(0.02f);  // the step's worth of sound; the tunnel itself is held still
    w.shake->Shake(0.0f);
    w.player->FixedUpdate();
    ASSERT_FLOAT_EQ(w.shake->ShakeAmount(), 0.2f) << "no hit at step " << i;
  }
  ASSERT_FALSE(w.player->crashed);
  EXPECT_EQ(Varnel::SoundManager::SfxState().clip, "HitSurvived");
  EXPECT_NEAR(sfxTime(), 0.12f, 1e-3f);
}

TEST_F(RunCuesTest, AnInvinciblePlayerStaysSilent) {
  w.player->isInvincible = true;
  w.obstacleAhead(0.0f);
  for (int i = 0; i < 5; ++i) w.player->FixedUpdate();
  EXPECT_FALSE(Varnel::SoundManager::SfxState().clip.has_value());
}

TEST_F(RunCuesTest, PassingAGateWhooshes) {
  engine::Node* slab = w.scene->createNode("SectionBreak");
  auto* gate = slab->addComponent<K::SectionBreak>();
  gate->increaseFactor = 1.15f;
  gate->OnCollected();
  EXPECT_EQ(Varnel::SoundManager::SfxState().clip, "SpeedUp");
  EXPECT_TRUE(Varnel::SoundManager::SfxState().playing);
}

}  // namespace
}  // namespace tunnel_test
