#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/mix_engine.h"
#include "platform/audio/triple_buffer.h"
#include "platform/core/log.h"

// Counts heap allocations made on the thread that armed the counter, to prove the mixing step
// never allocates.
namespace {
thread_local bool countAllocations = false;
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replaced operator new above takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace engine {
namespace {

constexpr int kRate = 48000;

ClipPtr constantClip(const char* name, float value, float seconds, int rate = kRate, int channels = 1) {
  const auto frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
  return AudioClip::make(name, channels, rate, std::vector<float>(frames * static_cast<std::size_t>(channels), value));
}

class MutedMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    log::init(true);
    log::clearCaptured();
  }
  // Mixes `frames` frames and returns them interleaved.
  std::vector<float> mix(int frames) {
    std::vector<float> out(static_cast<std::size_t>(2 * frames));
    mixer.mixMuted(out);
    return out;
  }
  Mixer mixer{{.useDevice = false}};
};

TEST_F(MutedMixer, PositionAdvancesWithTheTickAndPauseHoldsIt) {
  auto out = mixer.createOutput({.clip = constantClip("a", 0.1f, 2.0f)});
  EXPECT_FALSE(mixer.hasDevice());
  EXPECT_TRUE(out->isPlaying());
  for (int i = 0; i < 30; ++i) mixer.update(1.0f / 60.0f);
  EXPECT_NEAR(out->time(), 0.5f, 1e-4f);

  out->pause();
  EXPECT_FALSE(out->isPlaying());
  mixer.update(0.5f);
  EXPECT_NEAR(out->time(), 0.5f, 1e-4f);

  out->play();  // resumes where it paused
  mixer.update(0.25f);
  EXPECT_NEAR(out->time(), 0.75f, 1e-4f);
  out->play();  // already playing: goes on
  mixer.update(0.25f);
  EXPECT_NEAR(out->time(), 1.0f, 1e-4f);
}

TEST_F(MutedMixer, ClipEndStopsAndRewindsUnlessLooping) {
  auto once = mixer.createOutput({.clip = constantClip("once", 0.1f, 1.0f)});
  auto looped = mixer.createOutput({.clip = constantClip("loop", 0.1f, 1.0f), .loop = true});
  mixer.update(1.25f);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_FLOAT_EQ(once->time(), 0.0f);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_NEAR(looped->time(), 0.25f, 1e-4f);

  once->play();  // an ended clip plays again from its start
  EXPECT_TRUE(once->isPlaying());
  mixer.update(0.5f);
  EXPECT_NEAR(once->time(), 0.5f, 1e-4f);
}

TEST_F(MutedMixer, OutputStateRulesWithoutAndWithClip) {
  auto out = mixer.createOutput();
  out->play();
  EXPECT_FALSE(out->isPlaying());  // nothing to play
  out->setTime(3.0f);
  EXPECT_FLOAT_EQ(out->time(), 0.0f);

  out->setVolume(1.5f);
  EXPECT_FLOAT_EQ(out->volume(), 1.0f);
  out->setVolume(-1.0f);
  EXPECT_FLOAT_EQ(out->volume(), 0.0f);

  auto clip = constantClip("c", 0.1f, 2.0f);
  out->setClip(clip);
  EXPECT_FALSE(out->isPlaying());  // a new clip waits for play
  out->play();
  mixer.update(1.0f);
  out->setTime(0.25f);  // seeking while playing is seen at once
  EXPECT_NEAR(out->time(), 0.25f, 1e-4f);
  EXPECT_TRUE(out->isPlaying());
  out->setTime(99.0f);  // clamped into the clip
  EXPECT_NEAR(out->time(), 2.0f, 1e-3f);
  out->setTime(0.5f);

  out->setClip(clip);  // the same clip again rewinds it and stops
  EXPECT_FLOAT_EQ(out->time(), 0.0f);
  EXPECT_FALSE(out->isPlaying());
}

TEST_F(MutedMixer, PlayOnCreationNeedsTheFlagAndAClip) {
  auto clip = constantClip("c", 0.1f, 1.0f);
  EXPECT_TRUE(mixer.createOutput({.clip = clip})->isPlaying());
  auto off = mixer.createOutput({.clip = clip, .playOnCreation = false});
  EXPECT_FALSE(off->isPlaying());
  EXPECT_FALSE(off->playOnCreation());
  EXPECT_FALSE(mixer.createOutput()->isPlaying());
}

TEST_F(MutedMixer, MixesOutputsWithVolumesAndMasterWithinFullScale) {
  auto a = mixer.createOutput({.clip = constantClip("a", 0.5f, 1.0f)});
  auto b = mixer.createOutput({.clip = constantClip("b", 0.2f, 1.0f, kRate, 2), .volume = 0.5f});
  mix(512);  // past the fade-in
  auto steady = mix(64);
  EXPECT_NEAR(steady[0], 0.6f, 1e-5f);
  EXPECT_NEAR(steady[1], 0.6f, 1e-5f);

  mixer.setMasterVolume(0.5f);
  mix(512);
  EXPECT_NEAR(mix(1)[0], 0.3f, 1e-5f);

  mixer.setMasterVolume(1.0f);
  a->setVolume(1.0f);
  auto c = mixer.createOutput({.clip = constantClip("c", 0.9f, 1.0f)});
  mix(512);
  EXPECT_FLOAT_EQ(mix(1)[0], 1.0f);  // 0.5 + 0.1 + 0.9 is held at full scale
}

TEST_F(MutedMixer, CutsFadeOutInsteadOfClicking) {
  auto out = mixer.createOutput({.clip = constantClip("a", 0.5f, 1.0f)});
  auto start = mix(512);
  EXPECT_LT(start[0], 0.01f);  // starts from silence
  EXPECT_NEAR(start[2 * 511], 0.5f, 1e-4f);  // within a 16-bit step

  out->pause();
  auto cut = mix(512);
  EXPECT_GT(cut[0], 0.45f);
  EXPECT_LT(cut[2 * 128], 0.3f);
  EXPECT_FLOAT_EQ(cut[2 * 300], 0.0f);
}

TEST_F(MutedMixer, PlaysClipsOfOtherRatesAtTheirOwnSpeed) {
  // A saw rising 0.01 a source frame, steep enough to tell from 16-bit rounding.
  auto ramp = std::vector<float>(24000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 100) / 100.0f;
  auto out = mixer.createOutput({.clip = AudioClip::make("ramp", 1, 24000, ramp)});
  mixer.update(0.5f);
  EXPECT_NEAR(out->time(), 0.5f, 1e-4f);
  auto frames = mix(4);  // halfway between source frames comes out interpolated
  EXPECT_NEAR(frames[2] - frames[0], 0.005f, 1e-4f);
}

TEST_F(MutedMixer, ReplacedClipLivesUntilTheAudioSideLetGo) {
  auto first = constantClip("first", 0.5f, 1.0f);
  std::weak_ptr<const AudioClip> watch = first;
  auto out = mixer.createOutput({.clip = std::move(first)});
  mix(512);
  out->setClip(constantClip("second", 0.1f, 1.0f));
  EXPECT_FALSE(watch.expired());  // the audio side has not seen the change yet
  mix(100);
  EXPECT_FALSE(watch.expired());  // still fading out
  mix(300);
  EXPECT_TRUE(watch.expired());
}

TEST_F(MutedMixer, MixingDoesNotAllocate) {
  auto a = mixer.createOutput({.clip = constantClip("a", 0.5f, 0.2f), .loop = true});
  auto b = mixer.createOutput({.clip = constantClip("b", 0.1f, 0.05f, 22050, 2)});
  std::vector<float> out(2048);
  allocations = 0;
  countAllocations = true;
  for (int i = 0; i < 50; ++i) {
    mixer.mixMuted(out);
    if (i == 10) b->play();
  }
  countAllocations = false;
  EXPECT_EQ(allocations.load(), 0);
}

TEST_F(MutedMixer, OutputsBeyondCapacityKeepStateSilently) {
  std::vector<std::unique_ptr<AudioOutput>> outputs;
  auto clip = constantClip("c", 0.01f, 1.0f);
  for (int i = 0; i < 33; ++i) outputs.push_back(mixer.createOutput({.clip = clip}));
  auto lines = log::recent();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Error);
  auto& extra = outputs.back();
  EXPECT_TRUE(extra->isPlaying());
  extra->pause();
  EXPECT_FALSE(extra->isPlaying());
  outputs.erase(outputs.begin());  // frees a voice for the next one
  auto fresh = mixer.createOutput({.clip = clip, .volume = 0.3f});
  mixer.update(0.1f);
  EXPECT_NEAR(fresh->time(), 0.1f, 1e-4f);
}

// A muted mixer only moves its voices on. Through random clips (looping or not, at other rates, one
// still being made), seeks, plays, pauses and volumes, advancing reports block by block exactly
// what rendering does.
TEST(MixEngine, AdvancingReportsWhatRenderingDoes) {
  using namespace audio_detail;
  TripleBuffer<MixRequest> renderRequests, advanceRequests;
  TripleBuffer<MixReport> renderReports, advanceReports;
  MixEngine rendering(renderRequests, renderReports, kRate), advancing(advanceRequests, advanceReports, kRate);
  const std::shared_ptr<AudioClip> later = AudioClip::pending("later");
  const std::vector<ClipPtr> clips{constantClip("short", 0.2f, 0.05f), constantClip("long", 0.1f, 1.5f, kRate, 2),
                                   constantClip("slow", 0.3f, 0.4f, 22050), constantClip("odd", 0.1f, 0.3f, 44100, 2),
                                   later};
  std::mt19937 random(11);
  MixRequest request;
  std::vector<float> out;
  // Blocks that end right on a clip's last frame first (the short clip is 2,400 frames), looping
  // and not, then random ones.
  for (int i = 0; i < 2; ++i) {
    request.voices[static_cast<std::size_t>(6 + i)] = {.clip = clips[0].get(), .epoch = 1, .playSerial = 1,
                                                       .playing = true, .loop = i == 1};
  }
  for (int block = 0; block < 4000; ++block) {
    ++request.version;
    for (int change = 0; change < 2; ++change) {
      VoiceRequest& v = request.voices[random() % 6];
      const std::uint64_t somewhere = (std::uint64_t{random() % 30000} << kFractionBits) + random() % 5000;
      switch (random() % 7) {
        case 0: v.clip = clips[random() % clips.size()].get(); [[fallthrough]];
        case 1: v.seekPosition = somewhere, ++v.epoch; break;
        case 2:
        case 3: v.playing = !v.playing, ++v.playSerial; break;
        case 4: v.loop = !v.loop; break;
        case 5: v.volume = static_cast<float>(random() % 5) / 4.0f; break;
        case 6: request.masterVolume = static_cast<float>(random() % 5) / 4.0f; break;
      }
    }
    if (block == 2000) later->deliver(constantClip("made", 0.2f, 0.2f));
    renderRequests.back() = request;
    renderRequests.publish();
    advanceRequests.back() = request;
    advanceRequests.publish();
    const int frames = block < 6 ? 1200 : 64 + static_cast<int>(random() % 1024);
    out.assign(static_cast<std::size_t>(2 * frames), 0.0f);
    rendering.render(out.data(), frames);
    advancing.advance(frames);
    const MixReport& a = renderReports.read();
    const MixReport& b = advanceReports.read();
    ASSERT_EQ(a.framesMixed, b.framesMixed);
    ASSERT_EQ(a.releasedVersion, b.releasedVersion) << "block " << block;
    for (int i = 0; i < kMaxOutputs; ++i) {
      ASSERT_EQ(a.voices[i].position, b.voices[i].position) << "block " << block << " voice " << i;
      ASSERT_EQ(a.voices[i].playing, b.voices[i].playing) << "block " << block << " voice " << i;
      ASSERT_EQ(a.voices[i].epoch, b.voices[i].epoch);
      ASSERT_EQ(a.voices[i].playSerial, b.voices[i].playSerial);
    }
  }
}

TEST(MixerLifetime, OutputsMayOutliveTheMixer) {
  std::unique_ptr<AudioOutput> out;
  {
    Mixer mixer({.useDevice = false});
    out = mixer.createOutput({.clip = constantClip("a", 0.1f, 1.0f)});
  }
  out->pause();
  out->setClip(nullptr);
  EXPECT_FALSE(out->isPlaying());
}

// ---- clips whose samples come later -----------------------------------------------------------

TEST(AudioClipStorage, KeepsSixteenBitsClampedAndRoundTripsWithinAStep) {
  const auto clip = AudioClip::make("c", 2, kRate, {0.0f, 0.25f, -0.5f, 1.0f, 1.7f, -3.0f});
  EXPECT_EQ(clip->frames(), 3u);
  ASSERT_EQ(clip->pcm().size(), 6u);
  const std::vector<float> expected{0.0f, 0.25f, -0.5f, 1.0f, 1.0f, -1.0f};
  const auto back = clip->samples();
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(back[i], expected[i], 1.0f / 32767.0f) << i;
}

// Clips made straight from 16-bit samples (the music) are checked as float ones are, and store
// exactly what the float path would.
TEST(AudioClipStorage, SixteenBitClipsMatchTheFloatPathAndRejectBadShapes) {
  const std::vector<float> floats{0.0f, 0.25f, -0.5f, 1.0f, 1.7f, -3.0f, 1e-5f, -0.99999f};
  std::vector<std::int16_t> pcm;
  for (float f : floats) pcm.push_back(AudioClip::toPcm(f));
  const auto direct = AudioClip::fromPcm("p", 2, kRate, pcm);
  const auto viaFloat = AudioClip::make("f", 2, kRate, floats);
  EXPECT_TRUE(std::equal(direct->pcm().begin(), direct->pcm().end(), viaFloat->pcm().begin(), viaFloat->pcm().end()));
  EXPECT_EQ(direct->frames(), 4u);
  EXPECT_EQ(AudioClip::toPcm(std::nanf("")), 0);
  EXPECT_THROW(AudioClip::fromPcm("odd", 2, kRate, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(AudioClip::fromPcm("ch", 3, kRate, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(AudioClip::fromPcm("rate", 1, 0, {1}), std::invalid_argument);
}

TEST_F(MutedMixer, PendingClipWaitsSilentlyThenPlaysFromItsStart) {
  auto clip = AudioClip::pending("later");
  EXPECT_FALSE(clip->ready());
  EXPECT_EQ(clip->frames(), 0u);
  EXPECT_EQ(clip->lengthSeconds(), 0.0f);
  auto out = mixer.createOutput({.clip = clip, .loop = true});
  EXPECT_TRUE(out->isPlaying());
  mixer.update(0.3f);
  auto waiting = mix(512);
  EXPECT_TRUE(out->isPlaying());
  EXPECT_EQ(out->time(), 0.0f);
  for (float s : waiting) ASSERT_EQ(s, 0.0f);

  // A 24 kHz clip: the rate only known now must set the playing speed.
  clip->deliver(constantClip("made", 0.5f, 1.0f, 24000, 2));
  clip->deliver(constantClip("second", 0.9f, 1.0f));  // only the first delivery counts
  EXPECT_TRUE(clip->ready());
  EXPECT_EQ(clip->name(), "later");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->sampleRate(), 24000);
  auto sounding = mix(512);
  EXPECT_LT(sounding[0], 0.01f);  // fades in from silence, not a click
  EXPECT_NEAR(sounding[2 * 511 + 1], 0.5f, 1e-4f);
  EXPECT_NEAR(out->time(), 256.0f / 24000.0f, 1e-4f);
}

TEST_F(MutedMixer, MutedMixerMakesClipsAtOnce) {
  bool made = false;
  auto clip = mixer.makeClip("now", [&] {
    made = true;
    return constantClip("x", 0.1f, 0.5f);
  });
  EXPECT_TRUE(made);
  EXPECT_TRUE(clip->ready());
  EXPECT_EQ(clip->name(), "now");
  EXPECT_NEAR(clip->lengthSeconds(), 0.5f, 1e-4f);
}

TEST(MixerDevice, ClipsAreMadeOffTheMainThreadInOrder) {
  log::init(true);
  Mixer mixer({.driver = "dummy"});
  ASSERT_TRUE(mixer.hasDevice());
  const auto caller = std::this_thread::get_id();
  std::vector<std::string> order;  // written by the worker only, read after waitForClips
  std::atomic<bool> release{false};
  auto first = mixer.makeClip("first", [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(std::this_thread::get_id(), caller);
    order.push_back("first");
    return constantClip("a", 0.1f, 0.1f);
  });
  auto broken = mixer.makeClip("broken", []() -> ClipPtr { throw std::runtime_error("no"); });
  auto second = mixer.makeClip("second", [&] {
    order.push_back("second");
    return constantClip("b", 0.1f, 0.1f);
  });
  EXPECT_FALSE(first->ready());  // the caller did not wait for it
  mixer.update(0.0f);
  mixer.update(0.0f);  // the second update starts the work
  release = true;
  mixer.waitForClips();
  EXPECT_TRUE(first->ready());
  EXPECT_TRUE(second->ready());
  EXPECT_FALSE(broken->ready());  // stays silent; the others still come
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

  // Work asked for after the worker ran dry starts a new one.
  auto third = mixer.makeClip("third", [] { return constantClip("c", 0.1f, 0.1f); });
  mixer.waitForClips();
  EXPECT_TRUE(third->ready());
}

TEST(MixerDevice, ClipWorkWaitsForTheSecondUpdate) {
  log::init(true);
  Mixer mixer({.driver = "dummy"});
  std::atomic<bool> made{false};
  auto clip = mixer.makeClip("c", [&] {
    made = true;
    return constantClip("c", 0.1f, 0.1f);
  });
  mixer.update(0.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(made.load());  // the first frame has the processor to itself
  mixer.update(0.0f);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!clip->ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(clip->ready());
  // Asked for after that, a clip is made without waiting for another update.
  auto later = mixer.makeClip("later", [] { return constantClip("l", 0.1f, 0.1f); });
  while (!later->ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(later->ready());
}

TEST(MixerDevice, MixerGoingAwayDoesNotWaitForClipsNotStarted) {
  log::init(true);
  std::atomic<int> made{0};
  ClipPtr last;
  {
    Mixer mixer({.driver = "dummy"});
    auto slow = mixer.makeClip("slow", [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++made;
      return constantClip("a", 0.1f, 0.1f);
    });
    last = mixer.makeClip("never", [&] {
      ++made;
      return constantClip("b", 0.1f, 0.1f);
    });
  }
  EXPECT_LE(made.load(), 1);
  EXPECT_FALSE(last->ready());
}

// ---- devices -----------------------------------------------------------------------------------

TEST(MixerDevice, DummyDriverRunsTheCallback) {
  log::init(true);
  Mixer mixer({.driver = "dummy"});
  ASSERT_TRUE(mixer.hasDevice());
  EXPECT_EQ(mixer.driverName(), "dummy");
  auto out = mixer.createOutput({.clip = constantClip("a", 0.1f, 1.0f), .loop = true});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out->time() < 0.05f && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mixer.update(0.0f);
  }
  EXPECT_GE(out->time(), 0.05f);
  EXPECT_GT(mixer.framesMixed(), 0u);

  out->pause();
  // Two whole callbacks after the pause: the second surely started after it and stopped the output.
  const auto mixed = mixer.framesMixed();
  while (mixer.framesMixed() < mixed + 2 * 512 + 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const float held = out->time();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FLOAT_EQ(out->time(), held);
  EXPECT_FALSE(out->isPlaying());
}

TEST(MixerDevice, FailingDriverWarnsOnceAndRunsMuted) {
  log::init(true);
  log::clearCaptured();
  Mixer mixer({.driver = "no-such-driver"});
  EXPECT_FALSE(mixer.hasDevice());
  EXPECT_EQ(mixer.driverName(), "");
  auto lines = log::recent();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Warning);
  EXPECT_NE(lines[0].text.find("No sound device"), std::string::npos);

  auto out = mixer.createOutput({.clip = constantClip("a", 0.1f, 1.0f)});
  mixer.update(0.4f);
  EXPECT_NEAR(out->time(), 0.4f, 1e-4f);
  EXPECT_EQ(log::recent().size(), 1u);

  Mixer again({.driver = "dummy"});  // a later mixer still gets the driver it asks for
  EXPECT_TRUE(again.hasDevice());
}

}  // namespace
}  // namespace engine
