// Cost of one float write, as a run writes its record distance every frame.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"

namespace {
// The thread's own processor time: a write that waits (a lock, the disk) shows in the wall
// clock only, as does time the busy machine gives to other processes.
double threadMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}
}  // namespace

int main(int argc, char** argv) {
  const int writes = argc > 1 ? std::atoi(argv[1]) : 100000;
  engine::log::init(true);
  char tmpl[] = "/tmp/kestrune-bench-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  auto store = engine::KeyValueStore::open(dir / "store.sqlite3");
  std::vector<double> us(static_cast<std::size_t>(writes));
  const auto wal = std::filesystem::path(store->file().string() + "-wal");
  std::error_code ec;
  auto walBytes = [&] { return static_cast<std::uintmax_t>(std::filesystem::file_size(wal, ec)); };
  std::uintmax_t largestWal = 0;
  double maxCpu = 0;
  for (int i = 0; i < writes; ++i) {
    if (i % 1000 == 0) largestWal = std::max(largestWal, walBytes());
    // The processor clock is a system call: read outside the wall-clock span.
    const double cpu0 = threadMicros();
    const auto t0 = std::chrono::steady_clock::now();
    store->setFloat("RecordDistance", static_cast<float>(i) * 0.25f);
    const auto t1 = std::chrono::steady_clock::now();
    maxCpu = std::max(maxCpu, threadMicros() - cpu0);
    us[static_cast<std::size_t>(i)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
  }
  const double last = store->getFloat("RecordDistance", 0);
  std::sort(us.begin(), us.end());
  auto pct = [&](double p) { return us[std::min(us.size() - 1, static_cast<std::size_t>(p * us.size()))]; };
  std::printf("store float write over %d writes: median %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n",
              writes, pct(0.5), pct(0.99), pct(0.999), us.back());
  std::printf("processor time of the costliest write: %.1f us (the rest of the wall-clock maximum is waiting)\n", maxCpu);
  std::printf("writes the caller committed itself (the journal was full): %ld of %d\n", store->callerCommits(), writes);
  std::printf("goal: median <= 20 us, p99.9 <= 1000 us, max <= 2000 us (last value %.2f)\n", last);
  // Back to back the writer never pauses for the log to restart; a catch-up under the lock bounds it.
  std::printf("write-ahead log while writing back to back: largest %ju bytes, at the end %ju bytes\n", largestWal,
              walBytes());
  // At a frame's pace it catches up between two writes, the log restarts and is trimmed.
  for (int i = 0; i < 400; ++i) {
    store->setFloat("RecordDistance", static_cast<float>(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  std::printf("write-ahead log after 400 more writes at 60 a second: %ju bytes\n", walBytes());
  const auto closing = std::chrono::steady_clock::now();
  store.reset();
  const double closeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing).count();
  const float saved = engine::KeyValueStore::open(dir / "store.sqlite3")->getFloat("RecordDistance", -1.0f);
  std::printf("closing took %.1f ms; the file holds %.0f afterwards (last written 399)\n", closeMs, saved);
  std::filesystem::remove_all(dir);
  return 0;
}
