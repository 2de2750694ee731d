#include "scene/sounds/crystal_chime.h"
#include "scene/sounds/game_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Zero crossings per second: a rough pitch.
float crossingRate(const engine::AudioClip& clip) {
  const auto s = clip.samples();
  std::size_t crossings = 0;
  for (std::size_t i = clip.channels(); i < s.size(); i += clip.channels())
    crossings += (s[i - clip.channels()] < 0.0f) != (s[i] < 0.0f);
  return static_cast<float>(crossings) / (2.0f * clip.lengthSeconds());
}

float peak(std::span<const float> s, std::size_t from, std::size_t to) {
  float p = 0.0f;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

TEST(CrystalChime, AShortCleanSparkleUnderTheOtherEffects) {
  constexpr int kRate = 48000;
  const auto clip = scene::makeCrystalChime(kRate);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Crystal");
  EXPECT_EQ(clip->sampleRate(), kRate);
  EXPECT_EQ(clip->channels(), 1);
  // Short enough for pickups a few metres apart at full speed.
  EXPECT_LT(clip->lengthSeconds(), 0.4f);
  const auto s = clip->samples();
  EXPECT_NEAR(peak(s, 0, s.size()), 0.4f, 1e-3f);
  // No click at either end: it starts from silence and fades out.
  EXPECT_LT(std::fabs(s.front()), 1e-3f);
  EXPECT_LT(peak(s, s.size() - kRate / 1000, s.size()), 0.01f);
  // Told apart from the pause chime by ear: clearly higher.
  EXPECT_GT(crossingRate(*clip), 1.25f * crossingRate(*scene::makePauseChime(kRate)));
}

}  // namespace
