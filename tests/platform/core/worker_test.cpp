/*
 * Checks that giving way raises the nice value of the calling thread by ten, capped at 19, and
 * leaves the thread that started it unchanged.
 */
#include "platform/core/worker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

int ownNice() {
  errno = 0;
  // The kernel's thread id makes Linux report this one thread's value.
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(Worker, GivingWayLowersOnlyTheCallingThread) {
  const int before = ownNice();
  if (before >= 19) GTEST_SKIP() << "the tests already run at the lowest priority";
  int worker = before;
  std::thread([&] {
    engine::giveWayToOtherThreads();
    worker = ownNice();
  }).join();
  EXPECT_EQ(worker, std::min(before + 10, 19));
  EXPECT_EQ(ownNice(), before) << "the thread that asked alone runs lower, not the whole process";
}

}  // namespace
