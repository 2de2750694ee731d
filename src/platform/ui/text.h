#pragma once
// Text labels: UTF-8 text in the shared CJK font, laid out in the label's rectangle with
// alignment and word wrapping (free breaks between ideographs, at blanks between Latin words).
// Layout is in canvas units and works headless.
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

class Font;

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct LaidGlyph {
  char32_t cp;
  float x;              // pen position, element units
  float baseline;       // element units
  float advance;
  std::uint32_t byte;   // offset of the character in the text
};

struct TextLine {
  std::uint32_t first = 0, count = 0;  // into `glyphs`
  std::uint32_t byteBegin = 0, byteEnd = 0;
  float x = 0.0f, width = 0.0f, baseline = 0.0f;
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  std::vector<TextLine> lines;
  float lineHeight = 0.0f;
  float ascender = 0.0f;
  float descender = 0.0f;
  glm::vec2 extent{0.0f};  // width of the widest line, height of all lines
};

class Text : public ComponentOf<Text, Graphic> {
 public:
  // With room for a readout's or a label's usual text, so the first one set during play allocates
  // nothing either.
  Text() { text_.reserve(64); }
  [[nodiscard]] std::string_view typeName() const override { return "Text"; }

  [[nodiscard]] const std::string& text() const { return text_; }
  // Keeps the string's storage: steady per-frame updates of a readout do not allocate.
  void setText(std::string_view text);

  int fontSize = 32;  // canvas units from line top to line top before spacing, like a pixel size
  TextAlign alignment = TextAlign::MiddleCenter;
  bool wrap = true;
  float lineSpacing = 1.0f;
  bool bold = false;
  // A soft drop shadow under the glyphs (alpha 0: none).
  glm::vec4 shadowColor{0.0f};
  glm::vec2 shadowOffset{2.0f, -2.0f};

  // The layout in the element's current rectangle (cached until something changes).
  [[nodiscard]] const TextLayout& layout();
  // The size the text needs: unwrapped width, and height at the current width.
  [[nodiscard]] float preferredWidth();
  [[nodiscard]] float preferredHeight();
  // Caret at a byte offset: bottom point and height, element units.
  [[nodiscard]] glm::vec3 caret(std::size_t byteOffset);

  // The width of `text` on one line at `fontSize`.
  [[nodiscard]] static float measure(std::string_view text, int fontSize, bool bold = false);

 private:
  struct Key {
    std::uint64_t version = 0;
    int fontSize = 0;
    TextAlign alignment{};
    bool wrap = false, bold = false;
    float lineSpacing = 0.0f;
    Rect rect;
    bool operator==(const Key& o) const {
      return version == o.version && fontSize == o.fontSize && alignment == o.alignment && wrap == o.wrap &&
             bold == o.bold && lineSpacing == o.lineSpacing && rect.min == o.rect.min && rect.max == o.rect.max;
    }
  };
  void build(const Rect& rect);

  std::string text_;
  std::uint64_t version_ = 1;
  Key cached_;
  TextLayout layout_;
};

// Lays out `text` into `out` within a box of `width` (wrapping when `wrap`), lines starting at
// y = 0 and going down, left aligned; `Text` then moves the lines into place.
void layoutText(Font& font, std::string_view text, int fontSize, bool bold, bool wrap, float width,
                float lineSpacing, TextLayout& out);

}  // namespace engine::ui
