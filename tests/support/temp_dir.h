#pragma once
// A fresh, empty folder for the running test under the system's temporary folder. Its name holds
// the process id and the test's name, so tests run side by side never share one; a leftover from
// an earlier crashed run is cleared first. The fixture removes it in its TearDown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path freshTestDir(const std::string& tag) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kestrune-" + tag + "-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}
