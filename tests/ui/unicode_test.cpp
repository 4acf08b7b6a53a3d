#include "ui/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

// Each code point against its bytes written out by hand (RFC 3629 and
// RFC 2781 examples and the edges of each length), and what stands in for
// what cannot be encoded.
TEST(Unicode, EncodesEachCodePointInUtf8AndUtf16) {
  struct Case {
    char32_t code_point;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {U'A', "A", u"A"},
      {0x7F, "\x7F", {0x7F}},
      {0x80, "\xC2\x80", {0x80}},
      {0xE9, "\xC3\xA9", {0xE9}},
      {0x7FF, "\xDF\xBF", {0x7FF}},
      {0x800, "\xE0\xA0\x80", {0x800}},
      {0x25A0, "\xE2\x96\xA0", {0x25A0}},
      {0xFFFD, "\xEF\xBF\xBD", {0xFFFD}},
      {0x10000, "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {0x1FB3B, "\xF0\x9F\xAC\xBB", {0xD83E, 0xDF3B}},  // a sextant mosaic
      {0x10FFFF, "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {0x110000, "\xEF\xBF\xBD", {0xFFFD}},  // beyond Unicode
  };
  for (const Case& c : cases) {
    std::string utf8;
    AppendUtf8(utf8, c.code_point);
    EXPECT_EQ(utf8, c.utf8) << std::hex << static_cast<uint32_t>(c.code_point);
    std::u16string utf16;
    AppendUtf16(utf16, c.code_point);
    EXPECT_EQ(utf16, c.utf16) << std::hex << static_cast<uint32_t>(c.code_point);
    std::wstring wide;
    AppendWide(wide, c.code_point);
    EXPECT_EQ(ToUtf8(wide), c.code_point > 0x10FFFF ? "\xEF\xBF\xBD" : c.utf8);
  }
  std::string lone;
  AppendUtf8(lone, 0xD800);
  EXPECT_EQ(lone, "\xEF\xBF\xBD");
}

// Wide text as UTF-8: a pair is one code point (as 16-bit wchar_t holds
// it), a half without its partner U+FFFD.
TEST(Unicode, WideTextJoinsSurrogatePairs) {
  const std::wstring pair{static_cast<wchar_t>(0xD83E), static_cast<wchar_t>(0xDF3B), L'x'};
  EXPECT_EQ(ToUtf8(pair), "\xF0\x9F\xAC\xBBx");
  const std::wstring lone{L'a', static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0xD800)};
  EXPECT_EQ(ToUtf8(lone), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(std::u32string_view(U"\u00DF\U0001FB00")), "\xC3\x9F\xF0\x9F\xAC\x80");
}

}  // namespace
}  // namespace ui
