/*
 * Opens a font face through FreeType and turns characters into metrics and atlas cells. A lookup
 * tries its cache first, keyed by character, pixel size and weight; on a miss, activate makes that
 * size the face's current one, FreeType loads the glyph and the result is cached. glyph also
 * copies the bitmap into the atlas, which packs cells on shelves, doubles its height when full,
 * and is emptied together with the glyph cache once it cannot grow. Without a face, metrics are
 * estimated and glyph returns null.
 */
#include "platform/ui/font.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H      // one FT_Size per pixel size, switched without re-scaling
#include FT_SYNTHESIS_H  // emboldening for bold labels

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/log.h"

namespace engine::ui {
namespace {

constexpr int kAtlasWidth = 1024;
// The menus fit in a quarter of 1024²; the atlas doubles its height when more is asked of it.
constexpr int kAtlasStartHeight = 256;
constexpr int kAtlasMaximumHeight = 4096;
constexpr int kPadding = 1;  // blank texels around each cell so bilinear filtering never bleeds

FT_Face asFace(void* f) { return static_cast<FT_Face>(f); }

// FreeType's own way of opening a file maps all of it, and a CJK collection is megabytes of which
// each glyph drawn pulls in the pages around it. Read through a stream instead, FreeType keeps only
// the tables it needs (the character map, glyph offsets, metrics) and reads each outline as it
// rasterises it.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto* file = static_cast<std::FILE*>(stream->descriptor.pointer);
  // Zero has two meanings here: for a seek (count 0) it is success, for a read it is no bytes
  // delivered. A bad offset therefore gives 1 for a seek and 0 for a read.
  if (!file || offset > stream->size) return count == 0 ? 1 : 0;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return count == 0 ? 1 : 0;
  if (count == 0) return 0;  // a seek: 0 is success
  return static_cast<unsigned long>(std::fread(buffer, 1, count, file));
}

void closeFont(FT_Stream stream) {
  if (auto* file = static_cast<std::FILE*>(stream->descriptor.pointer)) std::fclose(file);
  stream->descriptor.pointer = nullptr;
}

}  // namespace

// --- atlas -------------------------------------------------------------------------------------

GlyphAtlas::GlyphAtlas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

// Cells fill a shelf from left to right, and a shelf is as high as its tallest cell. A 20 × 24
// glyph takes a 22 × 26 cell, so 46 fit across 1024 texels and the 47th opens a new shelf; the
// first glyph of an empty atlas lands at (1, 1).
bool GlyphAtlas::allocate(int w, int h, int& x, int& y) {
  const int cw = w + 2 * kPadding, ch = h + 2 * kPadding;
  if (cw > width_) return false;
  if (shelfX_ + cw > width_) {  // next shelf
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  // Failing here keeps the shelf position, so after grow the same request carries on from the
  // shelf it had reached.
  if (shelfY_ + ch > height_) return false;
  x = shelfX_ + kPadding;
  y = shelfY_ + kPadding;
  shelfX_ += cw;
  shelfHeight_ = std::max(shelfHeight_, ch);
  return true;
}

// Copies row by row because pitch, the source's bytes per row, can exceed w. The rectangle must be
// a cell handed out by allocate.
void GlyphAtlas::write(int x, int y, int w, int h, const std::uint8_t* rows, int pitch) {
  for (int r = 0; r < h; ++r)
    std::memcpy(&pixels_[static_cast<std::size_t>(y + r) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)],
                rows + static_cast<std::ptrdiff_t>(r) * pitch, static_cast<std::size_t>(w));
  ++revision_;
}

// The width stays fixed, so a texel's index, y * width + x, is the same after the resize and
// cached cells remain valid. From 256 rows, four doublings reach 4096.
bool GlyphAtlas::grow() {
  if (height_ >= kAtlasMaximumHeight) return false;
  height_ *= 2;
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  ++revision_;
  return true;
}

void GlyphAtlas::clear() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  ++revision_;
  ++generation_;
}

// --- font --------------------------------------------------------------------------------------

struct Font::Impl {
  FT_Library library = nullptr;
  FT_StreamRec stream{};  // the open font file; lives as long as the face
};

struct Font::SizeEntry {
  FT_Size size = nullptr;
  LineMetrics metrics;
};

FontLocation findUiFont() {
  FontLocation out;
#ifdef __EMSCRIPTEN__
  // The page preloads the same font at a fixed place.
  out.file = "/fonts/ui.ttc";
  return out;
#else
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  // Both substitutions must come before the match: they apply the configuration's rules and fill
  // in the defaults that FcFontMatch relies on.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      out.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.faceIndex = index;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return out;
#endif
}

Font& Font::shared() {
  static std::unique_ptr<Font> font;
  static std::once_flag once;
  std::call_once(once, [] {
    const FontLocation where = findUiFont();
    if (where.file.empty())
      log::error("no font matches sans-serif:lang=zh-cn; install fonts-wqy-microhei (scripts/setup) to see text");
    // Runs with an empty path too: the Font then has no face but still answers with estimates.
    font = std::make_unique<Font>(where.file, where.faceIndex);
  });
  return *font;
}

// face_ is set as the last step, so each early return leaves loaded() false and the estimates in
// use.
Font::Font(const std::string& file, int faceIndex)
    : file_(file), faceIndex_(faceIndex), impl_(std::make_unique<Impl>()), atlas_(kAtlasWidth, kAtlasStartHeight) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    log::error("FreeType failed to initialise; labels will not be drawn");
    impl_->library = nullptr;
    return;
  }
  if (file.empty()) return;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  long size = -1;
  if (in && std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
  if (size <= 0) {
    if (in) std::fclose(in);
    log::error("cannot read font '{}'; labels will not be drawn", file);
    return;
  }
  FT_StreamRec& stream = impl_->stream;
  stream.size = static_cast<unsigned long>(size);
  stream.descriptor.pointer = in;
  stream.read = readFont;
  stream.close = closeFont;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  FT_Face face = nullptr;
  // A face that fails to open has had its stream closed already.
  if (FT_Open_Face(impl_->library, &args, faceIndex, &face) != 0) {
    log::error("cannot open font '{}' face {}; labels will not be drawn", file, faceIndex);
    return;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  face_ = face;
}

// The face goes before the library that owns it. Closing it also closes the font file through
// closeFont, which needs the stream still held in impl_.
Font::~Font() {
  sizes_.clear();  // FT_Done_Face frees the sizes
  if (face_) FT_Done_Face(asFace(face_));
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

int Font::clampPixelSize(float size) {
  // Rounds, then clamps: 13.5 gives 14, 2 gives 4 and 300 gives 256.
  return std::clamp(static_cast<int>(std::lround(size)), kMinimumPixelSize, kMaximumPixelSize);
}

// Makes pixelSize the face's current size, which the glyph loads that follow use. Null without a
// face or when FreeType cannot create the size.
Font::SizeEntry* Font::activate(int pixelSize) {
  if (!face_) return nullptr;
  auto it = sizes_.find(pixelSize);
  if (it == sizes_.end()) {
    auto entry = std::make_unique<SizeEntry>();
    FT_Face face = asFace(face_);
    if (FT_New_Size(face, &entry->size) != 0) return nullptr;
    FT_Activate_Size(entry->size);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // FreeType gives these in 64ths of a pixel, so 832 means 13 pixels.
    const auto& m = face->size->metrics;
    entry->metrics = {static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.descender) / 64.0f,
                      static_cast<float>(m.height) / 64.0f};
    it = sizes_.emplace(pixelSize, std::move(entry)).first;
  }
  // Needed on a cache hit as well, since another size may have been activated in between.
  FT_Activate_Size(it->second->size);
  return it->second.get();
}

LineMetrics Font::lineMetrics(int pixelSize) {
  if (SizeEntry* e = activate(pixelSize)) return e->metrics;
  const float s = static_cast<float>(pixelSize);
  return {0.88f * s, -0.24f * s, 1.2f * s};
}

// Estimates are cached like real advances: without a face, U+4E2D at 20 pixels gets 20 and 'a'
// gets 10. The load flags match those in glyph, so measured and drawn advances agree.
float Font::advance(char32_t cp, int pixelSize, bool bold) {
  const std::uint64_t k = key(cp, pixelSize, bold);
  if (auto it = advances_.find(k); it != advances_.end()) return it->second;
  float a;
  if (!activate(pixelSize)) {
    // Estimated: ideographs are square, Latin about half as wide.
    a = static_cast<float>(pixelSize) * (cp >= 0x2E80 ? 1.0f : 0.5f);
  } else {
    FT_Face face = asFace(face_);
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
      if (bold) FT_GlyphSlot_Embolden(face->glyph);
      a = static_cast<float>(face->glyph->advance.x) / 64.0f;
    } else {
      a = static_cast<float>(pixelSize) * 0.5f;
    }
  }
  advances_.emplace(k, a);
  return a;
}

// The returned pointer survives later insertions, because unordered_map keeps its elements in
// place, but not the emptying of a full atlas, which also raises the atlas generation.
const AtlasGlyph* Font::glyph(char32_t cp, int pixelSize, bool bold) {
  const std::uint64_t k = key(cp, pixelSize, bold);
  if (auto it = glyphs_.find(k); it != glyphs_.end()) return &it->second;
  if (!activate(pixelSize)) return nullptr;
  FT_Face face = asFace(face_);
  AtlasGlyph g;
  if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
    if (bold) FT_GlyphSlot_Embolden(face->glyph);
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.width = static_cast<int>(bm.width);
      g.height = static_cast<int>(bm.rows);
      g.bearingX = static_cast<float>(face->glyph->bitmap_left);
      g.bearingY = static_cast<float>(face->glyph->bitmap_top);
      if (g.width > 0 && g.height > 0) {
        bool placed = atlas_.allocate(g.width, g.height, g.x, g.y);
        while (!placed && atlas_.grow()) {
          log::info("glyph atlas grown to {} × {} ({} glyphs)", atlas_.width(), atlas_.height(), glyphs_.size());
          placed = atlas_.allocate(g.width, g.height, g.x, g.y);
        }
        if (!placed) {
          // Full at its largest: start again; labels re-request their glyphs next frame.
          log::warn("glyph atlas full ({} glyphs); emptying it", glyphs_.size());
          // Both are emptied together: a kept entry would point at a cell the atlas now hands to
          // another glyph. Advances do not depend on the atlas and stay.
          glyphs_.clear();
          atlas_.clear();
          placed = atlas_.allocate(g.width, g.height, g.x, g.y);
        }
        // The glyph does not fit even an empty atlas: nothing is cached, and the caller gets null
        // despite a loaded font.
        if (!placed) return nullptr;
        // The bitmap lies in the face's glyph slot, which the next load overwrites, so it is
        // copied out now.
        atlas_.write(g.x, g.y, g.width, g.height, bm.buffer, bm.pitch);
      }
    }
  }
  return &glyphs_.emplace(k, g).first->second;
}

}  // namespace engine::ui
