#pragma once
// The UI font: the CJK font fontconfig names for "sans-serif:lang=zh-cn", opened once on first use
// (about 13 ms) and shared by every label, with its glyphs rasterised by FreeType into one
// single-channel atlas. Metrics work headless; nothing here needs a display.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::ui {

// One-channel coverage bitmap shared by every glyph. Row 0 is the top row of the texture and
// texture coordinate v = 0; upload with GL_UNPACK_ALIGNMENT 1. `revision` changes whenever pixels
// or the size change; `generation` changes when the atlas was emptied and every glyph moved.
class GlyphAtlas {
 public:
  GlyphAtlas(int width, int height);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  [[nodiscard]] std::uint64_t revision() const { return revision_; }
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

  // Reserves a w × h cell (with a blank border); false when the atlas is full.
  bool allocate(int w, int h, int& x, int& y);
  void write(int x, int y, int w, int h, const std::uint8_t* rows, int pitch);
  // Doubles the height, keeping every cell where it is; false at the maximum size.
  bool grow();
  void clear();

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  std::uint64_t revision_ = 1;
  std::uint64_t generation_ = 1;
};

// A glyph rasterised at one pixel size. Offsets in pixels of that size, y up from the baseline.
struct AtlasGlyph {
  int x = 0, y = 0, width = 0, height = 0;  // cell in the atlas (0 × 0 for blanks)
  float bearingX = 0.0f;                     // pen to the bitmap's left edge
  float bearingY = 0.0f;                     // baseline to the bitmap's top edge
  float advance = 0.0f;
};

struct LineMetrics {
  float ascender = 0.0f;   // baseline to the top of the line
  float descender = 0.0f;  // baseline to the bottom (negative)
  float height = 0.0f;     // distance between baselines
};

class Font {
 public:
  static constexpr int kMinimumPixelSize = 4;
  static constexpr int kMaximumPixelSize = 256;

  // The shared UI font, opened on first use.
  static Font& shared();

  // Opens a face of a font file; a font that cannot be opened still answers with estimated
  // metrics and draws nothing, so the game keeps running without text.
  Font(const std::string& file, int faceIndex);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  [[nodiscard]] bool loaded() const { return face_ != nullptr; }
  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] int faceIndex() const { return faceIndex_; }

  // Horizontal advance of a character at a pixel size, in pixels.
  [[nodiscard]] float advance(char32_t cp, int pixelSize, bool bold = false);
  [[nodiscard]] LineMetrics lineMetrics(int pixelSize);
  // The glyph in the atlas, rasterised on first use; null when the font is missing.
  [[nodiscard]] const AtlasGlyph* glyph(char32_t cp, int pixelSize, bool bold = false);
  [[nodiscard]] const GlyphAtlas& atlas() const { return atlas_; }

  static int clampPixelSize(float size);

 private:
  struct Impl;
  struct SizeEntry;
  SizeEntry* activate(int pixelSize);
  static std::uint64_t key(char32_t cp, int pixelSize, bool bold) {
    return (static_cast<std::uint64_t>(pixelSize) << 33) | (static_cast<std::uint64_t>(bold) << 32) | cp;
  }

  std::string file_;
  int faceIndex_;
  std::unique_ptr<Impl> impl_;
  void* face_ = nullptr;  // FT_Face, kept opaque so FreeType stays out of this header
  std::unordered_map<int, std::unique_ptr<SizeEntry>> sizes_;
  std::unordered_map<std::uint64_t, float> advances_;
  std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
  GlyphAtlas atlas_;
};

// Where fontconfig finds the CJK UI font: file and face index ("" when nothing matches).
struct FontLocation {
  std::string file;
  int faceIndex = 0;
};
FontLocation findUiFont();

}  // namespace engine::ui
