#include "platform/store/key_value_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
// Checkpoint after this many commits, or at the latest every interval while writes arrive.
constexpr int kCommitsPerCheckpoint = 1000;
constexpr auto kCheckpointInterval = std::chrono::milliseconds(1000);
// Quiet time after the last commit before a checkpoint starts, and the longest wait for it.
constexpr auto kQuietBeforeCheckpoint = std::chrono::milliseconds(4);
constexpr auto kLongestCheckpointWait = std::chrono::seconds(10);

std::string timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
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

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::unique_ptr<KeyValueStore> store(new KeyValueStore(file));
  if (!store->openConnection()) {
    store->closeConnection();
    const auto aside = file.string() + ".corrupt-" + timestamp();
    log::error("store: '{}' cannot be opened or is corrupt; moved aside to '{}' and starting fresh",
               file.string(), aside);
    std::filesystem::rename(file, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::path side = file.string() + suffix;
      if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, aside + suffix, ec);
    }
    if (!store->openConnection()) {
      log::error("store: a fresh store at '{}' cannot be created either; progress will not be saved",
                 file.string());
      store->closeConnection();
      store->broken_ = true;
    }
  }
  // Opened here rather than on the thread, so no file of the store appears after open() returns.
  if (store->db_)
    if (sqlite3* checkpointDb = store->openCheckpointConnection())
      store->checkpointer_ = std::thread([s = store.get(), checkpointDb] { s->checkpointLoop(checkpointDb); });
  return store;
}

KeyValueStore::~KeyValueStore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  closeConnection();
}

bool KeyValueStore::openConnection() {
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return false;
  sqlite3_busy_timeout(db_, 50);
  // quick_check reads every page: a damaged file is caught now, not at the first read of a run.
  sqlite3_stmt* check = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW &&
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!ok) return false;
  // NORMAL in WAL mode: a commit survives a killed process (only power loss can lose the last ones).
  if (!exec(db_, "PRAGMA journal_mode=WAL") || !exec(db_, "PRAGMA synchronous=NORMAL") ||
      // Once a checkpoint has caught up the log restarts; this trims the file back to a few MB.
      !exec(db_, "PRAGMA journal_size_limit=4194304") || !exec(db_, kSchema))
    return false;
  // The main connection never checkpoints; the background thread does.
  sqlite3_wal_autocheckpoint(db_, 0);
  return prepare();
}

bool KeyValueStore::prepare() {
  return sqlite3_prepare_v3(db_, "SELECT type, value FROM kv WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                            &select_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_,
                            "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK;
}

void KeyValueStore::closeConnection() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  select_ = upsert_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool KeyValueStore::lookup(std::string_view key, Type type) {
  if (!select_) return false;
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_int(select_, 0) == static_cast<int>(type);
}

std::int32_t KeyValueStore::getInt(std::string_view key, std::int32_t fallback) {
  const std::int32_t v = lookup(key, Type::Int) ? static_cast<std::int32_t>(sqlite3_column_int(select_, 1)) : fallback;
  if (select_) sqlite3_reset(select_);
  return v;
}

float KeyValueStore::getFloat(std::string_view key, float fallback) {
  const float v = lookup(key, Type::Float) ? static_cast<float>(sqlite3_column_double(select_, 1)) : fallback;
  if (select_) sqlite3_reset(select_);
  return v;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view fallback) {
  std::string v;
  if (lookup(key, Type::String)) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
    v.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select_, 1)));
  } else {
    v.assign(fallback);
  }
  if (select_) sqlite3_reset(select_);
  return v;
}

void KeyValueStore::setInt(std::string_view key, std::int32_t value) { write(key, Type::Int, value); }
void KeyValueStore::setFloat(std::string_view key, float value) { write(key, Type::Float, value); }
void KeyValueStore::setString(std::string_view key, std::string_view value) {
  write(key, Type::String, std::string(value));
}

void KeyValueStore::write(std::string_view key, Type type, const Value& value) {
  if (!upsert_) return;
  sqlite3_reset(upsert_);
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(upsert_, 2, static_cast<int>(type));
  switch (type) {
    case Type::Int: sqlite3_bind_int(upsert_, 3, std::get<std::int32_t>(value)); break;
    case Type::Float: sqlite3_bind_double(upsert_, 3, static_cast<double>(std::get<float>(value))); break;
    case Type::String: {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  if (rc != SQLITE_DONE) {
    if (!broken_) log::error("store: writing '{}' failed: {}", key, sqlite3_errmsg(db_));
    broken_ = true;
    return;
  }
  broken_ = false;
  lastCommit_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  if (commitsSinceCheckpoint_.fetch_add(1, std::memory_order_relaxed) + 1 >= kCommitsPerCheckpoint)
    wake_.notify_one();
}

std::vector<KeyValueStore::Entry> KeyValueStore::all() {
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
  // Until a connection has read the file it does not know the file is in WAL mode, and its
  // checkpoints silently do nothing.
  if (!exec(db, "PRAGMA journal_mode=WAL"))
    log::warn("store: checkpoint connection cannot read the store; the write-ahead log will grow until exit");
  return db;
}

void KeyValueStore::checkpointLoop(sqlite3* db) {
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
      while (!stopping && Clock::now() - waitedSince < kLongestCheckpointWait &&
             Clock::now().time_since_epoch().count() - lastCommit_.load(std::memory_order_relaxed) <
                 std::chrono::duration_cast<Clock::duration>(kQuietBeforeCheckpoint).count())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // PASSIVE never waits for or blocks the writer's locks.
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    if (stopping) break;
  }
  sqlite3_close_v2(db);
}

}  // namespace engine
