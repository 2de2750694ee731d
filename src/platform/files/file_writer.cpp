/*
 * Hands file writes to one background thread and holds the file helpers around it. Callers add
 * jobs under the mutex; loop() takes them from the front and writes them with the mutex released,
 * so queueing does not wait for the disk. One condition variable carries both news of work and
 * news of completion.
 */
#include "platform/files/file_writer.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/worker.h"

namespace engine::files {

namespace fs = std::filesystem;

// Where there is no second thread (the browser build), each write is done when it is asked for.
BackgroundFileWriter::BackgroundFileWriter() {
  jobs_.reserve(8);
  if (kThreadsAvailable) thread_ = std::thread([this] { loop(); });
}

// loop() returns only once the list is empty, even with stop_ set, so the join waits for the
// writes still queued.
BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundFileWriter::write(fs::path file, std::vector<std::uint8_t> bytes) {
  if (!kThreadsAvailable) {
    std::string error;
    if (!writeAtomically(file, bytes, error)) log::error("cannot write {}: {}", file.string(), error);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // A newer version of a file still waiting replaces it: only the last one matters.
    for (Job& j : jobs_)
      if (!j.make && j.files->size() == 1 && j.files->front() == file) {
        j.bytes = std::move(bytes);
        return;
      }
    jobs_.push_back({std::make_shared<const std::vector<fs::path>>(1, std::move(file)), std::move(bytes), {}});
  }
  changed_.notify_all();
}

void BackgroundFileWriter::writeMade(std::vector<fs::path> files,
                                     std::function<std::vector<std::uint8_t>()> make) {
  if (files.empty() || !make) return;
  writeMade(std::make_shared<const std::vector<fs::path>>(std::move(files)), std::move(make));
}

void BackgroundFileWriter::writeMade(FileList files, std::function<std::vector<std::uint8_t>()> make) {
  if (!files || files->empty() || !make) return;
  enqueue({std::move(files), {}, std::move(make)});
}

void BackgroundFileWriter::enqueue(Job job) {
  if (!kThreadsAvailable) {
    run(job);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void BackgroundFileWriter::run(Job& job) {
  // Runs on the writer thread without the mutex, so what make captures must stay valid until then.
  // It is called once and its bytes go to every file of the job.
  if (job.make) job.bytes = job.make();
  std::string error;
  for (const fs::path& file : *job.files)
    if (!writeAtomically(file, job.bytes, error)) log::error("cannot write {}: {}", file.string(), error);
}

void BackgroundFileWriter::flush() {
  std::unique_lock lock(mutex_);
  // busy_ covers the job loop() has taken off the list but not finished; the empty list alone
  // would end the wait mid-write.
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void BackgroundFileWriter::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping with nothing left
    Job job = std::move(jobs_.front());
    jobs_.erase(jobs_.begin());
    busy_ = true;
    lock.unlock();
    run(job);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

bool exists(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

bool writeAtomically(const fs::path& file, const std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  // A failure here is not checked: it shows up as the fopen below failing.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Kept beside the target so the rename stays within one file system and replaces the old file in
  // one step.
  const fs::path temp = fs::path(file).concat(".tmp");
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot create " + temp.string();
    return false;
  }
  // fflush hands the buffered bytes to the system and fsync pushes them to storage, both before
  // the rename gives them the real name.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                       ::fsync(::fileno(f)) == 0;
  // Evaluated apart from the writing, so the handle is closed after a failed write too.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    error = "writing " + temp.string() + " failed (disk full?)";
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, file, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& file, std::size_t maxBytes, std::string& error) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) {
    error = "cannot read " + file.string() + ": " + ec.message();
    return std::nullopt;
  }
  // Checked before the buffer is allocated; a file of exactly maxBytes passes.
  if (size > maxBytes) {
    error = file.string() + " is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
            " allowed";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // An empty file yields an empty vector, while one that shrank since its size was taken fails
  // here.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return bytes;
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "kestrune-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real path. On failure path_ stays
  // empty and the destructor removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
  else log::error("cannot make a temporary folder under {}", fs::temp_directory_path().string());
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace engine::files
