// Cost of one float write, as a run writes its record distance every frame.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"

int main(int argc, char** argv) {
  const int writes = argc > 1 ? std::atoi(argv[1]) : 100000;
  engine::log::init(true);
  char tmpl[] = "/tmp/kestrune-bench-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  auto store = engine::KeyValueStore::open(dir / "store.sqlite3");
  std::vector<double> us(static_cast<std::size_t>(writes));
  for (int i = 0; i < writes; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    store->setFloat("RecordDistance", static_cast<float>(i) * 0.25f);
    us[static_cast<std::size_t>(i)] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  const double last = store->getFloat("RecordDistance", 0);
  std::sort(us.begin(), us.end());
  auto pct = [&](double p) { return us[std::min(us.size() - 1, static_cast<std::size_t>(p * us.size()))]; };
  std::printf("store float write over %d writes: median %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n",
              writes, pct(0.5), pct(0.99), pct(0.999), us.back());
  std::printf("goal: median <= 20 us, p99.9 <= 1000 us, max <= 2000 us (last value %.2f)\n", last);
  const auto wal = std::filesystem::path(store->file().string() + "-wal");
  std::error_code ec;
  auto walBytes = [&] { return static_cast<std::uintmax_t>(std::filesystem::file_size(wal, ec)); };
  // Back to back, the background checkpoint never catches up with the writer, so the log grows.
  std::printf("write-ahead log after writing back to back: %ju bytes\n", walBytes());
  // At a frame's pace it catches up between two writes, the log restarts and is trimmed.
  for (int i = 0; i < 400; ++i) {
    store->setFloat("RecordDistance", static_cast<float>(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  std::printf("write-ahead log after 400 more writes at 60 a second: %ju bytes\n", walBytes());
  store.reset();
  std::filesystem::remove_all(dir);
  return 0;
}
