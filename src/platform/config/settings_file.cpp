/*
 * Puts a text on disk as a whole file. Both public functions make the folders, fill a mkstemp file
 * beside the target and sync it; they differ in the last step, where one links the file to the
 * target name and the other renames it over the target. The temporary file sits in the target's
 * own folder because neither link nor rename works across file systems.
 */
#include "platform/config/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {
namespace {

// Loops because write may take only part of the text: if 600 of 1000 bytes go out, the next round
// sends the other 400.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // Synced before the caller gives the file its final name, so a crash does not leave that name on
  // data that never reached the disk.
  return ::fsync(fd) == 0;
}

}  // namespace

CreateResult createSettingsFile(const std::filesystem::path& file, std::string_view text, std::string& error) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as something there.
  if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found)
    return CreateResult::AlreadyThere;
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.message();
    return CreateResult::Failed;
  }
  // Written beside the target and linked into place: link() refuses an existing name atomically,
  // so a file that appears meanwhile is not replaced and a reader never sees half a file.
  std::string temp = (folder / ".config.toml.XXXXXX").string();
  // mkstemp writes the chosen name over the X's in place, so temp is the real path from here on.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return CreateResult::Failed;
  }
  // mkstemp's owner-only mode stays: the file may come to hold the location service's key.
  const bool written = writeAll(fd, text);
  // Kept before close, which may overwrite errno.
  const int writeErrno = errno;
  ::close(fd);
  CreateResult result = CreateResult::Created;
  if (!written) {
    error = std::strerror(writeErrno);
    result = CreateResult::Failed;
  } else if (::link(temp.c_str(), file.c_str()) != 0) {
    // The name was taken after the check at the top.
    if (errno == EEXIST) {
      result = CreateResult::AlreadyThere;
    } else {
      error = std::strerror(errno);
      result = CreateResult::Failed;
    }
  }
  ::unlink(temp.c_str());
  return result;
}

bool replaceSettingsFile(const std::filesystem::path& file, std::string_view text, std::string& error) {
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  std::string temp = (folder / ".config.toml.XXXXXX").string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = writeAll(fd, text);
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    error = std::strerror(writeErrno);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
