// Levels, bands and stereo width of every clip as an outside tool measures them: each clip is
// written to a WAV file and read back by sox, so the figures do not depend on our own filters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "scene/sounds/crystal_chime.h"
#include "scene/sounds/game_clips.h"

namespace {

namespace fs = std::filesystem;

// 32-bit float WAV, so what sox reads is exactly what the mixer plays.
void writeWav(const fs::path& path, const engine::AudioClip& clip) {
  std::ofstream out(path, std::ios::binary);
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const auto channels = static_cast<std::uint32_t>(clip.channels());
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate());
  const auto bytes = static_cast<std::uint32_t>(clip.samples().size() * sizeof(float));
  out.write("RIFF", 4);
  put(4 + 26 + 12 + 8 + bytes, 4);
  out.write("WAVEfmt ", 8);
  put(18, 4);
  put(3, 2);  // IEEE float
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * 4, 4);
  put(channels * 4, 2);
  put(32, 2);
  put(0, 2);
  out.write("fact", 4);
  put(4, 4);
  put(static_cast<std::uint32_t>(clip.frames()), 4);
  out.write("data", 4);
  put(bytes, 4);
  out.write(reinterpret_cast<const char*>(clip.samples().data()), static_cast<std::streamsize>(bytes));
}

struct Stats {
  double peakDb = 0.0;
  double rmsDb = 0.0;
};

// `sox FILE -n EFFECTS stats`: the overall peak and RMS level in dBFS after the effects.
Stats soxStats(const fs::path& file, const std::string& effects) {
  const std::string command = "sox '" + file.string() + "' -n " + effects + " stats 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) ADD_FAILURE() << "cannot run: " << command;
  Stats stats;
  bool peak = false, rms = false;
  char line[512];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    double value = 0.0;
    if (std::sscanf(line, "Pk lev dB %lf", &value) == 1) stats.peakDb = value, peak = true;
    if (std::sscanf(line, "RMS lev dB %lf", &value) == 1) stats.rmsDb = value, rms = true;
  }
  if (pipe) pclose(pipe);
  EXPECT_TRUE(peak && rms) << "no stats from: " << command << " (sox comes with scripts/setup)";
  return stats;
}

// sox's default transition band is far too wide this low (a 50 Hz tone passes its 150 Hz high-pass
// at -13 dB): these keep the bands' edges within a few tens of hertz.
const std::string kBelow60 = "sinc -t 20 -60";
const std::string kAbove150 = "sinc -t 30 150";

class ClipLevels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-clips-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    auto clips = scene::makeGameClips(48000);
    clips.effects.push_back(scene::makeCrystalChime(48000));  // added to the list by the crystals' content
    for (const auto* list : {&clips.effects, &clips.music})
      for (const auto& clip : *list) {
        files[clip->name()] = dir / (clip->name() + ".wav");
        stereo[clip->name()] = clip->channels() == 2;
        writeWav(files[clip->name()], *clip);
      }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    files.clear();
    stereo.clear();
  }
  static inline fs::path dir;
  static inline std::map<std::string, fs::path> files;
  static inline std::map<std::string, bool> stereo;
};

TEST_F(ClipLevels, NoClipPeaksAboveHalfADecibelUnderFullScale) {
  ASSERT_FALSE(files.empty());
  for (const auto& [name, file] : files) {
    const Stats s = soxStats(file, "");
    EXPECT_LT(s.peakDb, -0.5) << name;
    EXPECT_GT(s.peakDb, -16.0) << name << " is barely audible";
  }
}

// A phone's speaker plays little under 150 Hz and nothing under 60 Hz: the music's weight must sit
// where it can be heard.
TEST_F(ClipLevels, MusicCarriesOnASmallSpeaker) {
  for (const char* name : {"IntroLoop", "GameLoop"}) {
    const fs::path& file = files.at(name);
    const double total = soxStats(file, "remix 1,2").rmsDb;
    const double sub = soxStats(file, "remix 1,2 " + kBelow60).rmsDb;
    const double upper = soxStats(file, "remix 1,2 " + kAbove150).rmsDb;
    EXPECT_LT(sub - total, -12.0) << name << ": sub-bass against the whole mix, dB";
    EXPECT_GT(upper - total, -3.0) << name << ": less than half the energy above 150 Hz";
  }
}

// Side (L−R) against mid (L+R): pads and echoes spread across the field, while bass, kick and
// melody keep the middle.
TEST_F(ClipLevels, MusicIsWide) {
  for (const char* name : {"IntroLoop", "GameLoop"}) {
    const fs::path& file = files.at(name);
    const double mid = soxStats(file, "remix 1v0.5,2v0.5").rmsDb;
    const double side = soxStats(file, "remix 1v0.5,2v-0.5").rmsDb;
    EXPECT_GT(side - mid, -15.0) << name << ": side against mid, dB";
    EXPECT_LT(side - mid, -3.0) << name << ": so wide it falls apart in mono";
  }
}

TEST_F(ClipLevels, EveryClipKeepsOutOfTheSubBass) {
  for (const auto& [name, file] : files) {
    const std::string mono = stereo.at(name) ? "remix 1,2 " : "";
    const double total = soxStats(file, mono).rmsDb;
    EXPECT_LT(soxStats(file, mono + kBelow60).rmsDb - total, -12.0) << name;
  }
  // The thud is soft but not muffled: its weight sits above 150 Hz, with little above 2 kHz.
  const fs::path& thud = files.at("HitSurvived");
  const double total = soxStats(thud, "").rmsDb;
  EXPECT_GT(soxStats(thud, kAbove150).rmsDb - total, -3.0);
  EXPECT_LT(soxStats(thud, "sinc -t 200 2000").rmsDb - total, -15.0);
}

}  // namespace
