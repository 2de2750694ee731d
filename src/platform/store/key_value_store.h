#pragma once
// The device's key-value store: 32-bit integers, floats and strings on SQLite in WAL mode.
// Every write is committed at once (safe from a killed process); checkpoints run on a
// background thread so the main thread never stalls on one. The log is kept to a few MB even
// under a writer that never pauses: the background thread then takes the write lock for a short
// catch-up, and a write meeting it waits in memory for the next write instead of on the lock.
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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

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
  };

  // Opens (or creates) the store file. A locked file is retried for up to `busyWait`, then the
  // store runs unsaved; only a file SQLite finds corrupt or not a database is moved aside (under
  // a name no earlier copy holds) and replaced by a fresh store.
  static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file, OpenOptions options);
  static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file) { return open(file, {}); }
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
  // longest any of them kept its caller, in seconds of wall clock and of the caller's processor time.
  [[nodiscard]] long writeCount() const { return writes_; }
  [[nodiscard]] double longestWriteSeconds() const { return longestWrite_; }
  [[nodiscard]] double longestWriteProcessorSeconds() const { return longestWriteCpu_; }
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }
  [[nodiscard]] Saving saving() const { return saving_; }

 private:
  enum class Type : int { Int = 1, Float = 2, String = 3 };
  enum class OpenResult { Ok, Busy, Corrupt, Failed };
  explicit KeyValueStore(std::filesystem::path file);
  // What the store does about an SQLite result met while opening.
  static OpenResult resultOf(int rc);
  OpenResult openConnection();
  OpenResult openWithRetry(std::chrono::milliseconds busyWait);
  bool moveAside(MoveFile moveFile);
  void runUnsaved(Saving reason);
  void closeConnection();
  bool prepare();
  // Reads every saved value into the copy the reads are served from.
  void loadValues();
  // What the file holds (with the writes still held back), in key order.
  std::vector<Entry> readFile();
  // The value `key` holds in memory if it is of `type`, else null.
  [[nodiscard]] const Value* find(std::string_view key, Type type) const;
  void remember(std::string_view key, const Value& value);
  void write(std::string_view key, Type type, const Value& value);
  void commit(std::string_view key, Type type, const Value& value);
  // One upsert through `statement`; the SQLite result.
  static int upsert(sqlite3_stmt* statement, std::string_view key, Type type, const Value& value);
  // Writes held back keep only each key's newest value; under heldMutex_.
  void holdBack(std::string_view key, Type type, const Value& value);
  // Commits the held writes in one transaction on `db`; under heldMutex_.
  bool commitHeld(sqlite3* db, sqlite3_stmt* statement);
  void noteCommit();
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
  sqlite3* openCheckpointConnection();
  void checkpointLoop(sqlite3* db);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  // Every value as last written (main thread only).
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
  long writes_ = 0;
  double longestWrite_ = 0.0;
  double longestWriteCpu_ = 0.0;
  bool broken_ = false;  // a failed write is logged once, not every frame
  // Writes that met the background thread's catch-up; committed with the next write, or at close.
  std::vector<HeldBack> heldBack_;
  std::mutex heldMutex_;
  std::atomic<bool> holding_{false};  // heldBack_ is not empty: read without taking the mutex
  Saving saving_ = Saving::On;

  // Background checkpoints over a second connection.
  std::thread checkpointer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<int> commitsSinceCheckpoint_{0};
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> lastCommit_{0};
  // While the background thread catches up under the lock, writes are held without asking
  // SQLite: even starting to read can sleep inside SQLite until the catch-up's syncs are done.
  std::atomic<bool> catchingUp_{false};
};

}  // namespace engine
