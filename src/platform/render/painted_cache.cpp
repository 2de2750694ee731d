/*
 * Reads painted pixels back from disk when a stored file matches the caller's key and size, and
 * otherwise runs the painter and stores its result. PaintKey folds values into a 64-bit hash, so
 * the order of the add calls matters. load() takes the folder once, tries readBack(), then falls
 * back to paint() and store(). The mutex guards the folder path alone; file access and painting
 * run outside it.
 */
#include "platform/render/painted_cache.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/core/log.h"

namespace engine::render {

void PaintKey::bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash_ ^= p[i];
    hash_ *= 1099511628211ull;
  }
}

PaintKey& PaintKey::add(std::string_view text) {
  // The length goes in first so that neighbouring texts keep their borders: "ab" then "c" hashes
  // other bytes than "a" then "bc".
  add(static_cast<std::int64_t>(text.size()));
  bytes(text.data(), text.size());
  return *this;
}

PaintKey& PaintKey::add(std::int64_t value) {
  bytes(&value, sizeof value);
  return *this;
}

PaintKey& PaintKey::add(float value) {
  bytes(&value, sizeof value);
  return *this;
}

PaintKey& PaintKey::add(const glm::vec4& value) {
  for (int i = 0; i < 4; ++i) add(value[i]);
  return *this;
}

namespace painted_cache {
namespace {

// File layout: magic, key, width, height (little-endian as the machine writes them), then pixels.
constexpr char kMagic[8] = {'K', 'P', 'A', 'I', 'N', 'T', '0', '1'};
constexpr std::size_t kHeader = sizeof kMagic + sizeof(std::uint64_t) + 2 * sizeof(std::int32_t);

std::mutex mutex;
std::filesystem::path where;

std::filesystem::path fileFor(const std::filesystem::path& dir, const std::string& name) {
  std::string file;
  // Replaces separators, dots and spaces, so the name stays one file directly in the folder:
  // "ui/map 2" becomes "ui_map_2.rgba". The cast is needed because isalnum is undefined for
  // negative char values.
  for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  return dir / (file + ".rgba");
}

bool readBack(const std::filesystem::path& file, std::uint64_t key, int width, int height,
              std::vector<std::uint8_t>& pixels) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  char header[kHeader];
  if (!in.read(header, kHeader)) return false;
  std::uint64_t storedKey;
  std::int32_t w, h;
  std::memcpy(&storedKey, header + sizeof kMagic, sizeof storedKey);
  std::memcpy(&w, header + sizeof kMagic + sizeof storedKey, sizeof w);
  std::memcpy(&h, header + sizeof kMagic + sizeof storedKey + sizeof w, sizeof h);
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || storedKey != key || w != width || h != height) return false;
  // Sized after the header has matched the request, so a stale file costs no large allocation. For
  // 4 × 2 pixels this is 32 bytes, in a file of 24 + 32 = 56.
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()))) return false;
  // Anything past the pixels means the file is not what we wrote.
  return in.peek() == std::ifstream::traits_type::eof();
}

// Written beside the final name and renamed over it, so a reader never sees half a file.
void store(const std::filesystem::path& file, std::uint64_t key, int width, int height,
           const std::vector<std::uint8_t>& pixels) {
  std::error_code ec;
  // An error here is not reported by itself; if the folder is missing, the stream below fails to
  // open and its check logs the warning.
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path temp = file.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::int32_t w = width, h = height;
    out.write(kMagic, sizeof kMagic);
    out.write(reinterpret_cast<const char*>(&key), sizeof key);
    out.write(reinterpret_cast<const char*>(&w), sizeof w);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    if (!out) {
      log::warn("Cannot keep the painted texture {} in {}; it is painted again at every start.", file.filename().string(),
                file.parent_path().string());
      out.close();
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) std::filesystem::remove(temp, ec);
}

}  // namespace

void setFolder(std::filesystem::path folder) {
  std::lock_guard lock(mutex);
  where = std::move(folder);
}

std::filesystem::path folder() {
  std::lock_guard lock(mutex);
  return where;
}

std::vector<std::uint8_t> load(const std::string& name, std::uint64_t key, int width, int height,
                               const std::function<std::vector<std::uint8_t>()>& paint) {
  // One copy serves both the read and the store, so a setFolder() call on another thread during
  // painting can't split them between two folders.
  const std::filesystem::path dir = folder();
  std::vector<std::uint8_t> pixels;
  if (!dir.empty() && readBack(fileFor(dir, name), key, width, height, pixels)) return pixels;
  pixels = paint();
  // A picture of another size is returned as painted but not stored, since readBack() expects
  // exactly width × height × 4 bytes.
  if (!dir.empty() && pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    store(fileFor(dir, name), key, width, height, pixels);
  return pixels;
}

}  // namespace painted_cache
}  // namespace engine::render
