#pragma once
// Whole files written off the main thread, each atomically (a temporary file beside it, flushed,
// then renamed over it), so a killed process leaves the old file or the new one, never half of
// either. Also bounded whole-file reads and throw-away folders.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine::files {

class BackgroundFileWriter {
 public:
  BackgroundFileWriter();
  // Finishes every write asked for, then stops.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Thread-safe; returns at once. A failure is logged.
  void write(std::filesystem::path file, std::vector<std::uint8_t> bytes);
  // As write(), but the bytes are made on the writer's thread (where there is none, at once), and
  // every file of `files` gets them, in that order: for contents whose encoding costs more than a
  // frame should pay.
  void writeMade(std::vector<std::filesystem::path> files, std::function<std::vector<std::uint8_t>()> make);
  // As writeMade(), for files named once and written again and again (a replay after every run):
  // asking allocates nothing when `make` fits inside std::function (a pointer's worth of capture).
  using FileList = std::shared_ptr<const std::vector<std::filesystem::path>>;
  void writeMade(FileList files, std::function<std::vector<std::uint8_t>()> make);
  // Blocks until every write asked for so far is done.
  void flush();

 private:
  void loop();
  struct Job {
    FileList files;  // every one gets the same bytes, in this order
    std::vector<std::uint8_t> bytes;
    std::function<std::vector<std::uint8_t>()> make;  // when set, makes the bytes first
  };
  void enqueue(Job job);
  static void run(Job& job);
  std::mutex mutex_;
  std::condition_variable changed_;
  // In order, oldest first; a list that keeps its room, so queueing a job allocates nothing.
  std::vector<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

[[nodiscard]] bool exists(const std::filesystem::path& file);
// Writes now, on the calling thread, atomically; false with `error` set on failure.
bool writeAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string& error);
// The whole file, refused (error set) when it cannot be read or is larger than `maxBytes`.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file, std::size_t maxBytes,
                                                                std::string& error);
// A new empty folder under the system's temporary folder; removed with its contents by the
// destructor.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::files
