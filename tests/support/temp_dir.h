#pragma once
// A fresh, empty folder for the running test under the system's temporary folder. Its name holds
// the process id and the test's name, so tests run side by side never share one; a leftover from
// an earlier crashed run is cleared first. Fixtures remove it in their TearDown, or hold a TestDir
// that removes it when it goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path freshTestDir(const std::string& tag) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised names hold a '/' ("Case/2"): keep the folder one level deep so it goes whole.
  std::string name = test ? test->name() : "outside-a-test";
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kestrune-" + tag + "-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The fresh folder for a test or a fixture member, removed with everything in it when it goes.
class TestDir {
 public:
  explicit TestDir(const std::string& tag) : path_(freshTestDir(tag)) {}
  ~TestDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
