#pragma once
// The store's writes on their way to the database, in a fixed-size file mapped into memory. What
// the main thread copies there belongs to the kernel at once, so it survives a killed process
// (not a power cut, like the database's own commits) without a system call per write.
// Records follow each other around a ring of `capacity` bytes. Each one carries its position in
// the endless stream of records as its sequence number, and a checksum over itself and the store
// it was written for, so a record left over from an earlier lap, a torn last record, another
// store's record or stray bytes never read as the record that should follow.
// The journal knows nothing of what it holds: the caller says which records are still wanted.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// A record read back, into buffers reused from one read to the next.
struct PendingJournalRead {
  std::uint8_t type = 0;
  std::string key;
  std::string value;
  std::uint64_t end = 0;  // where the next record starts
};

class PendingJournal {
 public:
  // A record to write: views into the caller's data.
  struct Record {
    std::uint8_t type;
    std::string_view key;
    std::string_view value;
  };
  using Read = PendingJournalRead;

  // Maps `file`, made at `capacity` bytes (rounded up to 8) where it is missing or not a journal,
  // and locks it for this process; null (with the reason logged) when it cannot be made, mapped
  // or locked (another copy of the game has it).
  static std::unique_ptr<PendingJournal> open(const std::filesystem::path& file, std::int64_t storeId,
                                              std::size_t capacity);
  ~PendingJournal();
  PendingJournal(const PendingJournal&) = delete;
  PendingJournal& operator=(const PendingJournal&) = delete;

  [[nodiscard]] std::uint64_t capacity() const { return capacity_; }
  // Bytes a record with this much key and value takes in the ring.
  [[nodiscard]] static std::uint64_t sizeOf(std::size_t keyBytes, std::size_t valueBytes);
  // Writes `record` at stream position `position`; the caller has made sure the ring has room
  // (sizeOf() bytes that no wanted record holds). No system call, no allocation.
  void write(std::uint64_t position, const Record& record);
  // Reads the record written at `position` for this store; false when none is whole there.
  [[nodiscard]] bool read(std::uint64_t position, Read& out) const;

 private:
  PendingJournal(int fd, unsigned char* map, std::size_t mapBytes, std::uint64_t capacity, std::int64_t storeId);
  void copyIn(std::uint64_t position, const void* data, std::size_t bytes);
  void copyOut(std::uint64_t position, void* data, std::size_t bytes) const;
  [[nodiscard]] std::uint32_t checksum(std::uint64_t position, const void* header, std::string_view key,
                                       std::string_view value) const;

  int fd_;
  unsigned char* map_;
  std::size_t mapBytes_;
  unsigned char* ring_;
  std::uint64_t capacity_;
  std::int64_t storeId_;
};

}  // namespace engine
