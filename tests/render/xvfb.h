#pragma once
// An Xvfb server on a free display number, for the length of a test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

class Xvfb {
 public:
  // Tries display numbers from 90 up; `ok()` says whether one started.
  explicit Xvfb(const std::string& screen = "1280x1440x24") {
    for (int n = 90; n < 140 && pid_ <= 0; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
      const pid_t pid = fork();
      if (pid == 0) {
        const std::string display = ":" + std::to_string(n);
        if (FILE* null = std::fopen("/dev/null", "w")) {
          dup2(fileno(null), 1);
          dup2(fileno(null), 2);
        }
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      // Ready once its socket exists; a lost race for the number makes it exit at once.
      for (int i = 0; i < 250; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::filesystem::exists(socket)) {
          pid_ = pid;
          display_ = ":" + std::to_string(n);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (pid_ <= 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  [[nodiscard]] bool ok() const { return pid_ > 0; }
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
