#include "platform/store/key_value_store.h"

#include <sqlite3.h>

#include <unistd.h>  // link and unlink: a move that never replaces an earlier copy

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/worker.h"

namespace engine {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
// Checkpoint after this many commits, or at the latest every interval while writes arrive.
constexpr int kCommitsPerCheckpoint = 1000;
constexpr auto kCheckpointInterval = std::chrono::milliseconds(1000);
// Quiet time after the last commit before a checkpoint starts, and the longest wait for it.
constexpr auto kQuietBeforeCheckpoint = std::chrono::milliseconds(4);
constexpr auto kLongestCheckpointWait = std::chrono::seconds(10);
// A log longer than this after a checkpoint (about 4 MB of 4 KB pages) means the writer never
// pauses long enough for the log to restart on its own.
constexpr int kLogFramesBound = 1024;
// How long a read, or the write at close, waits for the background thread's catch-up.
constexpr int kBusyWaitMs = 50;

// Milliseconds in the name keep copies apart in time; the counter in moveAside() makes them unique.
std::string timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return fmt::format("{}.{:03}", buf, ms);
}

// A hard link fails when the target exists, so no earlier copy is ever replaced; where the file
// system has no hard links, a checked rename is the best left.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    ::unlink(to.c_str());
    return false;
  }
  if (errno == EEXIST) return false;
  std::error_code ec;
  if (std::filesystem::exists(to, ec)) return false;
  std::filesystem::rename(from, to, ec);
  return !ec;
}

// The calling thread's processor time: apart from the wall clock, it leaves out waits and a
// loaded machine's other processes.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    log::error("store: {} failed: {}", sql, err ? err : "unknown error");
    sqlite3_free(err);
    return false;
  }
  return true;
}

// Quiet: a locked file fails these on every retry, and the caller logs the outcome once.
int execQuiet(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::filesystem::path& file, OpenOptions options) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::unique_ptr<KeyValueStore> store(new KeyValueStore(file));
  OpenResult result = store->openWithRetry(options.busyWait);
  if (result == OpenResult::Corrupt) {
    store->closeConnection();
    if (!store->moveAside(options.moveFile ? options.moveFile : moveWithoutReplacing)) {
      store->runUnsaved(Saving::OffUnusable);
    } else if ((result = store->openWithRetry(options.busyWait)) != OpenResult::Ok) {
      log::error("store: a fresh store at '{}' cannot be created either; progress will not be saved",
                 file.string());
      store->runUnsaved(Saving::OffUnusable);
    }
  } else if (result == OpenResult::Busy) {
    log::error("store: '{}' stayed locked by another program for {} s; progress will not be saved until the "
               "game closes (close the other program, then restart the game)",
               file.string(), std::chrono::duration<double>(options.busyWait).count());
    store->runUnsaved(Saving::OffBusy);
  } else if (result == OpenResult::Failed) {
    log::error("store: '{}' cannot be opened ({}); progress will not be saved (check the data folder's "
               "permissions and free space)",
               file.string(), store->db_ ? sqlite3_errmsg(store->db_) : "no connection");
    store->runUnsaved(Saving::OffUnusable);
  }
  // Opened here rather than on the thread, so no file of the store appears after open() returns.
  // The browser build has one thread and no write-ahead log (its folder is copied to the browser's
  // database after each write batch), so nothing needs checkpointing there.
  if (store->saving_ == Saving::On && kThreadsAvailable)
    if (sqlite3* checkpointDb = store->openCheckpointConnection())
      store->checkpointer_ = std::thread([s = store.get(), checkpointDb] { s->checkpointLoop(checkpointDb); });
  store->loadValues();
  return store;
}

KeyValueStore::OpenResult KeyValueStore::openWithRetry(std::chrono::milliseconds busyWait) {
  const auto deadline = Clock::now() + busyWait;
  bool waiting = false;
  for (;;) {
    const OpenResult result = openConnection();
    if (result != OpenResult::Busy) {
      if (waiting && result == OpenResult::Ok) log::info("store: '{}' was released; saving as usual", file_.string());
      return result;
    }
    closeConnection();
    if (Clock::now() >= deadline) return result;
    if (!waiting) log::warn("store: '{}' is locked by another program; waiting for it", file_.string());
    waiting = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool KeyValueStore::moveAside(MoveFile moveFile) {
  const std::string base = file_.string() + ".corrupt-" + timestamp();
  std::string aside = base;
  bool moved = false;
  for (int n = 1; n <= 100 && !moved; ++n) {
    std::error_code ec;
    if (!std::filesystem::exists(aside, ec)) moved = moveFile(file_, aside);
    if (!moved) aside = fmt::format("{}-{}", base, n);
  }
  if (!moved) {
    log::error("store: '{}' is corrupt and could not be moved aside; progress will not be saved (move or "
               "delete the file, then restart the game)",
               file_.string());
    return false;
  }
  log::error("store: '{}' is corrupt; moved aside to '{}' and starting fresh", file_.string(), aside);
  // The log and index of the damaged file belong with it: a fresh store must not replay them.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    const std::filesystem::path side = file_.string() + suffix;
    if (!std::filesystem::exists(side, ec) || moveFile(side, aside + suffix)) continue;
    std::filesystem::remove(side, ec);
    log::warn("store: '{}' could not be moved beside the corrupt copy and was removed", side.string());
  }
  return true;
}

void KeyValueStore::runUnsaved(Saving reason) {
  closeConnection();
  saving_ = reason;
  broken_ = true;
  // The session plays on in memory, starting from what the file holds when it can still be read.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    closeConnection();
    return;
  }
  sqlite3* source = nullptr;
  if (reason == Saving::OffBusy &&
      sqlite3_open_v2(file_.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(source, 100);
    if (sqlite3_backup* copy = sqlite3_backup_init(db_, "main", source, "main")) {
      sqlite3_backup_step(copy, -1);
      sqlite3_backup_finish(copy);
    }
  }
  sqlite3_close_v2(source);
  if (execQuiet(db_, kSchema) != SQLITE_OK) {
    // A copy that is not the store's table is dropped for an empty one.
    closeConnection();
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !exec(db_, kSchema)) {
      closeConnection();
      return;
    }
  }
  if (!prepare()) closeConnection();
}

KeyValueStore::~KeyValueStore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  // Writes still held (their commit failed) may wait for the lock now: the game is closing.
  if (!heldBack_.empty() && db_) {
    sqlite3_busy_timeout(db_, 2000);
    if (!commitHeld(db_, upsert_))
      log::error("store: {} write(s) could not be saved at close", heldBack_.size());
  }
  closeConnection();
}

KeyValueStore::OpenResult KeyValueStore::resultOf(int rc) {
  switch (rc & 0xff) {  // the primary code: the extended ones refine it
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return OpenResult::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return OpenResult::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return OpenResult::Corrupt;
    default: return OpenResult::Failed;
  }
}

KeyValueStore::OpenResult KeyValueStore::openConnection() {
  if (const int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      rc != SQLITE_OK)
    return resultOf(rc);
  sqlite3_busy_timeout(db_, 50);
  // quick_check reads every page: a damaged file is caught now, not at the first read of a run.
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  // A readable file that finds problems in itself is corrupt as surely as one SQLite refuses.
  const bool problems =
      rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) != "ok";
  sqlite3_finalize(check);
  if (problems) return OpenResult::Corrupt;
  if (rc != SQLITE_ROW) return resultOf(rc);
  // NORMAL in WAL mode: a commit survives a killed process (only power loss can lose the last ones).
  // No journal_size_limit: the commit after a log restart would trim the file on the main thread
  // (milliseconds for a long log); the log is kept short instead (checkpointLoop).
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                          // The write lock is taken here, so a file another program is writing counts as busy
                          // now rather than failing the first save of a run.
                          "BEGIN IMMEDIATE", kSchema, "COMMIT"})
    if (const int step = execQuiet(db_, sql); step != SQLITE_OK) return resultOf(step);
  // The main connection never checkpoints; the background thread does.
  sqlite3_wal_autocheckpoint(db_, 0);
  return prepare() ? OpenResult::Ok : OpenResult::Failed;
}

bool KeyValueStore::prepare() {
  return sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK;
}

void KeyValueStore::closeConnection() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void KeyValueStore::loadValues() {
  values_.clear();
  for (Entry& e : readFile()) values_.emplace(std::move(e.key), std::move(e.value));
}

const KeyValueStore::Value* KeyValueStore::find(std::string_view key, Type type) const {
  const auto it = values_.find(key);
  // The variant's alternatives are in the order of Type's values.
  if (it == values_.end() || static_cast<int>(it->second.index()) + 1 != static_cast<int>(type)) return nullptr;
  return &it->second;
}

void KeyValueStore::remember(std::string_view key, const Value& value) {
  if (auto it = values_.find(key); it != values_.end()) it->second = value;
  else values_.emplace(std::string(key), value);
}

std::int32_t KeyValueStore::getInt(std::string_view key, std::int32_t fallback) {
  const Value* v = find(key, Type::Int);
  return v ? std::get<std::int32_t>(*v) : fallback;
}

float KeyValueStore::getFloat(std::string_view key, float fallback) {
  const Value* v = find(key, Type::Float);
  return v ? std::get<float>(*v) : fallback;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view fallback) {
  const Value* v = find(key, Type::String);
  return v ? std::get<std::string>(*v) : std::string(fallback);
}

void KeyValueStore::setInt(std::string_view key, std::int32_t value) { write(key, Type::Int, value); }
void KeyValueStore::setFloat(std::string_view key, float value) { write(key, Type::Float, value); }
void KeyValueStore::setString(std::string_view key, std::string_view value) {
  write(key, Type::String, std::string(value));
}

void KeyValueStore::write(std::string_view key, Type type, const Value& value) {
  ++writes_;
  remember(key, value);
  const auto started = Clock::now();
  const double cpuStarted = threadSeconds();
  commit(key, type, value);
  longestWriteCpu_ = std::max(longestWriteCpu_, threadSeconds() - cpuStarted);
  longestWrite_ = std::max(longestWrite_, std::chrono::duration<double>(Clock::now() - started).count());
}

void KeyValueStore::commit(std::string_view key, Type type, const Value& value) {
  if (!upsert_) return;
  if (catchingUp_.load(std::memory_order_acquire) || holding_.load(std::memory_order_acquire)) {
    std::lock_guard lock(heldMutex_);
    // The background thread commits what it held back before it lets go of the lock.
    if (catchingUp_.load(std::memory_order_acquire)) {
      holdBack(key, type, value);
      return;
    }
    // Only a failed commit leaves writes held: this one goes with them, in order.
    if (!heldBack_.empty()) {
      holdBack(key, type, value);
      sqlite3_busy_timeout(db_, 0);
      commitHeld(db_, upsert_);
      sqlite3_busy_timeout(db_, kBusyWaitMs);
      return;
    }
  }
  // The main thread never waits on the lock: a write that meets the background catch-up is held.
  sqlite3_busy_timeout(db_, 0);
  const int rc = upsert(upsert_, key, type, value);
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
    std::lock_guard lock(heldMutex_);
    holdBack(key, type, value);
    return;
  }
  if (rc != SQLITE_DONE) {
    if (!broken_) log::error("store: writing '{}' failed: {}", key, sqlite3_errmsg(db_));
    broken_ = true;
    return;
  }
  broken_ = false;
  noteCommit();
}

void KeyValueStore::holdBack(std::string_view key, Type type, const Value& value) {
  for (HeldBack& h : heldBack_)
    if (h.key == key) {
      h.type = type;
      h.value = value;
      return;
    }
  heldBack_.push_back({std::string(key), type, value});
  holding_.store(true, std::memory_order_release);
}

bool KeyValueStore::commitHeld(sqlite3* db, sqlite3_stmt* statement) {
  if (heldBack_.empty()) return true;
  if (execQuiet(db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;  // still locked: tried again later
  for (const HeldBack& h : heldBack_) {
    if (upsert(statement, h.key, h.type, h.value) != SQLITE_DONE) {
      log::error("store: writing '{}' failed: {}", h.key, sqlite3_errmsg(db));
      execQuiet(db, "ROLLBACK");
      return false;
    }
  }
  if (execQuiet(db, "COMMIT") != SQLITE_OK) {
    execQuiet(db, "ROLLBACK");
    return false;
  }
  heldBack_.clear();
  holding_.store(false, std::memory_order_release);
  noteCommit();
  return true;
}

void KeyValueStore::noteCommit() {
  lastCommit_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  if (commitsSinceCheckpoint_.fetch_add(1, std::memory_order_relaxed) + 1 >= kCommitsPerCheckpoint)
    wake_.notify_one();
}

int KeyValueStore::upsert(sqlite3_stmt* statement, std::string_view key, Type type, const Value& value) {
  sqlite3_reset(statement);
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(statement, 2, static_cast<int>(type));
  switch (type) {
    case Type::Int: sqlite3_bind_int(statement, 3, std::get<std::int32_t>(value)); break;
    case Type::Float: sqlite3_bind_double(statement, 3, static_cast<double>(std::get<float>(value))); break;
    case Type::String: {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_text(statement, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc;
}

std::vector<KeyValueStore::Entry> KeyValueStore::all() {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back({key, value});
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

std::vector<KeyValueStore::Entry> KeyValueStore::readFile() {
  std::vector<Entry> out;
  if (!db_) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM kv ORDER BY key", -1, &st, nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    switch (static_cast<Type>(sqlite3_column_int(st, 1))) {
      case Type::Int: out.push_back({key, static_cast<std::int32_t>(sqlite3_column_int(st, 2))}); break;
      case Type::Float: out.push_back({key, static_cast<float>(sqlite3_column_double(st, 2))}); break;
      case Type::String: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        out.push_back({key, std::string(t ? t : "")});
        break;
      }
    }
  }
  sqlite3_finalize(st);
  std::lock_guard lock(heldMutex_);
  for (const HeldBack& h : heldBack_) {
    auto it = std::lower_bound(out.begin(), out.end(), h.key, [](const Entry& e, const std::string& k) { return e.key < k; });
    if (it != out.end() && it->key == h.key) it->value = h.value;
    else out.insert(it, {h.key, h.value});
  }
  return out;
}

sqlite3* KeyValueStore::openCheckpointConnection() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    log::warn("store: checkpoint connection failed to open; the write-ahead log will grow until exit");
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_wal_autocheckpoint(db, 0);
  // Only the catch-up below waits for the lock (the main thread holds it for one upsert).
  sqlite3_busy_timeout(db, kBusyWaitMs);
  // Until a connection has read the file it does not know the file is in WAL mode, and its
  // checkpoints silently do nothing.
  if (!exec(db, "PRAGMA journal_mode=WAL"))
    log::warn("store: checkpoint connection cannot read the store; the write-ahead log will grow until exit");
  // Its commits of held writes are as safe as the main connection's, and as quick: no file sync.
  exec(db, "PRAGMA synchronous=NORMAL");
  return db;
}

void KeyValueStore::checkpointLoop(sqlite3* db) {
  sqlite3_stmt* checkpointUpsert = nullptr;
  if (sqlite3_prepare_v2(db, kUpsert, -1, &checkpointUpsert, nullptr) != SQLITE_OK)
    log::warn("store: the background connection cannot write; held writes wait for the next write");
  std::unique_lock lock(mutex_);
  for (;;) {
    // The predicate catches a stop or a burst of commits signalled before this thread waited.
    wake_.wait_for(lock, kCheckpointInterval, [this] {
      return stop_ || commitsSinceCheckpoint_.load(std::memory_order_relaxed) >= kCommitsPerCheckpoint;
    });
    const bool stopping = stop_;
    if (commitsSinceCheckpoint_.exchange(0) > 0 || stopping) {
      lock.unlock();
      // A checkpoint's file syncs can hold up a commit running beside it, so it waits for a
      // pause between writes (a frame writes at most a few times); a writer that never pauses
      // is checkpointed anyway after a while, so the log cannot grow without bound.
      const auto waitedSince = Clock::now();
      // A log's bound of commits in the wait means the writer is not going to pause.
      while (!stopping && Clock::now() - waitedSince < kLongestCheckpointWait &&
             commitsSinceCheckpoint_.load(std::memory_order_relaxed) < kLogFramesBound &&
             Clock::now().time_since_epoch().count() - lastCommit_.load(std::memory_order_relaxed) <
                 std::chrono::duration_cast<Clock::duration>(kQuietBeforeCheckpoint).count())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // PASSIVE never waits for or blocks the writer's locks.
      int logFrames = 0;
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, nullptr);
      // A log that never got to restart: catch up under the write lock so that it starts over
      // (the file keeps its size and is written over, so it stays near the bound). Most of it was
      // copied just now, so the lock is held for little more than the file syncs, and the main
      // thread's writes meanwhile are held in memory rather than waiting.
      if (logFrames > kLogFramesBound) {
        catchingUp_.store(true, std::memory_order_release);
        // Lets a write already under way finish before the lock is taken.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        // What the main thread held back meanwhile is committed here before it writes again, so
        // a held write reaches the file within the catch-up's time and in order.
        std::lock_guard held(heldMutex_);
        if (!commitHeld(db, checkpointUpsert))
          log::warn("store: {} write(s) held during a log catch-up wait for the next write", heldBack_.size());
        catchingUp_.store(false, std::memory_order_release);
      }
      lock.lock();
    }
    if (stopping) break;
  }
  sqlite3_finalize(checkpointUpsert);
  sqlite3_close_v2(db);
}

}  // namespace engine
