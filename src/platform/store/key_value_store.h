#pragma once
// The device's key-value store: 32-bit integers, floats and strings on SQLite in WAL mode.
// A write costs its caller no SQLite work and no system call: it goes to a journal mapped into
// memory beside the file (safe from a killed process from the moment the write returns), and a
// writer thread, looking every few milliseconds (nothing wakes it), commits what has gathered
// there in one transaction that also records how far the journal has been applied; opening
// replays what a killed process left unapplied, so every write returned survives exactly once.
// When the journal is full (the writer far behind) or a write does not fit it, the caller
// commits itself. The same thread checkpoints the log between its commits, so the log stays
// short and no checkpoint ever holds up a write.
// Reads come from a copy in memory, read in whole at opening and kept by every write: this
// process is the file's only writer (a file held by another program is played unsaved), so a
// read never waits on SQLite, its file locks or the background thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PendingJournal;
struct PendingJournalRead;

class KeyValueStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };

  // Whether writes reach the file. A store that is not saving keeps this session's values in
  // memory, so the game plays on normally and the file stays exactly as it was.
  enum class Saving {
    On,
    OffBusy,      // another program held the file locked for the whole wait at start-up
    OffUnusable,  // the file (or a fresh one in its place) cannot be opened
  };
  // Moves `from` to `to` unless `to` exists; false when nothing moved.
  using MoveFile = bool (*)(const std::filesystem::path& from, const std::filesystem::path& to);
  struct OpenOptions {
    // How long a file locked by another program is retried before the store runs unsaved.
    std::chrono::milliseconds busyWait{3000};
    MoveFile moveFile = nullptr;  // null: the file system's own (tests pass one that fails)
    // The journal's room for writes not yet committed (about 56 bytes a float write).
    std::size_t journalBytes = std::size_t{1} << 20;
  };

  // Opens (or creates) the store file. A locked file is retried for up to `busyWait`, then the
  // store runs unsaved; only a file SQLite finds corrupt or not a database is moved aside (under
  // a name no earlier copy holds, with its log and journal) and replaced by a fresh store.
  static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file, OpenOptions options);
  static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file) { return open(file, {}); }
  // Commits whatever is still pending before it returns.
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Reads return `fallback` when the key is missing or holds another type.
  [[nodiscard]] std::int32_t getInt(std::string_view key, std::int32_t fallback = 0);
  [[nodiscard]] float getFloat(std::string_view key, float fallback = 0.0f);
  [[nodiscard]] std::string getString(std::string_view key, std::string_view fallback = {});
  void setInt(std::string_view key, std::int32_t value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);

  [[nodiscard]] std::vector<Entry> all();
  // Writes asked for since opening (benchmarks tell frames that wrote from the rest), and the
  // longest any of them kept its caller, in seconds of wall clock and of the caller's processor
  // time. Reading the processor clock is a system call, so a write that only went to the journal
  // (it never waits) counts its wall-clock time for both.
  [[nodiscard]] long writeCount() const { return writes_; }
  [[nodiscard]] double longestWriteSeconds() const { return longestWrite_; }
  [[nodiscard]] double longestWriteProcessorSeconds() const { return longestWriteCpu_; }
  // Writes whose caller committed them itself (the journal was full, or there is none).
  [[nodiscard]] long callerCommits() const { return callerCommits_; }
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }
  [[nodiscard]] Saving saving() const { return saving_; }

 private:
  enum class Type : int { Int = 1, Float = 2, String = 3 };
  enum class OpenResult { Ok, Busy, Corrupt, Failed };
  // A connection with the statements a commit needs.
  struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* markApplied = nullptr;  // null where there is no journal
    bool prepare(bool journal);
    void close();
  };
  struct HeldBack {
    std::string key;
    Type type;
    Value value;
  };
  // Lookups by string_view without making a string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  struct Gathered {
    Type type;
    std::string value;      // the journal's bytes for it
    std::uint64_t batch;    // the gathering it is part of: older ones are done with
  };

  explicit KeyValueStore(std::filesystem::path file);
  // What the store does about an SQLite result met while opening.
  static OpenResult resultOf(int rc);
  OpenResult openConnection();
  OpenResult openWithRetry(std::chrono::milliseconds busyWait);
  bool moveAside(MoveFile moveFile);
  void runUnsaved(Saving reason);
  void closeConnection();
  // Maps the journal and commits what an earlier session left in it.
  void openJournal(std::size_t bytes);
  // Reads every saved value, and what the journal holds beyond them, into the copy reads use.
  void loadValues();
  // What the file holds, in key order.
  std::vector<Entry> readFile();
  // The value `key` holds in memory if it is of `type`, else null.
  [[nodiscard]] const Value* find(std::string_view key, Type type) const;
  void remember(std::string_view key, const Value& value);
  void write(std::string_view key, Type type, const Value& value);
  // Puts the write in the journal; false when it has no room for it.
  bool journal(std::string_view key, Type type, const Value& value);
  // Moves writes held in memory into the journal while it has room, oldest first.
  void journalHeld();
  // Commits on the caller's thread: the journal's records, the held writes and this one.
  void commitNow(std::string_view key, Type type, const Value& value);
  // Writes held back keep only each key's newest value.
  void holdBack(std::string_view key, Type type, const Value& value);
  // Commits, in one transaction on `c`, the journal's records from the applied position up to
  // `end`, then `extra`, and moves the applied position to `end`; the SQLite result. Under commitMutex_.
  int commitPending(Connection& c, std::uint64_t end, const std::vector<HeldBack>& extra);
  // The journal's records in [from, end), each key's newest, into gathered_ under a new batch_;
  // the end of the last whole one. Under commitMutex_.
  std::uint64_t gather(std::uint64_t from, std::uint64_t end);
  void noteCommit();
  // One upsert through `statement`; the SQLite result.
  static int upsert(sqlite3_stmt* statement, std::string_view key, Type type, const Value& value);
  static int upsertBytes(sqlite3_stmt* statement, std::string_view key, Type type, std::string_view bytes);
  static Value valueOf(Type type, std::string_view bytes);
  bool openWriterConnection();
  void writerLoop();
  void checkpoint();

  std::filesystem::path file_;
  Connection main_;  // the main thread's: opening, reading, and the writes it commits itself
  // Every value as last written (main thread only).
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
  long writes_ = 0;
  long callerCommits_ = 0;
  double longestWrite_ = 0.0;
  double longestWriteCpu_ = 0.0;
  bool broken_ = false;         // a failed write is logged once, not every frame
  bool reportedFull_ = false;   // so is a full journal
  bool reportedHeld_ = false;   // and a write kept in memory
  // Writes neither in the journal nor in the file yet (the file stayed locked while the journal
  // was full): committed with the next write that can, or at close. Main thread only.
  std::vector<HeldBack> heldBack_;
  Saving saving_ = Saving::On;

  // The journal: the main thread writes records from head_ on and publishes them; whoever
  // commits them (the writer, or the main thread when the journal is full) moves applied_.
  std::unique_ptr<PendingJournal> journal_;
  std::uint64_t head_ = 0;
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> applied_{0};
  // One committer of the journal's records at a time; also guards gathered_.
  std::mutex commitMutex_;
  // Kept from batch to batch, like the read buffer, so that a batch of known keys allocates nothing.
  std::unordered_map<std::string, Gathered, KeyHash, std::equal_to<>> gathered_;
  std::uint64_t batch_ = 0;
  std::unique_ptr<PendingJournalRead> read_;
  bool reportedDamage_ = false;

  // The writer thread: commits the journal and checkpoints the log, on a connection of its own.
  Connection writer_;
  std::thread writerThread_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;  // only the store's closing wakes the writer early
  bool stop_ = false;             // under wakeMutex_
  std::atomic<int> commitsSinceCheckpoint_{0};
  using Clock = std::chrono::steady_clock;
};

}  // namespace engine
