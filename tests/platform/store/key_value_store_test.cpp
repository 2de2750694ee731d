#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir_ = freshTestDir("store");
    file_ = dir_ / "store.sqlite3";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_, file_;
};

TEST_F(StoreTest, TypedReadsWithDefaultsAndLatestWrite) {
  auto store = KeyValueStore::open(file_);
  EXPECT_EQ(store->getInt("life", 3), 3) << "a missing key gives the caller's default";
  EXPECT_EQ(store->getString("market", ""), "");
  store->setInt("life", 2);
  store->setInt("life", 1);
  EXPECT_EQ(store->getInt("life", 3), 1);
  store->setFloat("RecordDistance", 123.5f);
  EXPECT_FLOAT_EQ(store->getFloat("RecordDistance", 0), 123.5f);
  EXPECT_EQ(store->getInt("RecordDistance", -1), -1) << "another type reads as the default";
  EXPECT_EQ(store->getString("life", "x"), "x");
  store->setString("market", "huawei");
  EXPECT_EQ(store->getString("market"), "huawei");

  // Keys and values are data, never SQL.
  const std::string nasty = "x'); DROP TABLE kv; --";
  store->setString(nasty, nasty);
  EXPECT_EQ(store->getString(nasty), nasty);
  EXPECT_EQ(store->getInt("life", 3), 1);
  store->setString("中文", "新纪录!");
  EXPECT_EQ(store->getString("中文"), "新纪录!");
  EXPECT_EQ(store->all().size(), 5u);
}

TEST_F(StoreTest, AWriteSurvivesAKilledProcess) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = KeyValueStore::open(file_);
    for (int i = 1; i <= 500; ++i) store->setFloat("RecordDistance", static_cast<float>(i));
    store->setInt("life", 7);
    const char ok = 'k';
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();  // killed here, mid-"frame", without any shutdown
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  auto store = KeyValueStore::open(file_);
  EXPECT_FLOAT_EQ(store->getFloat("RecordDistance", 0), 500.0f);
  EXPECT_EQ(store->getInt("life", 3), 7);
}

TEST_F(StoreTest, ACorruptFileIsMovedAsideAndTheGameStartsFresh) {
  {
    std::ofstream f(file_, std::ios::binary);
    f << "this is not a database, just garbage bytes that fill the header and more......";
  }
  engine::log::clearCaptured();
  auto store = KeyValueStore::open(file_);
  EXPECT_EQ(store->getInt("life", 3), 3);
  store->setInt("life", 2);
  EXPECT_EQ(store->getInt("life", 3), 2);
  bool movedAside = false;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().rfind("store.sqlite3.corrupt-", 0) == 0) movedAside = true;
  EXPECT_TRUE(movedAside);
  bool logged = false;
  for (const auto& l : engine::log::recent(20))
    if (l.level == engine::log::Level::Error && l.text.find("corrupt") != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
}

TEST_F(StoreTest, TheWriteAheadLogIsCheckpointedInTheBackgroundAndRestarts) {
  auto store = KeyValueStore::open(file_);
  for (int i = 0; i < 50; ++i) store->setFloat("RecordDistance", static_cast<float>(i));
  const fs::path wal = file_.string() + "-wal";
  // The background checkpoint runs within its interval once the writes pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto before = fs::file_size(wal);
  store->setFloat("RecordDistance", 1.0f);
  EXPECT_EQ(fs::file_size(wal), before) << "a checkpointed log restarts from its beginning instead of growing";
  EXPECT_FLOAT_EQ(store->getFloat("RecordDistance", 0), 1.0f);
}

TEST_F(StoreTest, AnUnopenableLocationLogsAndKeepsTheGameRunning) {
  fs::create_directories(file_);  // a folder where the file should be
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto store = KeyValueStore::open(file_);
  fs::permissions(dir_, fs::perms::owner_all);
  store->setInt("life", 1);  // must not crash
  EXPECT_GE(store->getInt("life", 3), 1);
}

}  // namespace
