#pragma once
// A child process with its standard input and output on pipes and stderr to a file, for driving
// the game binary line by line.
#include <nlohmann/json.hpp>
#include <fcntl.h>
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
    // Everything the child needs is made before the fork: a test process has threads (the game's
    // own, when it ran in process), and one of them may hold the allocator's lock at the fork, so
    // the child may only dup, close and exec.
    std::vector<std::string> environment = environmentWith(env);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      if (err >= 0) ::close(err);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (err >= 0) dup2(err, 2);
      close(in[1]);
      close(out[0]);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (err >= 0) ::close(err);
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
  // This process's environment with `changes` applied: NAME=VALUE sets, NAME alone unsets.
  static std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) result.emplace_back(*e);
    for (const std::string& change : changes) {
      const auto eq = change.find('=');
      const std::string name = change.substr(0, eq);
      std::erase_if(result, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
      if (eq != std::string::npos) result.push_back(change);
    }
    return result;
  }
  pid_t pid_ = -1;
  bool exited_ = false;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};
