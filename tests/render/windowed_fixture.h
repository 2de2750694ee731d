#pragma once
// A test that launches the windowed game on an Xvfb display and drives it through its console,
// with a fresh data folder and no settings file; the game's logs land in the folder's stderr.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

class WindowedGameFixture : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDir("render"); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // `data` replaces the fresh data folder, for a game that starts with saved data.
  std::unique_ptr<ChildProcess> launch(const std::string& display, const std::string& size = "540x960",
                                      std::vector<std::string> extra = {}, const std::filesystem::path& data = {}) {
    std::vector<std::string> args = {KESTRUNE_EXE, "--console", "--data-dir", (data.empty() ? dir : data).string(),
                                     "--config", (dir / "none.toml").string(), "--size", size, "--seed", "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"DISPLAY=" + display, "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
        (dir / "stderr.txt").string());
  }
  [[nodiscard]] std::string errors() const {
    std::ifstream in(dir / "stderr.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir;
};
