#include "scene/sounds/game_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/log.h"
#include "scene/sounds/instruments.h"
#include "scene/sounds/synth.h"

namespace {

using engine::ClipPtr;

// One channel of a clip.
std::vector<float> channel(const engine::AudioClip& clip, int which) {
  std::vector<float> out(clip.frames());
  const auto s = clip.samples();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = s[i * static_cast<std::size_t>(clip.channels()) + static_cast<std::size_t>(which)];
  return out;
}

float peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  float p = 0.0f;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

double energy(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  double e = 0.0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) e += static_cast<double>(v[i]) * v[i];
  return e;
}

float rms(const std::vector<float>& v) { return static_cast<float>(std::sqrt(energy(v) / static_cast<double>(v.size()))); }

// Zero crossings per second over [from, to) seconds: twice the pitch of a clear tone, and a rough
// measure of how bright a noise is.
float crossingRate(const std::vector<float>& v, int rate, float from, float to) {
  const auto a = static_cast<std::size_t>(from * static_cast<float>(rate));
  const auto b = std::min(v.size(), static_cast<std::size_t>(to * static_cast<float>(rate)));
  int crossings = 0;
  for (std::size_t i = a + 1; i < b; ++i) crossings += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
  return static_cast<float>(crossings) / (to - from);
}

// The signal through a 12 dB/octave filter: low-pass, band (high-pass then low-pass) or high-pass.
std::vector<float> band(const std::vector<float>& v, int rate, float lowCut, float highCut) {
  scene::synth::Filter high, low;
  high.set(lowCut > 0.0f ? lowCut : 1.0f, 0.0f, rate);
  low.set(highCut, 0.0f, rate);
  std::vector<float> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    high.process(v[i]);
    const float x = lowCut > 0.0f ? high.high : v[i];
    out[i] = low.process(x);
  }
  return out;
}

class GameClips : public ::testing::Test {
 protected:
  static constexpr int kRate = 48000;
  static void SetUpTestSuite() {
    clips = new scene::GameClips(scene::makeGameClips(kRate));
    for (const auto* list : {&clips->effects, &clips->music})
      for (const auto& c : *list) byName[c->name()] = c;
  }
  static void TearDownTestSuite() {
    byName.clear();
    delete clips;
  }
  static inline scene::GameClips* clips = nullptr;
  static inline std::map<std::string, ClipPtr> byName;
};

// Where a device plays, the clips are named at once and made on the mixer's worker; what arrives
// is what the synthesis makes, under the names the game asks for.
TEST_F(GameClips, RequestedClipsArriveUnderTheirNamesWithTheSameSound) {
  engine::log::init(true);
  engine::Mixer mixer({.sampleRate = kRate, .driver = "dummy"});
  ASSERT_TRUE(mixer.hasDevice());
  const scene::GameClips later = scene::requestGameClips(mixer);
  mixer.waitForClips();
  const std::vector<ClipPtr>* lists[][2] = {{&later.effects, &clips->effects}, {&later.music, &clips->music}};
  for (const auto& [requested, made] : lists) {
    ASSERT_EQ(requested->size(), made->size());
    for (std::size_t i = 0; i < made->size(); ++i) {
      const auto& a = *(*requested)[i];
      const auto& b = *(*made)[i];
      EXPECT_EQ(a.name(), b.name());
      ASSERT_TRUE(a.ready()) << a.name();
      EXPECT_EQ(a.sampleRate(), b.sampleRate()) << a.name();
      EXPECT_TRUE(std::equal(a.pcm().begin(), a.pcm().end(), b.pcm().begin(), b.pcm().end())) << a.name();
    }
  }
}

TEST_F(GameClips, LevelsAreAudibleAndNeverClip) {
  for (const auto& [name, clip] : byName)
    for (int ch = 0; ch < clip->channels(); ++ch) {
      const auto v = channel(*clip, ch);
      EXPECT_GT(peak(v), 0.3f) << name;
      EXPECT_LT(peak(v), 0.95f) << name;
      EXPECT_GT(rms(v), 0.03f) << name;
    }
}

TEST_F(GameClips, EffectsStartAndEndInSilence) {
  for (const auto& clip : clips->effects)
    for (int ch = 0; ch < clip->channels(); ++ch) {
      const auto v = channel(*clip, ch);
      EXPECT_LT(std::fabs(v.front()), 0.02f) << clip->name();
      EXPECT_LT(peak(v, v.size() - kRate / 200), 0.01f) << clip->name() << " ends on a step";
    }
}

TEST_F(GameClips, ClickIsShortAndFrontLoaded) {
  const auto v = channel(*byName["ButtonPress"], 0);
  EXPECT_LE(byName["ButtonPress"]->lengthSeconds(), 0.15f);
  EXPECT_GT(energy(v, 0, kRate * 30 / 1000), 0.9 * energy(v));
}

TEST_F(GameClips, PauseChimeIsTwoDifferentSoftNotes) {
  const auto v = channel(*byName["Pause"], 0);
  const float first = crossingRate(v, kRate, 0.02f, 0.1f) / 2.0f;
  const float second = crossingRate(v, kRate, 0.2f, 0.4f) / 2.0f;
  for (float pitch : {first, second}) {
    EXPECT_GT(pitch, 300.0f);
    EXPECT_LT(pitch, 2000.0f);
  }
  EXPECT_GT(std::fabs(second / first - 1.0f), 0.05f) << first << " Hz then " << second << " Hz";
  // The second note is struck, not just a continuation: energy rises again after the first.
  EXPECT_GT(peak(v, kRate * 11 / 100, kRate * 16 / 100), peak(v, kRate * 8 / 100, kRate * 10 / 100));
}

TEST_F(GameClips, ExplosionFallsInPitch) {
  const auto& clip = *byName["Explosion"];
  EXPECT_GE(clip.lengthSeconds(), 1.0f);
  for (int ch = 0; ch < 2; ++ch) {
    const auto v = channel(clip, ch);
    EXPECT_GT(crossingRate(v, kRate, 0.0f, 0.15f), 2.0f * crossingRate(v, kRate, 0.7f, 1.1f));
  }
}

TEST_F(GameClips, GateWhooshRisesAndFliesPast) {
  const auto& clip = *byName["SpeedUp"];
  ASSERT_EQ(clip.channels(), 2);
  const auto left = channel(clip, 0), right = channel(clip, 1);
  std::vector<float> mid(left.size());
  for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = left[i] + right[i];
  // The tone glides up: its pitch late in the swell is well above the pitch at the start.
  const auto tone = band(mid, kRate, 200.0f, 1500.0f);
  EXPECT_GT(crossingRate(tone, kRate, 0.3f, 0.45f), 1.6f * crossingRate(tone, kRate, 0.02f, 0.1f));
  // The rush passes from left to right; the tone stays in the middle.
  const std::size_t early = kRate / 5, late = kRate / 2;
  EXPECT_GT(energy(left, 0, early), 1.2 * energy(right, 0, early));
  EXPECT_GT(energy(right, late), 1.2 * energy(left, late));
}

TEST_F(GameClips, HitThudIsShortSoftAndLowButNotSub) {
  const auto& clip = *byName["HitSurvived"];
  const auto v = channel(clip, 0);
  EXPECT_LE(clip.lengthSeconds(), 0.4f);
  EXPECT_LT(peak(v), peak(channel(*byName["Explosion"], 0)));
  EXPECT_GT(energy(v, 0, kRate / 8), 0.9 * energy(v)) << "not front-loaded";
  const float pitch = crossingRate(v, kRate, 0.01f, 0.1f) / 2.0f;
  EXPECT_GT(pitch, 90.0f);
  EXPECT_LT(pitch, 260.0f);
}

TEST_F(GameClips, FocusTickIsTinyAndQuieterThanAButton) {
  const auto& clip = *byName["FocusMove"];
  const auto v = channel(clip, 0);
  EXPECT_LE(clip.lengthSeconds(), 0.05f);
  EXPECT_LT(energy(v), 0.5 * energy(channel(*byName["ButtonPress"], 0)));
}

TEST_F(GameClips, MusicLoopsWithoutASeam) {
  for (const auto& clip : clips->music)
    for (int ch = 0; ch < 2; ++ch) {
      const auto v = channel(*clip, ch);
      std::vector<float> steps(v.size() - 1);
      for (std::size_t i = 0; i + 1 < v.size(); ++i) steps[i] = std::fabs(v[i + 1] - v[i]);
      std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100), steps.end());
      const float typical = steps[steps.size() * 99 / 100];
      // The jump from the last sample back to the first is no larger than the music's own.
      EXPECT_LT(std::fabs(v.front() - v.back()), typical) << clip->name();
    }
}

TEST_F(GameClips, MusicHasBassMidsHighsAndAPulse) {
  for (const auto& clip : clips->music) {
    const auto v = channel(*clip, 0);
    const int rate = clip->sampleRate();
    const double total = energy(v);
    EXPECT_GT(energy(band(v, rate, 0.0f, 150.0f)) / total, 0.1) << clip->name() << ": bass";
    EXPECT_GT(energy(band(v, rate, 300.0f, 3000.0f)) / total, 0.05) << clip->name() << ": melody and chords";
    EXPECT_GT(energy(band(v, rate, 6000.0f, 20000.0f)) / total, 0.0005) << clip->name() << ": cymbals";
    // Drums make the level pulse: short-window loudness varies a lot over the loop.
    std::vector<double> windows;
    const std::size_t w = static_cast<std::size_t>(rate / 50);
    for (std::size_t i = 0; i + w <= v.size(); i += w) windows.push_back(std::sqrt(energy(v, i, i + w) / static_cast<double>(w)));
    double mean = 0.0, var = 0.0;
    for (double x : windows) mean += x;
    mean /= static_cast<double>(windows.size());
    for (double x : windows) var += (x - mean) * (x - mean);
    EXPECT_GT(std::sqrt(var / static_cast<double>(windows.size())) / mean, 0.25) << clip->name() << ": no rhythm";
  }
}

// FNV-1a of a clip's samples.
std::uint64_t hashOf(const engine::AudioClip& clip) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::int16_t s : clip.pcm()) {
    const auto u = static_cast<unsigned>(static_cast<std::uint16_t>(s));
    for (const unsigned byte : {u & 0xffu, u >> 8u}) h = (h ^ byte) * 1099511628211ull;
  }
  return h;
}

// The songs are made with less memory than they once were, never with other samples: these are
// the hashes of the loops as first made, at both mixer rates.
TEST_F(GameClips, MusicSamplesAreTheOnesFirstMade) {
  EXPECT_EQ(hashOf(*byName["IntroLoop"]), 0xe4d03203693cc5fcull);
  EXPECT_EQ(hashOf(*byName["GameLoop"]), 0x121f48da395228fbull);
  EXPECT_EQ(hashOf(*scene::makeGameLoop(scene::musicRateFor(44100))), 0xabffae191552ea61ull);
}

// A song renders a note only around the time it sounds, so it plans with each instrument's
// length: that must be the length the note renders to, at every rate and held length, the
// shortest included (a voice at a fraction of the rate that renders fewer than two samples).
TEST(InstrumentLengths, AreTheLengthsTheNotesRenderTo) {
  namespace ins = scene::instruments;
  struct Case {
    const char* name;
    std::size_t (*planned)(float, int);
    scene::synth::Voice (*render)(float, int);
  };
  const Case cases[] = {
      {"bass", ins::bassFrames, [](float s, int r) { return ins::bass(60.0f, s, r); }},
      {"lead", ins::leadFrames, [](float s, int r) { return ins::lead(72.0f, s, r); }},
      {"piano", ins::electricPianoFrames, [](float s, int r) { return ins::electricPiano(72.0f, s, r); }},
      {"pluck", ins::pluckFrames, [](float s, int r) { return ins::pluck(72.0f, s, r); }},
      {"pad", ins::padFrames, [](float s, int r) { return ins::pad(60.0f, s, r, 7u); }},
  };
  for (const int rate : {32000, 29400, 8, 1})
    for (const Case& c : cases)
      for (const float held : {0.0f, 0.05f, 0.3f, 1.7f})
        EXPECT_EQ(c.planned(held, rate), c.render(held, rate).frames()) << c.name << " at " << rate << " held " << held;
  for (const int rate : {32000, 29400, 1}) {
    EXPECT_EQ(ins::kickFrames(rate), ins::kick(rate).frames());
    EXPECT_EQ(ins::snareFrames(rate), ins::snare(rate, 1u).frames());
    EXPECT_EQ(ins::hatFrames(rate, 0.035f), ins::hat(rate, 0.035f, 1u).frames());
    EXPECT_EQ(ins::crashFrames(rate), ins::crash(rate, 1u).frames());
  }
}

TEST(GameClipsAtOtherRates, FollowTheMixerRate) {
  const auto click = scene::makeButtonPress(44100);
  EXPECT_EQ(click->sampleRate(), 44100);
  const auto loop = scene::makeGameLoop(44100);
  EXPECT_EQ(loop->sampleRate(), 44100);
  EXPECT_NEAR(loop->lengthSeconds(), 8 * 4 * 60.0f / 140.0f, 0.001f);
}

// What makes the loops seamless: a note placed near the end of the loop rings on at its start.
TEST(LoopWindow, NotesPastTheEndWrapToTheStart) {
  using scene::synth::Pan;
  using scene::synth::Placement;
  using scene::synth::Voice;
  std::vector<float> loop(2 * 1000);
  Voice ramp;
  for (int i = 0; i < 300; ++i) ramp.samples.push_back(static_cast<float>(i));
  scene::synth::renderWindow({Placement{&ramp, 900, Pan(0.0f), 1.0f}}, 1000, 0, 1000, {}, loop.data());
  EXPECT_NEAR(loop[2 * 950], 50.0f, 1e-4f);
  EXPECT_NEAR(loop[2 * 999 + 1], 99.0f, 1e-4f);
  EXPECT_NEAR(loop[0], 100.0f, 1e-4f);
  EXPECT_NEAR(loop[2 * 199], 299.0f, 1e-4f);
  EXPECT_FLOAT_EQ(loop[2 * 200], 0.0f);

  // A voice at half rate is interpolated as it is placed, across the wrap too; the mono bus sums
  // the same values without a pan.
  Voice half{{0.0f, 2.0f, 4.0f, 6.0f, 8.0f}, 2};
  const std::vector<Placement> placed{{&half, 7, Pan(0.0f), 1.0f}};  // eight frames, 0 to 7, from frame 7 on
  std::vector<float> coarse(2 * 10), mono(10);
  scene::synth::renderWindow(placed, 10, 0, 10, {}, coarse.data());
  scene::synth::renderMonoWindow(placed, 10, 0, 10, mono.data());
  const std::vector<float> expected{3, 4, 5, 6, 7, 0, 0, 0, 1, 2};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(coarse[2 * i], expected[i], 1e-5f) << i;
    EXPECT_NEAR(mono[i], expected[i], 1e-5f) << i;
  }
}

// The music renders its buses a block at a time, and its pads with a window reaching back before
// each block: every window must hold exactly the samples of the whole loop rendered at once, for
// voices at each rate, wrapping past the loop end (even more than once), with and without a gain
// curve.
TEST(LoopWindow, AnyWindowHoldsExactlyTheSamplesOfTheWholeLoop) {
  using namespace scene::synth;
  constexpr std::size_t kLoop = 997;
  Noise noise(7u);
  const auto voice = [&](std::size_t n, int decimation) {
    Voice v{{}, decimation};
    for (std::size_t i = 0; i < n; ++i) v.samples.push_back(noise.next());
    return v;
  };
  const std::vector<Voice> voices{voice(300, 1), voice(151, 2), voice(90, 4), voice(700, 4), voice(1200, 1)};
  const std::vector<std::size_t> starts{0, 650, 990, 400, 100};
  std::vector<Placement> placed;
  for (std::size_t i = 0; i < voices.size(); ++i)
    placed.push_back({&voices[i], starts[i], Pan(-0.8f + 0.4f * static_cast<float>(i)), 0.3f + 0.1f * static_cast<float>(i)});
  std::vector<float> curve(61);
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = 1.0f - 0.01f * static_cast<float>(i);

  const std::vector<std::pair<std::size_t, std::size_t>> windows{{0, 1}, {3, 64}, {640, 357}, {989, 8}, {500, 131}};
  for (const bool shaped : {false, true}) {
    const std::vector<float> gains = shaped ? curve : std::vector<float>{};
    std::vector<float> whole(2 * kLoop), wholeMono(kLoop);
    renderWindow(placed, kLoop, 0, kLoop, gains, whole.data());
    renderMonoWindow(placed, kLoop, 0, kLoop, wholeMono.data());
    // Three voices ring on past the loop end into its start.
    EXPECT_NE(whole[0], 0.0f);
    for (const auto& [begin, count] : windows) {
      std::vector<float> window(2 * count, 99.0f), mono(count, 99.0f);
      renderWindow(placed, kLoop, begin, count, gains, window.data());
      for (std::size_t i = 0; i < 2 * count; ++i)
        ASSERT_EQ(window[i], whole[2 * begin + i]) << "shaped " << shaped << " window at " << begin << " sample " << i;
      if (shaped) continue;
      renderMonoWindow(placed, kLoop, begin, count, mono.data());
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(mono[i], wholeMono[begin + i]) << "mono window at " << begin;
    }
  }
}

}  // namespace
