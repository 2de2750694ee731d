#include "platform/store/key_value_store.h"

#include <sqlite3.h>

#include <unistd.h>  // link and unlink: a move that never replaces an earlier copy

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/worker.h"
#include "platform/store/pending_journal.h"

namespace engine {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
// How far the journal is applied, and the store's id that its records are checksummed with (so a
// journal left beside a replaced file is never replayed into it). Earlier builds ignore the table.
constexpr const char* kAppliedSchema =
    "CREATE TABLE IF NOT EXISTS kv_applied (id INTEGER PRIMARY KEY CHECK (id = 1), store INTEGER NOT NULL, "
    "position INTEGER NOT NULL)";
constexpr const char* kAppliedRow = "INSERT OR IGNORE INTO kv_applied (id, store, position) VALUES (1, random(), 0)";
constexpr const char* kMarkApplied = "UPDATE kv_applied SET position = ?1 WHERE id = 1";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
// The journal beside the file (not "-journal": that is SQLite's own rollback journal).
constexpr const char* kJournalSuffix = "-pending";
// The writer looks for new records this often while they come, and after this many looks that
// found none, at the slower pace. Nothing wakes it: a write that did would pay a system call,
// and a woken thread can take the waker's processor for as long as its commit takes.
constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr int kPollsBeforeIdle = 25;
constexpr auto kIdlePollInterval = std::chrono::milliseconds(200);
// After a commit that failed for another reason than a lock, the writer tries again this much later.
constexpr auto kRetryAfterFailure = std::chrono::milliseconds(100);
// Checkpoint after this many commits (a few pages each, so the log stays near a MB), or at the
// latest every interval while commits arrive, and whenever the writer goes idle.
constexpr int kCommitsPerCheckpoint = 100;
constexpr auto kCheckpointInterval = std::chrono::milliseconds(1000);
// How long opening waits on a lock for its own reads and writes, and the commit at close.
constexpr int kBusyWaitMs = 50;
constexpr int kCloseWaitMs = 2000;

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

bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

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
               file.string(), store->main_.db ? sqlite3_errmsg(store->main_.db) : "no connection");
    store->runUnsaved(Saving::OffUnusable);
  }
  // The browser build has one thread and no write-ahead log (its folder is copied to the browser's
  // database after each write batch): there every write is committed at once and nothing is
  // checkpointed. Everything is opened here rather than on the thread, so no file of the store
  // appears after open() returns.
  const bool background = store->saving_ == Saving::On && kThreadsAvailable;
  if (background) store->openJournal(options.journalBytes);
  store->loadValues();
  if (background && store->openWriterConnection())
    store->writerThread_ = std::thread([s = store.get()] { s->writerLoop(); });
  // The main thread's own commits never wait on a lock: a write that meets one is held in memory.
  if (store->main_.db) sqlite3_busy_timeout(store->main_.db, 0);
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
  // The log, index and journal of the damaged file belong with it: a fresh store must not replay them.
  for (const char* suffix : {"-wal", "-shm", kJournalSuffix}) {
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
  sqlite3*& db = main_.db;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    closeConnection();
    return;
  }
  sqlite3* source = nullptr;
  if (reason == Saving::OffBusy &&
      sqlite3_open_v2(file_.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(source, 100);
    if (sqlite3_backup* copy = sqlite3_backup_init(db, "main", source, "main")) {
      sqlite3_backup_step(copy, -1);
      sqlite3_backup_finish(copy);
    }
  }
  sqlite3_close_v2(source);
  // Reads find the table even in a copy that is not the store's, or in no copy.
  if (execQuiet(db, kSchema) != SQLITE_OK) {
    closeConnection();
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !exec(db, kSchema))
      closeConnection();
  }
}

KeyValueStore::~KeyValueStore() {
  if (writerThread_.joinable()) {
    {
      std::lock_guard lock(wakeMutex_);
      stop_ = true;
    }
    wake_.notify_all();
    writerThread_.join();  // it commits what it can first
  }
  // What the writer could not commit (the file stayed locked), then the writes held in memory,
  // which are newer: the game is closing, so this may wait for the lock.
  const std::uint64_t journalled = journal_ ? head_ - applied_.load() : 0;
  if (saving_ == Saving::On && main_.db && (journalled > 0 || !heldBack_.empty())) {
    sqlite3_busy_timeout(main_.db, kCloseWaitMs);
    std::lock_guard lock(commitMutex_);
    if (const int rc = commitPending(main_, head_, heldBack_); rc != SQLITE_OK)
      log::error("store: writes could not be saved at close ({}): {} bytes of them stay in the journal for the "
                 "next start, {} held in memory are lost",
                 sqlite3_errstr(rc), journalled, heldBack_.size());
  }
  closeConnection();
  journal_.reset();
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
  sqlite3*& db = main_.db;
  if (const int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      rc != SQLITE_OK)
    return resultOf(rc);
  sqlite3_busy_timeout(db, kBusyWaitMs);
  // quick_check reads every page: a damaged file is caught now, not at the first read of a run.
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  // A readable file that finds problems in itself is corrupt as surely as one SQLite refuses.
  const bool problems =
      rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) != "ok";
  sqlite3_finalize(check);
  if (problems) return OpenResult::Corrupt;
  if (rc != SQLITE_ROW) return resultOf(rc);
  // NORMAL in WAL mode: a commit survives a killed process (only power loss can lose the last ones).
  // No journal_size_limit: a commit after a log restart would trim the file (milliseconds for a
  // long log); the log is kept short instead (writerLoop).
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                          // The write lock is taken here, so a file another program is writing counts as busy
                          // now rather than failing the first save of a run.
                          "BEGIN IMMEDIATE", kSchema, kAppliedSchema, kAppliedRow, "COMMIT"})
    if (const int step = execQuiet(db, sql); step != SQLITE_OK) return resultOf(step);
  // The main connection never checkpoints; the writer thread does.
  sqlite3_wal_autocheckpoint(db, 0);
  return main_.prepare(true) ? OpenResult::Ok : OpenResult::Failed;
}

bool KeyValueStore::Connection::prepare(bool journal) {
  if (sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) return false;
  return !journal || sqlite3_prepare_v3(db, kMarkApplied, -1, SQLITE_PREPARE_PERSISTENT, &markApplied, nullptr) ==
                         SQLITE_OK;
}

void KeyValueStore::Connection::close() {
  sqlite3_finalize(upsert);
  sqlite3_finalize(markApplied);
  upsert = markApplied = nullptr;
  if (db) sqlite3_close_v2(db);
  db = nullptr;
}

void KeyValueStore::closeConnection() { main_.close(); }

void KeyValueStore::openJournal(std::size_t bytes) {
  sqlite3_stmt* st = nullptr;
  std::int64_t storeId = 0;
  std::uint64_t position = 0;
  bool found = false;
  if (sqlite3_prepare_v2(main_.db, "SELECT store, position FROM kv_applied WHERE id = 1", -1, &st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    storeId = sqlite3_column_int64(st, 0);
    position = static_cast<std::uint64_t>(sqlite3_column_int64(st, 1));
    found = true;
  }
  sqlite3_finalize(st);
  if (!found) {
    log::warn("store: '{}' does not say how far its journal was applied; writes are committed on the main thread",
              file_.string());
    return;
  }
  journal_ = PendingJournal::open(file_.string() + kJournalSuffix, storeId, bytes);
  if (!journal_) return;
  // The records a killed session left: they follow on from the applied position, one after the
  // other, up to the first that is not whole.
  std::uint64_t end = position;
  long left = 0;
  PendingJournal::Read record;
  while (journal_->read(end, record) && record.end - position <= journal_->capacity()) {
    end = record.end;
    ++left;
  }
  head_ = end;
  published_.store(end);
  applied_.store(position);
  if (left == 0) return;
  std::lock_guard lock(commitMutex_);
  if (const int rc = commitPending(main_, end, {}); rc == SQLITE_OK)
    log::info("store: {} write(s) that a stopped session had not saved yet are saved now", left);
  else
    log::warn("store: {} write(s) that a stopped session had not saved yet cannot be saved now ({}); they are "
              "kept and saved later",
              left, sqlite3_errstr(rc));
}

void KeyValueStore::loadValues() {
  values_.clear();
  for (Entry& e : readFile()) values_.emplace(std::move(e.key), std::move(e.value));
  // Records the file could not take yet are this session's starting point too.
  if (journal_ && applied_.load() != head_) {
    std::lock_guard lock(commitMutex_);
    gather(applied_.load(), head_);
    for (const auto& [key, g] : gathered_)
      if (g.batch == batch_) values_.insert_or_assign(key, valueOf(g.type, g.value));
  }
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
  // An unsaved store keeps its values in memory only.
  if (saving_ != Saving::On || !main_.db) return;
  const auto started = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  if (journal_ && writerThread_.joinable()) {
    if (!heldBack_.empty()) journalHeld();
    if (heldBack_.empty() && journal(key, type, value)) {
      const double took = seconds();
      longestWrite_ = std::max(longestWrite_, took);
      longestWriteCpu_ = std::max(longestWriteCpu_, took);
      return;
    }
  }
  const double cpuStarted = threadSeconds();
  commitNow(key, type, value);
  longestWriteCpu_ = std::max(longestWriteCpu_, threadSeconds() - cpuStarted);
  longestWrite_ = std::max(longestWrite_, seconds());
}

bool KeyValueStore::journal(std::string_view key, Type type, const Value& value) {
  char scalar[4];
  std::string_view bytes;
  switch (type) {
    case Type::Int: std::memcpy(scalar, &std::get<std::int32_t>(value), 4); bytes = {scalar, 4}; break;
    case Type::Float: std::memcpy(scalar, &std::get<float>(value), 4); bytes = {scalar, 4}; break;
    case Type::String: bytes = std::get<std::string>(value); break;
  }
  const std::uint64_t size = PendingJournal::sizeOf(key.size(), bytes.size());
  // Room ends where the oldest record not yet committed starts.
  if (head_ + size - applied_.load(std::memory_order_acquire) > journal_->capacity()) return false;
  journal_->write(head_, {static_cast<std::uint8_t>(type), key, bytes});
  head_ += size;
  published_.store(head_, std::memory_order_release);
  return true;
}

void KeyValueStore::journalHeld() {
  std::size_t moved = 0;
  while (moved < heldBack_.size() && journal(heldBack_[moved].key, heldBack_[moved].type, heldBack_[moved].value))
    ++moved;
  heldBack_.erase(heldBack_.begin(), heldBack_.begin() + static_cast<std::ptrdiff_t>(moved));
}

void KeyValueStore::commitNow(std::string_view key, Type type, const Value& value) {
  ++callerCommits_;
  if (journal_ && writerThread_.joinable() && !reportedFull_) {
    log::warn("store: the journal had no room for a write (the writer is behind, or the write is larger than the "
              "journal); such writes are committed by the game itself");
    reportedFull_ = true;
  }
  holdBack(key, type, value);
  int rc = SQLITE_OK;
  {
    // The writer holds this only while it commits, never while it checkpoints.
    std::unique_lock lock(commitMutex_, std::defer_lock);
    if (journal_) lock.lock();
    rc = commitPending(main_, head_, heldBack_);
  }
  if (rc == SQLITE_OK) {
    heldBack_.clear();
    broken_ = reportedHeld_ = false;
  } else if (isBusy(rc)) {
    if (!reportedHeld_)
      log::warn("store: '{}' is locked by another program; {} write(s) wait in memory until it is released",
                file_.string(), heldBack_.size());
    reportedHeld_ = true;
  } else {
    if (!broken_) log::error("store: writing '{}' failed: {}", key, sqlite3_errstr(rc));
    broken_ = true;
  }
}

void KeyValueStore::holdBack(std::string_view key, Type type, const Value& value) {
  for (HeldBack& h : heldBack_)
    if (h.key == key) {
      h.type = type;
      h.value = value;
      return;
    }
  heldBack_.push_back({std::string(key), type, value});
}

std::uint64_t KeyValueStore::gather(std::uint64_t from, std::uint64_t end) {
  ++batch_;
  if (!read_) read_ = std::make_unique<PendingJournal::Read>();
  PendingJournal::Read& record = *read_;
  std::uint64_t at = from;
  while (at < end && journal_->read(at, record) && record.end <= end) {
    at = record.end;
    if (record.type < static_cast<int>(Type::Int) || record.type > static_cast<int>(Type::String)) continue;
    const auto type = static_cast<Type>(record.type);
    if (auto it = gathered_.find(std::string_view(record.key)); it != gathered_.end()) {
      it->second.type = type;
      it->second.value.assign(record.value);
      it->second.batch = batch_;
    } else {
      gathered_.emplace(record.key, Gathered{type, record.value, batch_});
    }
  }
  return at;
}

int KeyValueStore::commitPending(Connection& c, std::uint64_t end, const std::vector<HeldBack>& extra) {
  const std::uint64_t from = applied_.load(std::memory_order_acquire);
  const bool journalled = journal_ && c.markApplied && from != end;
  if (journalled) {
    if (const std::uint64_t whole = gather(from, end); whole != end && !reportedDamage_) {
      // Only this process writes the ring, and only whole records are published.
      log::error("store: the journal '{}{}' was changed behind the game's back; the writes in it from position {} "
                 "on are lost",
                 file_.string(), kJournalSuffix, whole);
      reportedDamage_ = true;
    }
  } else if (extra.empty()) {
    return SQLITE_OK;
  } else if (extra.size() == 1) {
    // One write and nothing else: its own statement is its transaction.
    const int rc = upsert(c.upsert, extra[0].key, extra[0].type, extra[0].value);
    if (rc != SQLITE_DONE) return rc;
    noteCommit();
    return SQLITE_OK;
  }
  if (const int rc = execQuiet(c.db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return rc;
  int rc = SQLITE_DONE;
  for (auto it = gathered_.begin(); journalled && it != gathered_.end() && rc == SQLITE_DONE; ++it)
    if (it->second.batch == batch_) rc = upsertBytes(c.upsert, it->first, it->second.type, it->second.value);
  for (auto it = extra.begin(); it != extra.end() && rc == SQLITE_DONE; ++it)
    rc = upsert(c.upsert, it->key, it->type, it->value);
  if (rc == SQLITE_DONE && journalled) {
    sqlite3_reset(c.markApplied);
    sqlite3_bind_int64(c.markApplied, 1, static_cast<sqlite3_int64>(end));
    rc = sqlite3_step(c.markApplied);
    sqlite3_reset(c.markApplied);
  }
  if (rc == SQLITE_DONE) rc = execQuiet(c.db, "COMMIT");
  if (rc != SQLITE_OK) {
    execQuiet(c.db, "ROLLBACK");
    return rc;
  }
  // Only now may the main thread write over these records.
  if (journalled) applied_.store(end, std::memory_order_release);
  noteCommit();
  return SQLITE_OK;
}

void KeyValueStore::noteCommit() { commitsSinceCheckpoint_.fetch_add(1, std::memory_order_relaxed); }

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

KeyValueStore::Value KeyValueStore::valueOf(Type type, std::string_view bytes) {
  switch (type) {
    case Type::Int: {
      std::int32_t v = 0;
      std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
      return v;
    }
    case Type::Float: {
      float v = 0.0f;
      std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
      return v;
    }
    case Type::String: break;
  }
  return std::string(bytes);
}

int KeyValueStore::upsertBytes(sqlite3_stmt* statement, std::string_view key, Type type, std::string_view bytes) {
  if (type != Type::String) return upsert(statement, key, type, valueOf(type, bytes));
  sqlite3_reset(statement);
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(statement, 2, static_cast<int>(type));
  sqlite3_bind_text(statement, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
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
  if (!main_.db) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(main_.db, "SELECT key, type, value FROM kv ORDER BY key", -1, &st, nullptr) != SQLITE_OK)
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

bool KeyValueStore::openWriterConnection() {
  sqlite3*& db = writer_.db;
  if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    log::warn("store: the writer's connection failed to open; writes are committed on the main thread and the "
              "write-ahead log grows until exit");
    writer_.close();
    return false;
  }
  sqlite3_wal_autocheckpoint(db, 0);
  // A lock met is tried again at the next look, with the records safe in the journal meanwhile.
  sqlite3_busy_timeout(db, 0);
  // Until a connection has read the file it does not know the file is in WAL mode, and its
  // checkpoints silently do nothing. NORMAL: its commits are as safe as the main connection's.
  if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL") ||
      !writer_.prepare(journal_ != nullptr)) {
    log::warn("store: the writer's connection cannot use the store; writes are committed on the main thread");
    writer_.close();
    return false;
  }
  return true;
}

void KeyValueStore::checkpoint() {
  commitsSinceCheckpoint_.store(0, std::memory_order_relaxed);
  // PASSIVE never waits for a lock. Nothing else writes meanwhile (the main thread commits only
  // when the journal is full), so it copies the whole log and the next commit starts it over.
  sqlite3_wal_checkpoint_v2(writer_.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void KeyValueStore::writerLoop() {
  auto lastCheckpoint = Clock::now();
  int quietLooks = 0;
  bool reportedFailure = false;
  for (;;) {
    bool stopping = false;
    {
      std::lock_guard lock(wakeMutex_);
      stopping = stop_;
    }
    int rc = SQLITE_OK;
    bool committed = false;
    if (journal_ && published_.load(std::memory_order_acquire) != applied_.load(std::memory_order_acquire)) {
      std::lock_guard lock(commitMutex_);
      rc = commitPending(writer_, published_.load(std::memory_order_acquire), {});
      committed = rc == SQLITE_OK;
    }
    if (committed) {
      quietLooks = 0;
      reportedFailure = false;
    } else if (rc == SQLITE_OK) {
      quietLooks = std::min(quietLooks + 1, kPollsBeforeIdle);
    } else if (!isBusy(rc) && !reportedFailure) {
      log::error("store: committing the journal failed ({}); its writes stay in it and are tried again",
                 sqlite3_errmsg(writer_.db));
      reportedFailure = true;
    }
    const int commits = commitsSinceCheckpoint_.load(std::memory_order_relaxed);
    if (commits >= kCommitsPerCheckpoint ||
        (commits > 0 && (stopping || Clock::now() - lastCheckpoint >= kCheckpointInterval))) {
      checkpoint();
      lastCheckpoint = Clock::now();
    }
    if (stopping) break;

    std::unique_lock lock(wakeMutex_);
    if (!journal_) {
      // Only the main thread's commits to checkpoint.
      wake_.wait_for(lock, kCheckpointInterval, [this] { return stop_; });
      continue;
    }
    // Far behind: straight on to the next batch.
    if (committed && published_.load(std::memory_order_acquire) - applied_.load(std::memory_order_acquire) >
                         journal_->capacity() / 4)
      continue;
    if (quietLooks < kPollsBeforeIdle) {
      wake_.wait_for(lock, rc == SQLITE_OK || isBusy(rc) ? kPollInterval : kRetryAfterFailure,
                     [this] { return stop_; });
      continue;
    }
    // Gone quiet: the log is checkpointed once, then looked after at the slower pace.
    if (commitsSinceCheckpoint_.load(std::memory_order_relaxed) > 0) {
      lock.unlock();
      checkpoint();
      lastCheckpoint = Clock::now();
      lock.lock();
    }
    wake_.wait_for(lock, kIdlePollInterval, [this] { return stop_; });
  }
  writer_.close();
}

}  // namespace engine
