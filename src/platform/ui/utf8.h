#pragma once
// UTF-8 walking for labels and text entry. Malformed bytes decode as U+FFFD, one byte at a time,
// so a bad string still renders and never loops.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ui::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` and advances `pos` past it.
char32_t next(std::string_view text, std::size_t& pos);
// The byte offset of the code point before `pos` (0 at the start).
std::size_t previous(std::string_view text, std::size_t pos);
void append(std::string& out, char32_t cp);
std::size_t countCodePoints(std::string_view text);
// Whether a line may break before this character without a blank (CJK ideographs, kana, full-width
// punctuation).
bool breaksFreely(char32_t cp);

}  // namespace engine::ui::utf8
