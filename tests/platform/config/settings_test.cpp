// Reading config.toml: hostile numbers are refused with a warning and the built-in value kept.
#include "platform/config/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

using engine::Settings;

// Each load() writes a new config.toml and empties the captured log, so warnings() speaks for the
// latest load alone.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir_ = freshTestDir("settings");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary and closes at the end of its statement, so the text is on disk
  // before Settings::load opens the file. Clearing the log comes last before the load, or lines
  // from an earlier case would be counted.
  Settings load(const std::string& text) {
    const auto file = dir_ / "config.toml";
    std::ofstream(file) << text;
    engine::log::clearCaptured();
    return Settings::load(file);
  }
  // Counts each line whose level is not Info, errors included, among the 50 most recent.
  static int warnings() {
    int n = 0;
    for (const auto& line : engine::log::recent(50))
      if (line.level != engine::log::Level::Info) ++n;
    return n;
  }

  std::filesystem::path dir_;
};

TEST_F(SettingsTest, OutOfRangeNumbersAreRefusedAndTheDefaultKept) {
  const Settings defaults;
  // The reader widens its field to double, so one comparison serves both the whole-number and the
  // float settings.
  struct Case {
    const char* section;
    const char* line;
    std::function<double(const Settings&)> read;
  };
  const auto videoSeconds = [](const Settings& s) { return double{s.host.videoSeconds}; };
  const auto connect = [](const Settings& s) { return double{s.services.connectTimeout}; };
  const auto total = [](const Settings& s) { return double{s.services.totalTimeout}; };
  const auto volume = [](const Settings& s) { return double{s.audio.volume}; };
  // Parentheses, unlike the braces above: turning a whole number into a double counts as
  // narrowing, which braces refuse.
  const auto width = [](const Settings& s) { return double(s.window.width); };
  // 1e30 still fits a float but 1e308 does not, so the range has to be checked before the value is
  // cut down to one. For width, a number with a fraction is refused as well, not rounded.
  const Case cases[] = {
      {"host", "video_seconds = nan", videoSeconds},
      {"host", "video_seconds = inf", videoSeconds},
      {"host", "video_seconds = -inf", videoSeconds},
      {"host", "video_seconds = -1.0", videoSeconds},
      {"host", "video_seconds = 1e30", videoSeconds},
      {"services", "connect_timeout = 1e30", connect},
      {"services", "connect_timeout = 1e308", connect},
      {"services", "connect_timeout = 0", connect},
      {"services", "connect_timeout = -5", connect},
      {"services", "total_timeout = 1e308", total},
      {"services", "total_timeout = nan", total},
      {"audio", "volume = 2.5", volume},
      {"audio", "volume = -0.1", volume},
      {"window", "width = 0", width},
      {"window", "width = -540", width},
      {"window", "width = 9223372036854775807", width},
      {"window", "width = 4294967836", width},  // 540 once cut to 32 bits
      {"window", "width = 540.5", width},
      {"window", "width = 1e30", width},
      {"window", "width = nan", width},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Settings s = load(std::string("[") + c.section + "]\n" + c.line + "\n");
    // This also catches an accepted nan, since nan equals nothing, not even itself.
    EXPECT_EQ(c.read(s), c.read(defaults));
    EXPECT_EQ(warnings(), 1) << "each refusal is said, once";
  }
}

// The kind of number need not match the field: 1280.0 is taken for a whole-number height, and a
// plain 0 for the float volume. Volume 0 is also the low end of its range, whereas a connect
// timeout of 0 is refused. The fractions used, 5.5 and 0.5, are exact in binary, so plain equality
// holds.
TEST_F(SettingsTest, NumbersWithinRangeAreTakenAsWritten) {
  const Settings s = load(
      "[window]\nwidth = 720\nheight = 1280.0\n[audio]\nvolume = 0\n"
      "[services]\nconnect_timeout = 2\ntotal_timeout = 5.5\n[host]\nvideo_seconds = 0.5\n");
  EXPECT_EQ(s.window.width, 720);
  EXPECT_EQ(s.window.height, 1280);
  EXPECT_EQ(s.audio.volume, 0.0f);
  EXPECT_EQ(s.services.connectTimeout, 2.0f);
  EXPECT_EQ(s.services.totalTimeout, 5.5f);
  EXPECT_EQ(s.host.videoSeconds, 0.5f);
  EXPECT_EQ(warnings(), 0);
}

}  // namespace
