/*
 * Keeps records in a memory-mapped ring file, so that adding one is a few memory copies. open()
 * takes the file lock, accepts or rebuilds the file header and maps the whole file; the object it
 * returns owns the descriptor and the mapping until it is destroyed. write() and read() address a
 * record by its stream position, which copyIn() and copyOut() reduce to a ring offset. Neither end
 * of the stream is stored here, so a caller has to start from a position it knows and follow
 * Read::end from record to record.
 */
#include "platform/store/pending_journal.h"

#include <fcntl.h>
#include <sys/file.h>  // flock: a second copy of the game must not write into the same ring
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
// CRC-32 from zlib.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr char kMagic[8] = {'K', 'S', 'T', 'J', 'R', 'N', 'L', '1'};
// A multiple of 8, as open() demands of every capacity. The minimum also turns away a stored
// capacity of zero, by which copyIn() and copyOut() would divide.
constexpr std::uint64_t kSmallestRing = 256;

struct FileHeader {
  char magic[8];
  std::uint64_t capacity;
  std::uint64_t reserved[6];
};
static_assert(sizeof(FileHeader) == 64);

struct RecordHeader {
  std::uint64_t position;
  std::uint32_t checksum;  // of the store's id, the position, the fields below, the key and the value
  std::uint32_t size;      // the whole record, padded to 8 bytes
  std::uint32_t keyBytes;
  std::uint32_t valueBytes;
  std::uint32_t type;
  std::uint32_t reserved;
};
static_assert(sizeof(RecordHeader) == 32);
// The checksum covers bytes 12 to 31 of the header. The position goes in separately, and the
// checksum field cannot cover itself.
constexpr std::size_t kCheckedFields = offsetof(RecordHeader, size);

std::uint64_t roundUp8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

std::string reason() { return std::error_code(errno, std::generic_category()).message(); }

std::uint32_t crc(std::uint32_t c, const void* data, std::size_t bytes) {
  return static_cast<std::uint32_t>(crc32(c, static_cast<const Bytef*>(data), static_cast<uInt>(bytes)));
}

// Goes on after a short write from where it stopped. On failure errno holds the cause, which
// open() logs.
bool writeZeros(int fd, std::size_t bytes) {
  static const unsigned char zeros[64 * 1024] = {};
  for (std::size_t at = 0; at < bytes;) {
    const ssize_t n = ::pwrite(fd, zeros, std::min(sizeof zeros, bytes - at), static_cast<off_t>(at));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes sets no errno, so the message would otherwise show a stale one.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<PendingJournal> PendingJournal::open(const std::filesystem::path& file, std::int64_t storeId,
                                                     std::size_t requested) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    log::warn("store: the journal '{}' cannot be opened ({}); writes are committed on the main thread",
              file.string(), reason());
    return nullptr;
  }
  // Logs before closing, because close() may change the errno that reason() reads.
  auto fail = [&](const char* what) {
    log::warn("store: the journal '{}' {} ({}); writes are committed on the main thread", file.string(), what,
              reason());
    ::close(fd);
    return std::unique_ptr<PendingJournal>();
  };
  // Taken before the header is looked at: a second process must not judge, empty or rewrite a ring
  // that is in use. LOCK_NB makes it give up at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("is in use by another copy of the game");
  FileHeader header{};
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail("cannot be read");
  // The file size must match the stored capacity exactly, since a mapping that reached past the
  // end of the file would fault when touched.
  const bool valid = ::pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                     std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.capacity % 8 == 0 &&
                     header.capacity >= kSmallestRing &&
                     static_cast<std::uint64_t>(st.st_size) == sizeof(FileHeader) + header.capacity;
  // A valid file keeps its own capacity whatever was requested, so its records stay readable. For
  // a new one, a request of 1001 gives 1008 and a request of 100 gives 256.
  const std::uint64_t capacity = valid ? header.capacity : std::max(kSmallestRing, roundUp8(requested));
  const std::size_t total = sizeof(FileHeader) + capacity;
  // Emptied, so that nothing of an earlier layout stays in the ring, and written out in zeros: a
  // write to a mapped page the disk has no room for kills the process, and a page whose blocks
  // were only reserved costs its first write a trip through the file system's journal.
  if (!valid && (::ftruncate(fd, 0) != 0 || !writeZeros(fd, total))) return fail("cannot be written");
  void* map = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return fail("cannot be mapped");
  // Read in beside the game, so a write never waits for the disk to fault a page in.
  ::madvise(map, total, MADV_WILLNEED);
  auto* bytes = static_cast<unsigned char*>(map);
  // The header goes in after the zeros. A process killed before this point leaves a file without
  // the magic, which the next open() rebuilds.
  if (!valid) {
    FileHeader fresh{};
    std::memcpy(fresh.magic, kMagic, sizeof kMagic);
    fresh.capacity = capacity;
    std::memcpy(bytes, &fresh, sizeof fresh);
  }
  return std::unique_ptr<PendingJournal>(new PendingJournal(fd, bytes, total, capacity, storeId));
}

PendingJournal::PendingJournal(int fd, unsigned char* map, std::size_t mapBytes, std::uint64_t capacity,
                               std::int64_t storeId)
    : fd_(fd), map_(map), mapBytes_(mapBytes), ring_(map + sizeof(FileHeader)), capacity_(capacity),
      storeId_(storeId) {}

PendingJournal::~PendingJournal() {
  ::munmap(map_, mapBytes_);
  ::close(fd_);  // lets go of the lock
}

std::uint64_t PendingJournal::sizeOf(std::size_t keyBytes, std::size_t valueBytes) {
  return roundUp8(sizeof(RecordHeader) + static_cast<std::uint64_t>(keyBytes) + valueBytes);
}

// Splits the copy where the ring ends. With a capacity of 256, a 32-byte header at position 504
// starts at offset 248: 8 bytes go there and 24 to the start of the ring. `bytes` must not exceed
// the capacity, or the second part would overrun.
void PendingJournal::copyIn(std::uint64_t position, const void* data, std::size_t bytes) {
  const std::uint64_t at = position % capacity_;
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, capacity_ - at));
  std::memcpy(ring_ + at, data, first);
  std::memcpy(ring_, static_cast<const unsigned char*>(data) + first, bytes - first);
}

void PendingJournal::copyOut(std::uint64_t position, void* data, std::size_t bytes) const {
  const std::uint64_t at = position % capacity_;
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, capacity_ - at));
  std::memcpy(data, ring_ + at, first);
  std::memcpy(static_cast<unsigned char*>(data) + first, ring_, bytes - first);
}

// One CRC is carried through all the parts, so write() and read() must feed them in the same
// order. The store's id is not in the record itself; a record of another store shows only as a
// mismatch here.
std::uint32_t PendingJournal::checksum(std::uint64_t position, const void* header, std::string_view key,
                                       std::string_view value) const {
  std::uint32_t c = crc(0, &storeId_, sizeof storeId_);
  c = crc(c, &position, sizeof position);
  c = crc(c, static_cast<const unsigned char*>(header) + kCheckedFields, sizeof(RecordHeader) - kCheckedFields);
  c = crc(c, key.data(), key.size());
  return crc(c, value.data(), value.size());
}

// The checksum is filled in last, as it covers the other fields. Key and value follow the header
// without gaps, and the padding after them is neither written nor checked. A 5-byte key and a
// 10-byte value make 47 bytes, so the next record starts 48 further on.
void PendingJournal::write(std::uint64_t position, const Record& record) {
  RecordHeader h{};
  h.position = position;
  h.size = static_cast<std::uint32_t>(sizeOf(record.key.size(), record.value.size()));
  h.keyBytes = static_cast<std::uint32_t>(record.key.size());
  h.valueBytes = static_cast<std::uint32_t>(record.value.size());
  h.type = record.type;
  h.checksum = checksum(position, &h, record.key, record.value);
  copyIn(position, &h, sizeof h);
  copyIn(position + sizeof h, record.key.data(), record.key.size());
  copyIn(position + sizeof h + record.key.size(), record.value.data(), record.value.size());
}

bool PendingJournal::read(std::uint64_t position, Read& out) const {
  RecordHeader h{};
  copyOut(position, &h, sizeof h);
  // Checked before the lengths are used, so stray bytes cannot ask for buffers larger than the
  // ring. In a zeroed ring, position 0 matches, but a size of 0 is not the 32 that an empty record
  // takes.
  if (h.position != position || h.size > capacity_ || h.type > 0xff ||
      h.size != sizeOf(h.keyBytes, h.valueBytes))
    return false;
  out.key.resize(h.keyBytes);
  out.value.resize(h.valueBytes);
  copyOut(position + sizeof h, out.key.data(), h.keyBytes);
  copyOut(position + sizeof h + h.keyBytes, out.value.data(), h.valueBytes);
  // On this failure key and value are already overwritten, while type and end keep what they held.
  if (checksum(position, &h, out.key, out.value) != h.checksum) return false;
  out.type = static_cast<std::uint8_t>(h.type);
  out.end = position + h.size;
  return true;
}

}  // namespace engine
