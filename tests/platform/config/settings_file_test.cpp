// The shipped example settings match the built-in defaults key for key, and writing the player's
// settings file never replaces one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/config/settings.h"
#include "platform/config/settings_file.h"
#include "platform/core/log.h"

namespace {

// The build supplies this path as a macro. The tests read the source tree itself, so that tree
// must be present where they run.
const std::filesystem::path kSource = KESTRUNE_SOURCE_DIR;

// Opened as binary so the bytes compare exactly as stored. A file that cannot be opened gives an
// empty string and no error, so each caller has to notice missing text itself.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "section.key" for every key the settings loader reads, taken from its source so a new key
// cannot be left out of the example or the README.
std::set<std::string> keysTheLoaderReads() {
  const std::string source = slurp(kSource / "src/platform/config/settings.cpp");
  // Matches the calls as they are spelled in the source: a table named t, one space after each
  // comma and both names as literals. A call such as read(t, "audio", "music" yields
  // "audio.music"; one written another way is not seen.
  const std::regex call(R"re(read\(t, "(\w+)", "(\w+)")re");
  std::set<std::string> keys;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator(); ++it)
    keys.insert((*it)[1].str() + "." + (*it)[2].str());
  return keys;
}

TEST(ExampleSettings, HoldsEveryKeyWithItsDefault) {
  engine::log::init(true);
  const auto file = kSource / "assets/config.example.toml";
  const toml::table t = toml::parse_file(file.string());
  std::set<std::string> inExample;
  // Goes exactly two levels deep, section then key, so that the names take the same "section.key"
  // form as the scraped ones and the two sets can be compared directly.
  for (const auto& [section, values] : t)
    for (const auto& [key, value] : *values.as_table()) inExample.insert(std::string(section.str()) + "." + std::string(key.str()));
  const auto read = keysTheLoaderReads();
  // A floor on the scraped count. If the loader's calls stopped matching the pattern, the test
  // ends here and not in a confusing difference between the sets.
  ASSERT_GE(read.size(), 19u);
  EXPECT_EQ(inExample, read);

  // The set comparison above covers the key names, while the lines below cover the values. They
  // are written out by hand, so a new setting needs its own line here.
  const engine::Settings example = engine::Settings::load(file), defaults;
  EXPECT_EQ(example.window.width, defaults.window.width);
  EXPECT_EQ(example.window.height, defaults.window.height);
  EXPECT_EQ(example.window.fullscreen, defaults.window.fullscreen);
  EXPECT_EQ(example.audio.volume, defaults.audio.volume);
  EXPECT_EQ(example.audio.music, defaults.audio.music);
  EXPECT_EQ(example.audio.effects, defaults.audio.effects);
  EXPECT_EQ(example.audio.mute, defaults.audio.mute);
  EXPECT_EQ(example.audio.playUnfocused, defaults.audio.playUnfocused);
  EXPECT_EQ(example.input.sensitivity, defaults.input.sensitivity);
  EXPECT_EQ(example.services.east, defaults.services.east);
  EXPECT_EQ(example.services.north, defaults.services.north);
  EXPECT_EQ(example.services.west, defaults.services.west);
  EXPECT_EQ(example.services.south, defaults.services.south);
  EXPECT_EQ(example.services.ipLocationUrl, defaults.services.ipLocationUrl);
  EXPECT_EQ(example.services.ipLocationKey, defaults.services.ipLocationKey);
  EXPECT_EQ(example.services.caFile, defaults.services.caFile);
  EXPECT_EQ(example.services.connectTimeout, defaults.services.connectTimeout);
  EXPECT_EQ(example.services.totalTimeout, defaults.services.totalTimeout);
  EXPECT_EQ(example.network.reachable, defaults.network.reachable);
  EXPECT_EQ(example.host.market, defaults.host.market);
  EXPECT_EQ(example.host.user, defaults.host.user);
  EXPECT_EQ(example.host.canPlayGame, defaults.host.canPlayGame);
  EXPECT_EQ(example.host.video, defaults.host.video);
  EXPECT_EQ(example.host.videoSeconds, defaults.host.videoSeconds);
}

TEST(ExampleSettings, EveryKeyIsInTheReadmesSettingsSection) {
  const std::string readme = slurp(kSource / "README.md");
  // The leading newline ties the match to the start of a line, so a deeper "### Settings" heading
  // does not count.
  const std::size_t start = readme.find("\n## Settings");
  ASSERT_NE(start, std::string::npos) << "README.md lacks its Settings section";
  // Ends at the next level-two heading; "### " subheadings stay inside the section. With no later
  // heading, find gives npos and substr stops at the end of the text.
  const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
  for (const std::string& key : keysTheLoaderReads()) {
    // "audio.music" splits into the name "music" and the table "[audio]". The pattern allows only
    // word characters in both parts, so there is a single dot to split at.
    const std::string name = key.substr(key.find('.') + 1);
    const std::string table = "[" + key.substr(0, key.find('.')) + "]";
    EXPECT_NE(section.find(table), std::string::npos) << table;
    EXPECT_NE(section.find(name + " ="), std::string::npos) << key;
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // The process id keeps test runs going on side by side apart. The folder is removed, not
  // created, so that the first test can show the missing folders being made; tests that need it
  // create it themselves.
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("kestrune-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

TEST_F(SettingsFileTest, CreatesTheFileAndItsFoldersOwnerOnly) {
  const auto file = root / "config" / "kestrune" / "config.toml";
  std::string error;
  ASSERT_EQ(engine::createSettingsFile(file, "a = 1\n", error), engine::CreateResult::Created) << error;
  EXPECT_EQ(slurp(file), "a = 1\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps only the permission bits before the
  // comparison.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing else is left behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST_F(SettingsFileTest, NeverReplacesWhatIsThere) {
  std::filesystem::create_directories(root);
  const auto file = root / "config.toml";
  std::ofstream(file) << "mine = true\n";
  // A link to nothing counts as "there" too. A check that follows links would report it as absent,
  // and a write through it would create nowhere.toml, which the last expectation rules out.
  std::filesystem::create_symlink(root / "nowhere.toml", root / "dangling.toml");
  std::string error;
  EXPECT_EQ(engine::createSettingsFile(file, "a = 1\n", error), engine::CreateResult::AlreadyThere);
  EXPECT_EQ(slurp(file), "mine = true\n");
  EXPECT_EQ(engine::createSettingsFile(root / "dangling.toml", "a = 1\n", error), engine::CreateResult::AlreadyThere);
  EXPECT_FALSE(std::filesystem::exists(root / "nowhere.toml"));
}

TEST_F(SettingsFileTest, ReportsAFolderItCannotMake) {
  std::filesystem::create_directories(root);
  // A plain file stands where a folder is needed. That fails whatever rights the test runs with,
  // which a folder without write permission would not do for root.
  std::ofstream(root / "file") << "x";
  std::string error;
  EXPECT_EQ(engine::createSettingsFile(root / "file" / "config.toml", "a = 1\n", error), engine::CreateResult::Failed);
  EXPECT_FALSE(error.empty());
}

}  // namespace
