/*
 * Tests text from bytes to placed lines: UTF-8 decoding, finding and rasterising the font, the
 * glyph atlas, and the layout of Text components. Characters are decoded first, the font supplies
 * their advances and bitmaps, and the layout uses the advances to break and align lines. Lines
 * refer back to the string by byte offsets, which is why the decoder's stepping matters to the
 * rest. The font tests need a system with fontconfig, the named Chinese font and a /proc file
 * system.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui/font.h"
#include "platform/ui/utf8.h"
#include "ui_fixture.h"

using engine::ui::Font;
using engine::ui::Text;
using engine::ui::TextAlign;

TEST(Utf8, DecodesAndStepsBackOverMultiByteCharactersAndSurvivesBadBytes) {
  // The characters take 1, 3, 3 and 4 bytes, 11 in total, so each encoded length is covered.
  const std::string s = "a礼€\xF0\x9F\x98\x80";
  std::size_t pos = 0;
  EXPECT_EQ(engine::ui::utf8::next(s, pos), U'a');
  EXPECT_EQ(engine::ui::utf8::next(s, pos), U'礼');
  EXPECT_EQ(engine::ui::utf8::next(s, pos), U'€');
  EXPECT_EQ(engine::ui::utf8::next(s, pos), U'\U0001F600');
  EXPECT_EQ(pos, s.size());
  EXPECT_EQ(engine::ui::utf8::previous(s, s.size()), s.size() - 4);
  // Byte 4 is the start of €, and stepping back from it skips the three bytes of 礼 to reach 1.
  EXPECT_EQ(engine::ui::utf8::previous(s, 4), 1u);
  EXPECT_EQ(engine::ui::utf8::countCodePoints(s), 4u);

  const std::string bad = "\xE7\xA4" "x\xFF";  // truncated sequence, then a stray byte
  pos = 0;
  EXPECT_EQ(engine::ui::utf8::next(bad, pos), engine::ui::utf8::kReplacement);
  // A broken sequence uses up just its first byte, so decoding moves on and picks up again at the
  // next good character.
  EXPECT_EQ(pos, 1u);
  // Counted one by one: E7, A4, x and FF. Each bad byte stands for one replacement character.
  EXPECT_EQ(engine::ui::utf8::countCodePoints(bad), 4u);
}

TEST(FontTest, FindsTheCjkFontThroughFontconfigAndRasterisesIdeographs) {
  const auto where = engine::ui::findUiFont();
  ASSERT_FALSE(where.file.empty()) << "fontconfig found no font for sans-serif:lang=zh-cn";
  EXPECT_EQ(std::filesystem::path(where.file).filename(), "wqy-microhei.ttc");
  EXPECT_EQ(where.faceIndex, 0);

  Font& font = Font::shared();
  ASSERT_TRUE(font.loaded());
  EXPECT_NEAR(font.advance(U'米', 32), 32.0f, 2.0f);  // ideographs are square
  EXPECT_LT(font.advance(U'1', 32), 24.0f);
  EXPECT_GT(font.advance(U'米', 32, true), font.advance(U'米', 32) - 0.01f);

  const auto* g = font.glyph(U'开', 48);
  ASSERT_NE(g, nullptr);
  EXPECT_GT(g->width, 20);
  EXPECT_GT(g->height, 20);
  int covered = 0;
  const auto& atlas = font.atlas();
  // The atlas holds one coverage value per pixel, row after row. Counting those above 128 shows
  // that the glyph was really drawn and did not just get a box reserved.
  for (int y = g->y; y < g->y + g->height; ++y)
    for (int x = g->x; x < g->x + g->width; ++x)
      covered += atlas.pixels()[static_cast<std::size_t>(y * atlas.width() + x)] > 128;
  EXPECT_GT(covered, 50);
  // Compares the pointers: the second request must return the stored entry.
  EXPECT_EQ(font.glyph(U'开', 48), g) << "a glyph is rasterised once";
  const auto* blank = font.glyph(U' ', 48);
  ASSERT_NE(blank, nullptr);
  // A blank has no pixels but still moves the pen, so callers must accept a glyph of zero width.
  EXPECT_EQ(blank->width, 0);
  EXPECT_GT(blank->advance, 0.0f);
}

TEST(FontTest, AtlasGrowsThenStartsAgainWhenFull) {
  engine::log::init(true);
  // A separate font with its own atlas, because filling the shared one would disturb the other
  // tests.
  Font font(engine::ui::findUiFont().file, 0);
  const auto firstRevision = font.atlas().revision();
  const int startHeight = font.atlas().height();
  // 400 large ideographs need more room than the starting atlas has, so it grows in height and its
  // revision rises with the new content.
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp) ASSERT_NE(font.glyph(cp, 120), nullptr);
  EXPECT_GT(font.atlas().height(), startHeight);
  EXPECT_GT(font.atlas().revision(), firstRevision);
  const auto generation = font.atlas().generation();
  for (char32_t cp = 0x5000; cp < 0x5000 + 1200; ++cp) ASSERT_NE(font.glyph(cp, 120), nullptr);
  // Growth has a limit. After a further 1200 glyphs the atlas is emptied and filled anew, which a
  // higher generation signals, so places remembered from before no longer hold.
  EXPECT_GT(font.atlas().generation(), generation);
  // Still answers after starting again.
  const auto* g = font.glyph(U'米', 120);
  ASSERT_NE(g, nullptr);
  EXPECT_LE(g->y + g->height, font.atlas().height());
}

TEST(FontTest, MissingFontStillMeasures) {
  engine::log::init(true);
  Font font("/nonexistent/font.ttf", 0);
  EXPECT_FALSE(font.loaded());
  // Without a font the advance of an ideograph falls back to the font size, so layout still gets
  // usable widths, while glyph() returns null.
  EXPECT_FLOAT_EQ(font.advance(U'米', 20), 20.0f);
  EXPECT_EQ(font.glyph(U'米', 20), nullptr);
}

// The collection is megabytes: each glyph drawn from a mapping of it pulled the pages around it in.
TEST(FontTest, ReadsTheFontFileWithoutMappingIt) {
  engine::log::init(true);
  const std::string file = engine::ui::findUiFont().file;
  ASSERT_FALSE(file.empty());
  Font font(file, 0);
  ASSERT_TRUE(font.loaded());
  // Glyphs are drawn before the check so that a mapping made on first use would show up too.
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 300; ++cp) ASSERT_NE(font.glyph(cp, 40), nullptr);
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  // The list covers the whole process, so a mapping made by the shared font would be found here as
  // well.
  EXPECT_EQ(mapped.find(std::filesystem::path(file).filename().string()), std::string::npos);
}

TEST(FontTest, AFileThatIsNoFontIsRefusedAndClosed) {
  engine::log::init(true);
  const auto path = std::filesystem::temp_directory_path() / "kestrune-not-a-font.ttf";
  // The stream is a temporary and closes at the end of this statement, so the content is on file
  // before the font opens it.
  std::ofstream(path) << "not a font";
  const auto openFiles = [] {
    // Listing the directory itself opens a descriptor. It is counted both before and after, so it
    // cancels out.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto before = openFiles();
  {
    Font font(path.string(), 0);
    EXPECT_FALSE(font.loaded());
    EXPECT_EQ(font.glyph(U'米', 20), nullptr);
  }
  // Counted once the font is gone; an equal number means that the refused file left no descriptor
  // open.
  EXPECT_EQ(openFiles(), before);
  std::filesystem::remove(path);
}

class TextTest : public UiFixture {
 protected:
  // Adds a label centred on the canvas. Its local origin is the rectangle's centre, so the edges
  // lie at plus and minus half the size, which the alignment test relies on.
  Text* label(const std::string& s, glm::vec2 size, TextAlign align = TextAlign::UpperLeft) {
    engine::Node* n = scene.createNode("Label", canvasNode);
    n->addComponent<engine::ui::RectTransform>()->place({0.5f, 0.5f}, size);
    auto* t = n->addComponent<Text>();
    t->fontSize = 32;
    t->alignment = align;
    t->setText(s);
    return t;
  }
  static std::string lineText(const Text& t, const engine::ui::TextLine& l) {
    // byteBegin and byteEnd are offsets into the UTF-8 string, with the end exclusive.
    return t.text().substr(l.byteBegin, l.byteEnd - l.byteBegin);
  }
};

TEST_F(TextTest, ChineseWrapsBetweenAnyCharactersButNotBeforeClosingPunctuation) {
  // The box is as wide as four characters plus one unit of slack, so a fifth does not fit.
  const float w = Text::measure("继续游戏", 32);
  Text* t = label("继续游戏需要消耗，当前剩余", {w + 1.0f, 400});
  const auto& l = t->layout();
  ASSERT_GE(l.lines.size(), 3u);
  EXPECT_EQ(lineText(*t, l.lines[0]), "继续游戏");
  for (const auto& line : l.lines) {
    EXPECT_LE(line.width, w + 1.0f);
    // Breaking after every four characters would put the comma at the head of the third line.
    // rfind with position 0 looks at the start of the line only.
    EXPECT_NE(lineText(*t, line).rfind("，", 0), 0u) << "a line starts with a comma";
  }
  // Every character is laid out exactly once, in order.
  EXPECT_EQ(l.glyphs.size(), engine::ui::utf8::countCodePoints(t->text()));
}

TEST_F(TextTest, LatinWrapsAtBlanksAndHardBreaksStartNewLines) {
  const float w = Text::measure("hello world", 32);
  Text* t = label("hello world again\nnext", {w + 2.0f, 400});
  const auto& l = t->layout();
  ASSERT_EQ(l.lines.size(), 3u);
  // The blank where the line breaks stays with the line it ends, while the newline after "again"
  // belongs to neither line.
  EXPECT_EQ(lineText(*t, l.lines[0]), "hello world ");
  EXPECT_EQ(lineText(*t, l.lines[1]), "again");
  EXPECT_EQ(lineText(*t, l.lines[2]), "next");
  // y grows upwards, so the first line has the larger baseline.
  EXPECT_GT(l.lines[0].baseline, l.lines[1].baseline);
  EXPECT_NEAR(l.lines[0].baseline - l.lines[1].baseline, l.lineHeight, 1e-3f);

  Text* unwrapped = label("hello world again", {w + 2.0f, 400});
  unwrapped->wrap = false;
  EXPECT_EQ(unwrapped->layout().lines.size(), 1u);
}

TEST_F(TextTest, AlignmentPlacesLinesInTheRectangle) {
  Text* centred = label("开始游戏", {400, 100}, TextAlign::MiddleCenter);
  const auto& c = centred->layout();
  const float w = Text::measure("开始游戏", 32);
  EXPECT_NEAR(c.lines[0].x, -w / 2, 0.5f);
  const float top = c.lines[0].baseline + c.ascender, bottom = c.lines[0].baseline + c.descender;
  // The descender is negative, so top and bottom cancel out when the line is centred on zero.
  EXPECT_NEAR(top + bottom, 0.0f, 0.5f) << "vertically centred";

  Text* right = label("开始游戏", {400, 100}, TextAlign::LowerRight);
  const auto& r = right->layout();
  // The right edge is at 400 / 2 = 200 and the lower one at -100 / 2 = -50; the descender, not the
  // baseline, rests on the bottom.
  EXPECT_NEAR(r.lines[0].x + r.lines[0].width, 200.0f, 0.5f);
  EXPECT_NEAR(r.lines[0].baseline + r.descender, -50.0f, 0.5f);

  // The cache follows text changes.
  right->setText("开始");
  // The layout was already computed for the longer text, so this fails if setText leaves the old
  // result in place.
  EXPECT_NEAR(right->layout().lines[0].width, Text::measure("开始", 32), 0.01f);
  EXPECT_EQ(right->layout().glyphs.size(), 2u);
}

TEST_F(TextTest, CaretSitsAfterTheCharacterBeforeIt) {
  Text* t = label("ab礼", {400, 100});
  // The argument is a byte offset: 2 is after b, and the full size of 5 is after the three bytes
  // of 礼.
  const glm::vec3 start = t->caret(0), afterB = t->caret(2), end = t->caret(t->text().size());
  EXPECT_NEAR(afterB.x - start.x, Text::measure("ab", 32), 0.01f);
  EXPECT_NEAR(end.x - start.x, Text::measure("ab礼", 32), 0.01f);
  EXPECT_GT(end.z, 30.0f);
  Text* empty = label("", {400, 100}, TextAlign::MiddleCenter);
  // An empty text still has a caret, placed where centred text would begin to grow.
  EXPECT_NEAR(empty->caret(0).x, 0.0f, 0.01f);
}
