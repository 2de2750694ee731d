#pragma once
// The text rules of a typed gift code and the gift pack each distribution channel redeems from.
#include <cstddef>
#include <string>
#include <string_view>

namespace Ambervale::Scripts::Utility {

inline constexpr std::size_t kGiftCodeLength = 6;  // in UTF-16 units

// Whether the code point is blank by the Unicode White_Space property (ordinary and full-width
// blanks, tabs, line and paragraph breaks, no-break spaces...).
[[nodiscard]] bool IsUnicodeBlank(char32_t codePoint);
// `text` (UTF-8) without the blanks at either end; inner blanks stay.
[[nodiscard]] std::string TrimBlanks(std::string_view text);
// The length of UTF-8 `text` in UTF-16 units: characters beyond the basic plane count twice. A
// malformed byte counts as one character.
[[nodiscard]] std::size_t Utf16Length(std::string_view text);

// The gift-pack name of a channel (exact, case-sensitive match), or empty when it has none.
[[nodiscard]] std::string_view GiftPackName(std::string_view market);

}  // namespace Ambervale::Scripts::Utility
