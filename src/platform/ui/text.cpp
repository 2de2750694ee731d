/*
 * Breaks text into positioned glyphs and lines, then moves them into a label's rectangle.
 * layoutText works from the origin and knows nothing of alignment; Text::build shifts its result
 * into place. Text::layout rebuilds only when its key differs, and the caret and the preferred
 * height read that cached result. Each glyph keeps its byte offset, which ties the layout back to
 * the string.
 */
#include "platform/ui/text.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/ui/font.h"
#include "platform/ui/utf8.h"

namespace engine::ui {
namespace {

// Characters a line should not start with, and ones it should not end with (CJK line rules).
bool noBreakBefore(char32_t cp) {
  switch (cp) {
    case U'，': case U'。': case U'、': case U'！': case U'？': case U'：': case U'；': case U'）':
    case U'」': case U'』': case U'》': case U'〉': case U'”': case U'’': case U'…': case U'·':
    case U'!': case U'?': case U',': case U'.': case U':': case U';': case U')': case U'%':
      return true;
    default:
      return false;
  }
}

bool noBreakAfter(char32_t cp) {
  switch (cp) {
    case U'（': case U'「': case U'『': case U'《': case U'〈': case U'“': case U'‘': case U'(':
      return true;
    default:
      return false;
  }
}

bool isBlank(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == U'\u3000'; }

bool breakBefore(char32_t prev, char32_t cp) {
  // The forbidden places are tested first, so they win over blanks and over free breaks between
  // ideographs.
  if (noBreakBefore(cp) || noBreakAfter(prev)) return false;
  // Breaks after the last blank of a run, which leaves the blanks at the end of the old line.
  if (isBlank(prev) && !isBlank(cp)) return true;
  return utf8::breaksFreely(cp) || utf8::breaksFreely(prev);
}

void finishLine(TextLayout& out, std::uint32_t first, std::uint32_t end, std::uint32_t byteBegin,
                std::uint32_t byteEnd) {
  TextLine line;
  line.first = first;
  line.count = end - first;
  line.byteBegin = byteBegin;
  line.byteEnd = byteEnd;
  float width = 0.0f;
  // Blanks at the end do not count, so they cannot push centred or right-aligned text aside: "ab "
  // with advances of 10 is 20 wide. Blanks inside the line count through the position of the glyph
  // after them.
  for (std::uint32_t i = first; i < end; ++i)
    if (!isBlank(out.glyphs[i].cp)) width = std::max(width, out.glyphs[i].x + out.glyphs[i].advance);
  line.width = width;
  out.lines.push_back(line);
}

}  // namespace

void layoutText(Font& font, std::string_view text, int fontSize, bool bold, bool wrap, float width,
                float lineSpacing, TextLayout& out) {
  out.glyphs.clear();
  out.lines.clear();
  const int px = Font::clampPixelSize(static_cast<float>(fontSize));
  const LineMetrics m = font.lineMetrics(px);
  out.ascender = m.ascender;
  out.descender = m.descender;
  out.lineHeight = m.height * lineSpacing;
  // A box without width, such as that of a label with no rectangle, turns wrapping off instead of
  // breaking at every character.
  const bool wrapping = wrap && width > 0.0f;

  // lastBreak never falls behind lineStart; when the two are equal, the line has no place to break
  // yet.
  std::uint32_t lineStart = 0, lineByte = 0, lastBreak = 0;
  float pen = 0.0f;
  char32_t prev = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Taken before decoding, which moves pos on to the next character.
    const auto byte = static_cast<std::uint32_t>(pos);
    const char32_t cp = utf8::next(text, pos);
    // Makes no glyph, so a carriage return followed by a newline ends one line, not two.
    if (cp == U'\r') continue;
    if (cp == U'\n') {
      // The newline gets no glyph and lies outside the byte ranges of both lines. One at the very
      // end leaves an empty last line.
      finishLine(out, lineStart, static_cast<std::uint32_t>(out.glyphs.size()), lineByte, byte);
      lineStart = lastBreak = static_cast<std::uint32_t>(out.glyphs.size());
      lineByte = static_cast<std::uint32_t>(pos);
      pen = 0.0f;
      prev = 0;
      continue;
    }
    const auto index = static_cast<std::uint32_t>(out.glyphs.size());
    if (index > lineStart && breakBefore(prev, cp)) lastBreak = index;
    const float adv = font.advance(cp, px, bold);
    // Blanks never wrap but hang over the edge. A line takes at least one glyph before it may
    // break, so a box narrower than a character still gets one on each line.
    if (wrapping && index > lineStart && !isBlank(cp) && pen + adv > width + 0.01f) {
      // Without a place to break, the word is cut before the current character. For "ab cde" with
      // advances of 10 and a width of 45, d would end at 50: the line breaks at c, c moves from 30
      // to 0, and d follows at 10.
      const std::uint32_t at = lastBreak > lineStart ? lastBreak : index;
      const std::uint32_t atByte = at < index ? out.glyphs[at].byte : byte;
      finishLine(out, lineStart, at, lineByte, atByte);
      // The carried-over glyphs start the new line.
      const float shift = at < index ? out.glyphs[at].x : pen;
      for (std::uint32_t i = at; i < index; ++i) out.glyphs[i].x -= shift;
      pen -= shift;
      lineStart = lastBreak = at;
      lineByte = atByte;
    }
    out.glyphs.push_back({cp, pen, 0.0f, adv, byte});
    pen += adv;
    prev = cp;
  }
  // Runs for empty text too, so there is at least one line; the extent below and the caret depend
  // on that.
  finishLine(out, lineStart, static_cast<std::uint32_t>(out.glyphs.size()), lineByte,
             static_cast<std::uint32_t>(text.size()));

  float widest = 0.0f;
  for (std::size_t l = 0; l < out.lines.size(); ++l) {
    TextLine& line = out.lines[l];
    // Y points up, so lines go down into negative values: an ascender of 26 and a line height of
    // 40 put the baselines at -26 and -66.
    line.baseline = -m.ascender - static_cast<float>(l) * out.lineHeight;
    for (std::uint32_t i = line.first; i < line.first + line.count; ++i) out.glyphs[i].baseline = line.baseline;
    widest = std::max(widest, line.width);
  }
  // Line spacing counts only between lines. With a descender of -6, those two lines are 32 + 40 =
  // 72 high.
  out.extent = {widest, m.ascender - m.descender + static_cast<float>(out.lines.size() - 1) * out.lineHeight};
}

void Text::setText(std::string_view text) {
  if (text == text_) return;
  // Room to spare when it must grow, so the texts a screen counts up or swaps in later fit in the
  // storage the first one made.
  if (text.size() > text_.capacity()) text_.reserve(std::max<std::size_t>(64, text.size() * 2));
  text_.assign(text);
  // The layout key compares this number in place of the whole string.
  ++version_;
}

void Text::build(const Rect& rect) {
  const float width = rect.size().x;
  layoutText(Font::shared(), text_, fontSize, bold, wrap, width, lineSpacing, layout_);
  // Relies on the order of TextAlign, three to a row: MiddleRight is 5, which gives column 2 and
  // row 1.
  const int column = static_cast<int>(alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
  const float height = rect.size().y;
  float top = rect.max.y;
  // In a rectangle from -50 to 50, text 60 high starts at 30 when in the middle and at 10 when at
  // the bottom.
  if (row == 1) top = rect.max.y - (height - layout_.extent.y) * 0.5f;
  else if (row == 2) top = rect.min.y + layout_.extent.y;
  for (TextLine& line : layout_.lines) {
    float x = rect.min.x;
    if (column == 1) x = rect.min.x + (width - line.width) * 0.5f;
    else if (column == 2) x = rect.max.x - line.width;
    line.x = x;
    line.baseline += top;
    for (std::uint32_t i = line.first; i < line.first + line.count; ++i) {
      layout_.glyphs[i].x += x;
      layout_.glyphs[i].baseline = line.baseline;
    }
  }
}

const TextLayout& Text::layout() {
  const auto* rt = node().getComponent<RectTransform>();
  const Rect rect = rt ? rt->rect() : Rect{};
  const Key key{version_, fontSize, alignment, wrap, bold, lineSpacing, rect};
  // The public fields can be set without notice, so they are compared here. The cached version
  // starts at 0 and the text's at 1, which makes the first call build.
  if (!(key == cached_)) {
    build(rect);
    cached_ = key;
  }
  return layout_;
}

float Text::preferredWidth() { return measure(text_, fontSize, bold); }

float Text::preferredHeight() { return layout().extent.y; }

glm::vec3 Text::caret(std::size_t byteOffset) {
  const TextLayout& l = layout();
  const TextLine* line = &l.lines.front();
  // Takes the last line starting at or before the offset, so at a wrap the caret goes to the start
  // of the new line.
  for (const TextLine& candidate : l.lines)
    if (candidate.byteBegin <= byteOffset) line = &candidate;
  float x = line->x;
  bool found = false;
  for (std::uint32_t i = line->first; i < line->first + line->count; ++i) {
    // An offset inside a character moves on to the next glyph. Past the line's last glyph the
    // caret stands after it, and on an empty line at the line's own x.
    if (l.glyphs[i].byte >= byteOffset) {
      x = l.glyphs[i].x;
      found = true;
      break;
    }
  }
  if (!found && line->count > 0) {
    const LaidGlyph& last = l.glyphs[line->first + line->count - 1];
    x = last.x + last.advance;
  }
  return {x, line->baseline + l.descender, l.ascender - l.descender};
}

// Newlines are honoured and the widest line is returned. Blanks at the end count here, unlike in a
// laid-out line's width.
float Text::measure(std::string_view text, int fontSize, bool bold) {
  Font& font = Font::shared();
  const int px = Font::clampPixelSize(static_cast<float>(fontSize));
  float pen = 0.0f, widest = 0.0f;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = utf8::next(text, pos);
    if (cp == U'\n') {
      widest = std::max(widest, pen);
      pen = 0.0f;
      continue;
    }
    pen += font.advance(cp, px, bold);
  }
  return std::max(widest, pen);
}

}  // namespace engine::ui
