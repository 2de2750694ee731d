#pragma once
// A child process with its standard input and output on pipes and stderr to a file, for driving
// the game binary line by line.
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ChildProcess {
 public:
  // `env` entries are NAME=VALUE to set, or NAME alone to unset.
  ChildProcess(std::vector<std::string> args, std::vector<std::string> env, const std::string& stderrFile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (FILE* err = std::fopen(stderrFile.c_str(), "w")) dup2(fileno(err), 2);
      close(in[1]);
      close(out[0]);
      for (const std::string& e : env) {
        const auto eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~ChildProcess() {
    if (to_) fclose(to_);
    if (from_) fclose(from_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends one command and returns its one-line answer (empty when the child is gone).
  std::string raw(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    std::string answer;
    char buf[65536];
    while (std::fgets(buf, sizeof buf, from_)) {
      answer += buf;
      if (!answer.empty() && answer.back() == '\n') break;
    }
    if (!answer.empty()) answer.pop_back();
    return answer;
  }
  nlohmann::json send(const std::string& line) { return nlohmann::json::parse(raw(line), nullptr, false); }
  void closeInput() {
    if (to_) fclose(to_);
    to_ = nullptr;
  }
  // Exit status, or -1 when killed or still running after `timeout`.
  int wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        exited_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};
