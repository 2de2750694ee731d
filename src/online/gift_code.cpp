/*
 * Cleans and measures typed gift codes and maps a channel to its gift pack. Trimming and length
 * counting both walk the UTF-8 text with one decoder that passes at least one byte per step, so
 * malformed input cannot stall either loop. Nothing here keeps state: the tables are constants and
 * the results depend on the arguments alone.
 */
#include "online/gift_code.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/markets.h"
#include "rules/constants.h"

namespace Ambervale::Scripts::Utility {
namespace {

// Unicode's White_Space property (PropList.txt), sorted.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

using Constants = Ambervale::Scripts::Constants;
// The channels with a gift pack; every other channel has none.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kGiftPacks = {{
    {Markets::SDK_OPPO, Constants::gamepackname_oppo},
    {Markets::SDK_HUAWEI, Constants::gamepackname_huawei},
    {Markets::SDK_4399, Constants::gamepackname_4399},
    {Markets::SDK_TELECOM, Constants::gamepackname_telecom},
    {Markets::SDK_UNICOM, Constants::gamepackname_unicom},
    {Markets::SDK_XIAOMI, Constants::gamepackname_xiaomi},
    {Markets::SDK_VIVO, Constants::gamepackname_vivo},
    {Markets::SDK_COOLPAD, Constants::gamepackname_coolpad},
    {Markets::SDK_ALIYUN, Constants::gamepackname_aliyun},
    {Markets::SDK_UC, Constants::gamepackname_uc},
    {Markets::SDK_QIHOO, Constants::gamepackname_qihoo},
    {Markets::SDK_TENCENT, Constants::gamepackname_tencent},
    {Markets::SDK_BAIDU, Constants::gamepackname_baidu},
    {Markets::SDK_LENOVO, Constants::gamepackname_lenovo},
    {Markets::SDK_YYH, Constants::gamepackname_yyh},
    {Markets::SDK_DANGLE, Constants::gamepackname_dangle},
}};

// Outside the blank table and below 0x10000, so a malformed byte survives trimming and counts as
// one unit.
constexpr char32_t kMalformed = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character at `pos` and moves past it. A byte that does not start a well-formed
// sequence decodes as U+FFFD and is passed alone.
char32_t decode(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Sequence length, the lead byte's payload and the smallest value that needs this length.
  std::size_t length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  // 0xC0 and 0xC1 are left out since they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    lowest = 0x10000;
  } else {
    ++pos;
    return kMalformed;
  }
  // A sequence cut off by the end of the text gives up only its lead byte, and nothing past the
  // end is read.
  if (pos + length > text.size()) {
    ++pos;
    return kMalformed;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!isContinuation(byte)) {
      // Passing the lead alone lets the byte that broke the sequence be decoded afresh: E3 41
      // yields U+FFFD, then 'A'.
      ++pos;
      return kMalformed;
    }
    // Six payload bits per byte: E3 80 80 goes 0x3, 0xC0, 0x3000, the full-width blank.
    value = (value << 6) | (byte & 0x3F);
  }
  // E0 80 80 is overlong (0 is below 0x800), F4 90 80 80 reaches 0x110000 and ED A0 80 is the
  // surrogate 0xD800; the lead byte alone rules out none of them.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kMalformed;
  }
  pos += length;
  return value;
}

}  // namespace

bool IsUnicodeBlank(char32_t codePoint) {
  // The binary search relies on the table staying in ascending order.
  return std::binary_search(kWhiteSpace.begin(), kWhiteSpace.end(), codePoint);
}

std::string TrimBlanks(std::string_view text) {
  // Start of the first non-blank character and end of the last one.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // For " AB C " begin settles at 1 and end at 5, which gives "AB C".
    if (!IsUnicodeBlank(decode(text, pos))) {
      begin = std::min(begin, start);
      end = pos;
    }
  }
  // Empty or all-blank text leaves end at 0, so the result is empty.
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) units += decode(text, pos) >= 0x10000 ? 2 : 1;
  return units;
}

std::string_view GiftPackName(std::string_view market) {
  for (const auto& [channel, pack] : kGiftPacks) {
    if (channel == market) return pack;
  }
  return {};
}

}  // namespace Ambervale::Scripts::Utility
