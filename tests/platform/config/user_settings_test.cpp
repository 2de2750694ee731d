// The player's choices written back into the settings file: the other keys kept, the file replaced
// whole, a broken or read-only file left alone and reported once, and read again at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <toml++/toml.h>

#include "platform/config/settings.h"
#include "platform/config/settings_writer.h"
#include "platform/config/user_settings.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks only at the last 100 lines and only at the Warning level. The whole && expression gives
// the 0 or 1 that is added.
int warningsAbout(const std::string& what) {
  int n = 0;
  for (const auto& l : engine::log::recent(100))
    n += l.level == engine::log::Level::Warning && l.text.find(what) != std::string::npos;
  return n;
}

class UserSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    engine::log::clearCaptured();
    dir = freshTestDir("user-settings");
    file = dir / "config.toml";
  }
  // The read-only case can leave the file without write permission, so full owner rights come back
  // before the folder is removed. The error_code form keeps a test that made no file from throwing
  // here.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, file;
};

TEST_F(UserSettingsTest, ChoicesAreWrittenBackKeepingEveryOtherKeyAndReadAtTheNextStart) {
  // The file starts without effects, mute and fullscreen keys and without [input] and [replay]
  // sections, so the flush has to add keys and tables as well as change music from 20 to 70.
  std::ofstream(file) << "# mine\n[window]\nwidth = 800\n[audio]\nvolume = 0.5\nmusic = 20\n"
                         "[services]\neast = \"https://east.example/\"\n[host]\nmarket = \"oppo\"\n";
  {
    // The choices start from what the file holds, and the block ends this object's life before the
    // file is loaded again, as a restart would.
    engine::UserSettings s(file, engine::PlayerChoices::from(engine::Settings::load(file)));
    EXPECT_EQ(s.choices().music, 20);
    s.setMusic(70);
    s.setEffects(140);  // out of range: clamped
    s.setMute(true);
    s.setFullscreen(true);
    s.setSensitivity(1.53f);
    s.setGhost(false);
    EXPECT_TRUE(s.pending());
    s.flush();
    EXPECT_FALSE(s.pending());
  }
  const engine::Settings again = engine::Settings::load(file);
  EXPECT_EQ(again.audio.music, 70);
  EXPECT_EQ(again.audio.effects, 100);
  EXPECT_TRUE(again.audio.mute);
  EXPECT_TRUE(again.window.fullscreen);
  EXPECT_FLOAT_EQ(again.input.sensitivity, 1.53f);
  EXPECT_FALSE(again.replay.ghost);
  EXPECT_EQ(again.window.width, 800) << "keys the game does not change are kept";
  EXPECT_FLOAT_EQ(again.audio.volume, 0.5f);
  EXPECT_EQ(again.services.east, "https://east.example/");
  EXPECT_EQ(again.host.market, "oppo");
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), "config.toml") << "no temporary file is left behind";
}

TEST_F(UserSettingsTest, AMissingFileIsCreatedAndEveryChangeWaitsForTheFlush) {
  engine::UserSettings s(file, {});
  std::vector<int> heard;
  // A listener is called during registration with the current choices, here the default music of
  // 100. After that only a real change calls it, so setting 30 twice is heard once.
  s.addListener([&](const engine::PlayerChoices& c) { heard.push_back(c.music); });
  s.setMusic(30);
  s.setMusic(30);  // no change
  EXPECT_EQ(heard, (std::vector<int>{100, 30})) << "once at once, then per change";
  EXPECT_FALSE(std::filesystem::exists(file));
  s.flush();
  // value<int>() gives an optional, so a missing key or a value of another type fails the
  // comparison with 30.
  EXPECT_EQ(toml::parse_file(file.string())["audio"]["music"].value<int>(), 30);
}

TEST_F(UserSettingsTest, ABrokenOrReadOnlyFileIsLeftAloneReportedOnceAndTheChoicesStillApply) {
  struct Case {
    const char* name;
    const char* text;
    bool readOnly;
    const char* reason;
  };
  const Case cases[] = {
      {"broken", "[audio\nmusic = 5\n", false, "not valid TOML"},
      {"read-only", "[audio]\nmusic = 5\n", true, "read-only"},
      {"section not a table", "audio = 3\n", false, "not a table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::log::clearCaptured();
    std::error_code ignored;  // absent the first time
    // The case before may have left the file read-only. Without this the stream below could fail
    // to open, silently, and the old text would be tested under the new case's name.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
    std::ofstream(file) << c.text;
    if (c.readOnly) std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    // Each case has its own object and an emptied log, so the single warning expected below
    // belongs to this case.
    engine::UserSettings s(file, {});
    s.setMusic(60);
    s.flush();
    // A second, different value makes the next flush another real attempt at writing, which must
    // fail without a second warning.
    s.setMusic(40);
    s.flush();
    EXPECT_EQ(s.choices().music, 40) << "the choice applies all the same";
    EXPECT_EQ(slurp(file), c.text) << "the file is not touched";
    EXPECT_EQ(warningsAbout(c.reason), 1) << "logged the first time only";
    std::string error;
    // Called directly, the writer gives its reason again: reporting once is the rule for the log,
    // not for writeSettings.
    EXPECT_FALSE(engine::writeSettings(file, {{"audio", "music", 1LL}}, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(UserSettingsTest, OutOfRangeValuesInTheFileAreRefusedForTheDefaults) {
  // The loader refuses where the setters clamp. Music shows the difference: clamping -4 would give
  // 0, but the default of 100 is kept. Each of the three keys gives its own warning.
  std::ofstream(file) << "[audio]\nmusic = -4\neffects = 300\n[input]\nsensitivity = 9.0\n";
  const auto c = engine::PlayerChoices::from(engine::Settings::load(file));
  EXPECT_EQ(c.music, 100);
  EXPECT_EQ(c.effects, 100);
  EXPECT_EQ(c.sensitivity, 1.0f);
  EXPECT_EQ(warningsAbout("is outside"), 3);
}

}  // namespace
