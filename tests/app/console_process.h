#pragma once
// Runs `kestrune --headless --console` on a data folder of the test's and talks to it line by
// line; its log goes to "stderr.log" in that folder.
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

class ConsoleProcess : public ChildProcess {
 public:
  explicit ConsoleProcess(const std::filesystem::path& dataDir, std::vector<std::string> extra = {})
      : ChildProcess(arguments(dataDir, std::move(extra)), {"SDL_AUDIODRIVER=dummy"},
                     (dataDir / "stderr.log").string()) {}

 private:
  static std::vector<std::string> arguments(const std::filesystem::path& dataDir, std::vector<std::string> extra) {
    std::vector<std::string> args = {KESTRUNE_EXE, "--headless", "--console", "--data-dir", dataDir.string(),
                                     "--config", (dataDir / "none.toml").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};
