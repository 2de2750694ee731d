// Asset names stay inside the asset folders; files are found in the search order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/assets/asset_files.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

// Refused are the empty name, absolute paths, backslashes, and names with a "." or ".." part or an
// empty part, as a doubled or trailing slash leaves.
TEST(AssetNames, OnlyRelativeNamesInsideTheFolderAreSafe) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"tunnel/level.toml", true}, {"level.toml", true},     {"a/b/c.txt", true},
                        {"", false},                 {"/etc/passwd", false},   {"../secret", false},
                        {"tunnel/../../x", false},   {"tunnel//level", false}, {"./level.toml", false},
                        {"tunnel/", false},          {"a\\b", false},          {"..", false}};
  for (const Case& c : cases) EXPECT_EQ(engine::assets::isSafeName(c.name), c.safe) << c.name;
}

// Builds a temporary asset folder with one file inside it and one beside it, and points the
// environment variable at it.
class AssetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    root = freshTestDir("assets");
    std::filesystem::create_directories(root / "assets" / "tunnel");
    std::ofstream(root / "assets" / "tunnel" / "x.toml") << "a = 1\n";
    std::ofstream(root / "outside.txt") << "not an asset\n";
    setenv("KESTRUNE_ASSETS", (root / "assets").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left behind would send later tests
    // to a deleted folder.
    unsetenv("KESTRUNE_ASSETS");
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
};

TEST_F(AssetFilesTest, ReadsFromTheConfiguredFolderFirst) {
  EXPECT_EQ(engine::assets::searchFolders().front(), root / "assets");
  EXPECT_EQ(engine::assets::readText("tunnel/x.toml"), "a = 1\n");
}

// The first two names lead to a file that exists, so only the name check can refuse them. The
// third is a good name without a file.
TEST_F(AssetFilesTest, RefusesNamesThatLeaveTheFolderAndReportsMissingFiles) {
  EXPECT_EQ(engine::assets::readText("../outside.txt"), std::nullopt);
  EXPECT_EQ(engine::assets::readText((root / "outside.txt").string()), std::nullopt);
  EXPECT_EQ(engine::assets::readText("tunnel/missing.toml"), std::nullopt);
}

TEST_F(AssetFilesTest, FallsBackToTheShareFolderAboveTheBinary) {
  // The build tree's share/kestrune, found as an installed game finds PREFIX/share/kestrune.
  const auto folders = engine::assets::searchFolders();
  ASSERT_EQ(folders.size(), 2u);
  // Canonical paths resolve links and dot parts, so two spellings of the same folder compare
  // equal.
  EXPECT_EQ(std::filesystem::canonical(folders.back()), std::filesystem::canonical(KESTRUNE_SOURCE_DIR "/assets"));
  // The temporary folder has no such file, so the text must come from the second folder.
  EXPECT_TRUE(engine::assets::readText("tunnel/level.toml").has_value());
}

}  // namespace
