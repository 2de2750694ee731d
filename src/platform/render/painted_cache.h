#pragma once
// Pictures that code paints pixel by pixel (grids, UI images), kept in a folder so that later
// starts read them back instead of painting them again. Each is stored under a key that the
// painter derives from everything that shapes it (name, size, parameters and a probe of its own
// pixels), so a changed painter or changed data paints afresh and replaces the stored copy.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// FNV-1a over what a picture depends on.
class PaintKey {
 public:
  PaintKey& add(std::string_view text);
  PaintKey& add(std::int64_t value);
  PaintKey& add(float value);
  PaintKey& add(const glm::vec4& value);
  [[nodiscard]] std::uint64_t value() const { return hash_; }

 private:
  void bytes(const void* data, std::size_t size);
  std::uint64_t hash_ = 14695981039346656037ull;
};

namespace painted_cache {

// Where pictures are kept, for the whole process (the application sets it to a folder in the data
// folder before it builds the scene); empty, the default, paints every time.
void setFolder(std::filesystem::path folder);
[[nodiscard]] std::filesystem::path folder();

// RGBA8 pixels of `name`, `width` × `height`, rows top down: read back when the folder holds them
// under `key`, otherwise made by `paint` (which must return width × height × 4 bytes) and stored.
// A missing, short or corrupt file is painted again; a folder that cannot be written only costs
// the painting.
[[nodiscard]] std::vector<std::uint8_t> load(const std::string& name, std::uint64_t key, int width, int height,
                                             const std::function<std::vector<std::uint8_t>()>& paint);

}  // namespace painted_cache
}  // namespace engine::render
