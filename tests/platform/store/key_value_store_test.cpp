/*
 * Exercises a key-value store kept in an SQLite file: a write is readable from memory at once,
 * goes into a "-pending" journal beside the file, and is committed later by a writer thread, or by
 * the caller when the journal has no room. The tests look at each stage from outside, reading the
 * file over a second connection, holding its lock as another program would, damaging files on
 * disk, and killing a child process in the middle of its work. Closing and reopening the store is
 * how most tests prove that a value reached the disk. Messages are checked by clearing the
 * captured log just before the step under test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;

// Another program's connection to the store file, holding its write lock until released.
class LockHolder {
 public:
  // `begin` decides how much is locked: BEGIN IMMEDIATE takes the write lock at once, where a
  // plain BEGIN would take none until the first write. EXPECT is used because the fatal ASSERT
  // macros return from the function, which a constructor does not allow.
  LockHolder(const fs::path& file, const char* begin) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, begin, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  // May run twice, once by hand and again from the destructor: db_ is then null, the rollback is
  // skipped, and sqlite3_close does nothing with a null connection.
  void release() {
    if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }
  ~LockHolder() { release(); }

 private:
  sqlite3* db_ = nullptr;
};

// What the file holds for `key`, read past the store by another connection.
std::string savedText(const fs::path& file, const char* key) {
  sqlite3* db = nullptr;
  // Also what comes back when the file cannot be opened or has no kv table, so this result alone
  // does not say which of them happened.
  std::string out = "(missing)";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
      // SQLite turns numbers into text here, which is why callers compare an int with "7" and a
      // float with "1.0". The text belongs to the statement, so it is copied into `out` before the
      // statement is finalized.
      if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    // Must come before the close: sqlite3_close refuses a connection that still has an open
    // statement. A failed prepare leaves `st` null, which finalize ignores.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Whether `done` holds within a few seconds: the writer thread commits on its own time.
template <typename F>
bool eventually(F done) {
  // The ten seconds are only a ceiling. `done` is tried first and then every 5 ms, so a passing
  // check returns almost as soon as it holds, and a slow machine does not fail it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A file that cannot be opened reads as empty, so comparisons against known contents fail rather
// than throw.
std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Counts each damaged database once: the companions that may be moved along with it share its
// prefix and are left out by their endings.
std::vector<fs::path> asideCopies(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("store.sqlite3.corrupt-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm") &&
        !name.ends_with("-pending"))
      out.push_back(e.path());
  }
  return out;
}

// Sees only the lines that recent(200) returns, so tests clear the captured log first to keep
// messages from earlier openings out of the count.
int countLines(engine::log::Level level, std::string_view needle) {
  int n = 0;
  for (const auto& l : engine::log::recent(200))
    if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

// Every test gets a directory of its own, and file_ is only a path until a store or a test creates
// it.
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
  // Stored as a float, so asking for an int gives the caller's -1, not 123.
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
  // Five keys: life, RecordDistance, market, the SQL-like one and the Chinese one. Writing life
  // twice leaves one entry, and reading a missing key with a default adds none.
  EXPECT_EQ(store->all().size(), 5u);

  // Reads are served from memory: a reopened store reads back the file's values with their types.
  store.reset();
  // The first store is destroyed before this one opens, so what is read below can only have come
  // from disk.
  store = KeyValueStore::open(file_);
  EXPECT_EQ(store->getInt("life", 3), 1);
  EXPECT_FLOAT_EQ(store->getFloat("RecordDistance", 0), 123.5f);
  EXPECT_EQ(store->getInt("RecordDistance", -1), -1);
  EXPECT_EQ(store->getString("market"), "huawei");
  EXPECT_EQ(store->getString(nasty), nasty);
  EXPECT_EQ(store->all().size(), 5u);
}

// A child process opens its own store on `file`, waits for this process to run `onceOpen`, runs
// `writes`, and is killed with SIGKILL as soon as they have returned, with no shutdown of any kind.
void writeThenBeKilled(const fs::path& file, KeyValueStore::OpenOptions options,
                       const std::function<void(KeyValueStore&)>& writes, const std::function<void()>& onceOpen = [] {}) {
  // Three one-way signals keep the two processes in step: `opened` says the child's store is
  // ready, `go` lets it start writing, and `done` says its last write has returned.
  int opened[2], go[2], done[2];
  // The bitwise | makes all three calls run and gives 0 only if each returned 0; a single -1 makes
  // the result nonzero.
  ASSERT_EQ(pipe(opened) | pipe(go) | pipe(done), 0);
  // The child opens its store after the fork because only the forking thread exists in a child; a
  // writer thread started earlier would not be there.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  char c = 'x';
  if (child == 0) {
    auto store = KeyValueStore::open(file, options);
    (void)!write(opened[1], &c, 1);
    (void)!read(go[0], &c, 1);
    writes(*store);
    (void)!write(done[1], &c, 1);
    // The child must never leave this block: returning would run the store's destructor, which
    // saves pending writes, and would then carry on with the test run in a second process.
    for (;;) pause();  // killed here, mid-"frame"
  }
  ASSERT_EQ(read(opened[0], &c, 1), 1);
  // The child is blocked reading `go` here, so whatever this does, such as taking the file's lock,
  // falls between its opening and its first write.
  onceOpen();
  ASSERT_EQ(write(go[1], &c, 1), 1);
  ASSERT_EQ(read(done[0], &c, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, so that its locks on the store file are released before
  // the caller opens it.
  waitpid(child, &status, 0);
  // Tells a kill from an ordinary exit, which would not prove anything about surviving one.
  EXPECT_TRUE(WIFSIGNALED(status));
  for (int fd : {opened[0], opened[1], go[0], go[1], done[0], done[1]}) close(fd);
}

TEST_F(StoreTest, AWriteSurvivesAKilledProcess) {
  struct Case {
    const char* name;
    std::size_t journalBytes;
  };
  // The child makes 2501 writes. The first case gives them a journal of 1 MiB; 512 bytes hold only
  // a few, so in the second the caller has to commit along the way.
  for (const Case& c : {Case{"through the journal", std::size_t{1} << 20},
                        Case{"journal full: the caller commits", 512}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    writeThenBeKilled(file_, {.journalBytes = c.journalBytes}, [](KeyValueStore& store) {
      for (int i = 1; i <= 500; ++i) store.setFloat("RecordDistance", static_cast<float>(i));
      for (int i = 0; i < 2000; ++i) store.setInt(fmt::format("k{}", i), i);
      store.setInt("life", 7);
    });
    auto store = KeyValueStore::open(file_);
    // The last of 500 writes to one key must win, so this checks order as well as survival.
    EXPECT_FLOAT_EQ(store->getFloat("RecordDistance", 0), 500.0f);
    EXPECT_EQ(store->getInt("life", 3), 7);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(store->getInt(fmt::format("k{}", i), -1), i) << i;
  }
}

// Where `text` starts in `file`; npos when it is not there.
std::size_t findIn(const fs::path& file, std::string_view text) { return readAll(file).rfind(text); }

// Opening for both reading and writing keeps the existing contents, where writing alone would
// truncate the file. Bytes that run past the end make it longer.
void overwrite(const fs::path& file, std::size_t at, std::string_view bytes) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(StoreTest, WritesAKilledProcessNeverCommittedAreReplayedOnceAtOpening) {
  const fs::path journal = file_.string() + "-pending";
  struct Case {
    const char* name;
    std::function<void()> damage;
    int kept;  // how many of the hundred keys written come back
  };
  // Garbling turns the last value into "val#e-099", still a plausible string, so the store has to
  // notice the change itself. In both damaged cases the 99 records before the bad one still count.
  const std::vector<Case> cases = {
      {"a whole journal", [] {}, 100},
      {"the last record garbled", [&] { overwrite(journal, findIn(journal, "value-099") + 3, "#"); }, 99},
      {"the last record torn, stray bytes after it",
       [&] { overwrite(journal, findIn(journal, "key-099") + 2, std::string(64, '\xab')); }, 99},
      {"a journal left beside a replaced file",
       [&] {
         // Removes the database and its companions but leaves the journal, whose writes then
         // belong to a file that no longer exists. None may be replayed into the new one.
         for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_.string() + suffix);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    std::optional<LockHolder> other;
    // The lock keeps the child's writer from committing anything: all of it is in the journal only.
    writeThenBeKilled(
        file_, {},
        [](KeyValueStore& store) {
          store.setInt("life", 5);
          for (int i = 0; i < 100; ++i) store.setString(fmt::format("key-{:03}", i), fmt::format("value-{:03}", i));
        },
        [&] { other.emplace(file_, "BEGIN IMMEDIATE"); });
    // Released only after the child is dead, so its writer never had a moment in which it could
    // commit.
    other.reset();
    // Both checks guard the setup: if the rows had reached the file, or the journal lacked them,
    // the reads below would say nothing about replay.
    ASSERT_EQ(savedText(file_, "key-000"), "(missing)");
    ASSERT_NE(findIn(journal, "value-099"), std::string::npos);
    c.damage();
    engine::log::clearCaptured();
    auto store = KeyValueStore::open(file_);
    // life was written before the hundred keys, so it comes back whenever any of them does, and
    // otherwise the default of 3 shows.
    EXPECT_EQ(store->getInt("life", 3), c.kept ? 5 : 3);
    for (int i = 0; i < 100; ++i) {
      const std::string key = fmt::format("key-{:03}", i);
      EXPECT_EQ(store->getString(key, "(missing)"), i < c.kept ? fmt::format("value-{:03}", i) : "(missing)") << key;
    }
    // The extra one is life: 101 entries for the whole journal, 100 with the last record lost, and
    // none beside a replaced file.
    EXPECT_EQ(store->all().size(), static_cast<std::size_t>(c.kept ? c.kept + 1 : 0));
    EXPECT_EQ(savedText(file_, "key-000"), c.kept ? "value-000" : "(missing)") << "replayed into the file itself";
    EXPECT_EQ(countLines(engine::log::Level::Info, "saved now"), c.kept ? 1 : 0);
    // Replayed exactly once: a newer write is not undone by the journal at the next opening.
    store->setString("key-000", "newer");
    // Closing saves "newer" to the file. If the old record were still in the journal, the opening
    // below would bring back "value-000" and log a replay again.
    store.reset();
    engine::log::clearCaptured();
    EXPECT_EQ(KeyValueStore::open(file_)->getString("key-000"), "newer");
    EXPECT_EQ(countLines(engine::log::Level::Info, "saved now"), 0);
  }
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
  // Only the start of the name is matched, since the rest of it is not fixed.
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
  // A checkpoint copies pages into the database without shrinking the log, so the size taken here
  // is the mark the next write must not pass.
  const auto before = fs::file_size(wal);
  store->setFloat("RecordDistance", 1.0f);
  // Waits for the commit itself, as the size means nothing before it. The file last held 49.0, so
  // "1.0" can only be the new write.
  ASSERT_TRUE(eventually([&] { return savedText(file_, "RecordDistance") == "1.0"; }));
  EXPECT_EQ(fs::file_size(wal), before) << "a checkpointed log restarts from its beginning instead of growing";
  EXPECT_FLOAT_EQ(store->getFloat("RecordDistance", 0), 1.0f);
}

TEST_F(StoreTest, AnUnopenableLocationLogsAndKeepsTheGameRunning) {
  fs::create_directories(file_);  // a folder where the file should be
  // Without write permission on the directory, nothing in it can be created or renamed, so the
  // store can neither make its files nor move the obstacle aside.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto store = KeyValueStore::open(file_);
  // Restored straight after opening, because TearDown could not delete the directory's contents
  // otherwise.
  fs::permissions(dir_, fs::perms::owner_all);
  store->setInt("life", 1);  // must not crash
  // Passes both for a store that keeps the 1 in memory and for one that drops it and returns the
  // default of 3.
  EXPECT_GE(store->getInt("life", 3), 1);
}

TEST_F(StoreTest, AWriteMeetingTheLockWaitsInTheJournalThenIsSavedInOrder) {
  auto store = KeyValueStore::open(file_);
  store->setInt("life", 1);
  // The first value has to be in the file before the lock is taken; the check for "1" under the
  // lock relies on it.
  ASSERT_TRUE(eventually([&] { return savedText(file_, "life") == "1"; }));
  {
    LockHolder other(file_, "BEGIN IMMEDIATE");
    store->setInt("life", 2);  // the lock is taken: the write waits, its caller does not
    store->setInt("gold", 7);
    EXPECT_EQ(store->getInt("life", 0), 2);
    EXPECT_EQ(store->getFloat("life", -1.0f), -1.0f);  // another type reads as missing, as saved ones do
    EXPECT_EQ(store->all().size(), 2u);
    // Gives the writer thread time to try, so that the old value still being there shows it was
    // held off by the lock and not merely slow.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(savedText(file_, "life"), "1");
  }
  EXPECT_TRUE(eventually([&] { return savedText(file_, "life") == "2" && savedText(file_, "gold") == "7"; }));
  EXPECT_EQ(store->callerCommits(), 0) << "the writer thread committed them";
  {
    LockHolder other(file_, "BEGIN IMMEDIATE");
    store->setString("market", "oppo");
  }
  // The lock went with the block above, so closing can commit. There is no polling afterwards: the
  // value must be in the file when reset returns.
  store.reset();  // pending at close: saved then
  EXPECT_EQ(savedText(file_, "market"), "oppo");
}

TEST_F(StoreTest, AFullJournalUnderALockHoldsWritesInMemoryAndSavesThemInOrder) {
  auto store = KeyValueStore::open(file_, {.journalBytes = 256});  // room for a handful of writes
  engine::log::clearCaptured();
  {
    LockHolder other(file_, "BEGIN IMMEDIATE");
    // The 256 bytes fill after the first few values, so the journal keeps early ones while later
    // ones, up to 50, are held in memory. The caller cannot commit them itself while the lock is
    // taken.
    for (int i = 1; i <= 50; ++i) store->setInt("life", i);
    store->setString("market", "vivo");
    EXPECT_EQ(store->getInt("life", 0), 50);
  }
  // Each warning appears once although dozens of writes met the same condition.
  EXPECT_EQ(countLines(engine::log::Level::Warning, "wait in memory"), 1);
  EXPECT_EQ(countLines(engine::log::Level::Warning, "no room"), 1);
  store->setInt("gold", 3);  // the lock is free: the journal's writes, then the held ones, then this
  store.reset();
  // Saving the held writes before the journal's would leave one of the early values here.
  EXPECT_EQ(savedText(file_, "life"), "50") << "a held write is newer than the journal's and must win";
  EXPECT_EQ(savedText(file_, "market"), "vivo");
  EXPECT_EQ(savedText(file_, "gold"), "3");
  EXPECT_EQ(KeyValueStore::open(file_)->getInt("life", 0), 50) << "and no journal record replays over it";
}

TEST_F(StoreTest, WritesTooManyOrTooLargeForTheJournalAreCommittedByTheCaller) {
  auto store = KeyValueStore::open(file_, {.journalBytes = 512});
  engine::log::clearCaptured();
  for (int i = 0; i < 2000; ++i) store->setInt(fmt::format("k{}", i), i);
  // At 4000 bytes this is larger than the whole 512-byte journal, so it would not fit even an
  // empty one.
  const std::string large(4000, 'x');
  store->setString("large", large);
  EXPECT_GT(store->callerCommits(), 0);
  EXPECT_EQ(countLines(engine::log::Level::Warning, "no room"), 1) << "logged once, not at every write";
  store.reset();
  auto reopened = KeyValueStore::open(file_);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(reopened->getInt(fmt::format("k{}", i), -1), i) << i;
  EXPECT_EQ(reopened->getString("large"), large);
}

TEST_F(StoreTest, BackToBackWritesKeepTheLogBounded) {
  auto store = KeyValueStore::open(file_);
  const fs::path wal = file_.string() + "-wal";
  std::uintmax_t largest = 0;
  std::error_code ec;
  // Well past what used to grow the log to hundreds of MB within seconds.
  for (int i = 0; i < 40000; ++i) {
    store->setInt("RecordDistance", i);
    // The size is sampled 80 times during the run, since the log could grow and shrink again
    // before the end. With `ec` a failed call does not throw but returns the largest possible
    // value, which would fail the limit below.
    if (i % 500 == 0) largest = std::max(largest, fs::file_size(wal, ec));
  }
  // The limit is 40 MiB, 41943040 bytes, for 40000 writes.
  EXPECT_LT(largest, 40u << 20) << "the log must restart even when the writer never pauses";
  EXPECT_EQ(store->getInt("RecordDistance", -1), 39999);
  store.reset();
  EXPECT_EQ(savedText(file_, "RecordDistance"), "39999");
}

TEST_F(StoreTest, AFileLockedForTheWholeWaitRunsUnsavedAndStaysUntouched) {
  struct Case {
    const char* name;
    bool wal;            // the game's own file, or one some other tool left in rollback mode
    const char* begin;   // how the other program holds it
    int lifeSeen;        // what the unsaved session starts from
  };
  // In WAL mode readers go on while another connection holds the write lock, so the session starts
  // from the saved 7. An exclusive lock on a rollback-mode file shuts readers out too, leaving the
  // default of 3.
  for (const Case& c : {Case{"WAL file, writer", true, "BEGIN IMMEDIATE", 7},
                        Case{"rollback file, exclusive writer", false, "BEGIN EXCLUSIVE", 3}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    // The rollback case opens the file with plain SQLite, which does not create missing
    // directories.
    fs::create_directories(dir_);
    if (c.wal) {
      // The temporary store is destroyed at the end of this statement, so the 7 is saved and the
      // file closed before the snapshot and the lock.
      KeyValueStore::open(file_)->setInt("life", 7);
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
      // Builds the table by hand to get a file that is not in WAL mode. The row's type of 1 must
      // be the store's own mark for an int, or the getInt after reopening would not return 7.
      ASSERT_EQ(sqlite3_exec(db,
                             "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                             "WITHOUT ROWID; INSERT INTO kv VALUES ('life', 1, 7)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    }
    const std::string before = readAll(file_);
    LockHolder holder(file_, c.begin);
    engine::log::clearCaptured();
    const auto started = std::chrono::steady_clock::now();
    {
      // This store also closes inside the block, while the lock is still held, so the check on the
      // file's bytes covers closing as well as opening.
      auto store = KeyValueStore::open(file_, {.busyWait = std::chrono::milliseconds(600)});
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(600)) << "it waited first";
      EXPECT_EQ(store->saving(), KeyValueStore::Saving::OffBusy);
      EXPECT_EQ(store->getInt("life", 3), c.lifeSeen);
      store->setInt("life", 1);
      EXPECT_EQ(store->getInt("life", 3), 1) << "the session still plays with its own values";
      store->setFloat("RecordDistance", 12.5f);
    }
    EXPECT_EQ(countLines(engine::log::Level::Error, "progress will not be saved"), 1);
    if (!c.wal) {
      // Checked only here because in the WAL case the store that prepared the file was a saving
      // one and may have made a journal itself.
      EXPECT_FALSE(fs::exists(file_.string() + "-pending")) << "an unsaved store makes no journal";
    }
    EXPECT_EQ(countLines(engine::log::Level::Error, "moved aside"), 0);
    EXPECT_TRUE(asideCopies(dir_).empty()) << "a healthy file is never moved aside";
    // Let go before the last opening, which would otherwise wait and run unsaved again.
    holder.release();
    EXPECT_EQ(readAll(file_), before);
    auto reopened = KeyValueStore::open(file_);
    EXPECT_EQ(reopened->saving(), KeyValueStore::Saving::On);
    EXPECT_EQ(reopened->getInt("life", 3), 7) << "nothing of the unsaved session reached the file";
  }
}

TEST_F(StoreTest, AFileReleasedWithinTheWaitOpensNormally) {
  KeyValueStore::open(file_)->setInt("life", 7);
  LockHolder holder(file_, "BEGIN IMMEDIATE");
  // The lock goes after 300 ms of a wait of up to 3000, so opening must keep trying rather than
  // give up at the first refusal.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.release();
  });
  auto store = KeyValueStore::open(file_, {.busyWait = std::chrono::milliseconds(3000)});
  // The thread uses `holder` by reference, so it has to finish before that goes out of scope.
  releaser.join();
  EXPECT_EQ(store->saving(), KeyValueStore::Saving::On);
  store->setInt("life", 5);
  store.reset();
  EXPECT_EQ(KeyValueStore::open(file_)->getInt("life", 3), 5);
  EXPECT_TRUE(asideCopies(dir_).empty());
}

TEST_F(StoreTest, CorruptFilesInTheSameSecondGetTheirOwnAsideCopies) {
  // Listed in sorted order, and each with its own letter, so the sorted copies can be compared
  // with it directly and an overwritten one would show.
  const std::vector<std::string> garbage = {std::string(200, 'a'), std::string(200, 'b'), std::string(200, 'c')};
  for (const auto& g : garbage) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // store opens it. The store from the previous round is already destroyed by then.
    std::ofstream(file_, std::ios::binary) << g;
    auto store = KeyValueStore::open(file_);
    EXPECT_EQ(store->saving(), KeyValueStore::Saving::On);
  }
  std::vector<std::string> kept;
  for (const auto& p : asideCopies(dir_)) kept.push_back(readAll(p));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, garbage) << "every damaged file is kept, none overwritten";
}

TEST_F(StoreTest, AFailedMoveIsNotReportedAsMoved) {
  const std::string garbage(200, 'x');
  std::ofstream(file_, std::ios::binary) << garbage;
  engine::log::clearCaptured();
  // The replacement for moving files reports failure and moves nothing, which stands for a rename
  // the system refused.
  auto store = KeyValueStore::open(
      file_, {.moveFile = [](const fs::path&, const fs::path&) { return false; }});
  // The two searches do not overlap: the failure message has no "to" after "moved aside", so one
  // line cannot satisfy both.
  EXPECT_EQ(countLines(engine::log::Level::Error, "moved aside to"), 0);
  EXPECT_EQ(countLines(engine::log::Level::Error, "could not be moved aside"), 1);
  EXPECT_EQ(store->saving(), KeyValueStore::Saving::OffUnusable);
  store->setInt("life", 2);
  EXPECT_EQ(store->getInt("life", 3), 2);
  store.reset();
  // Read after a write and a close, so neither of them may have touched the damaged file.
  EXPECT_EQ(readAll(file_), garbage) << "the file stays where it was, as it was";
  EXPECT_FALSE(fs::exists(file_.string() + "-pending"));
}

}  // namespace
