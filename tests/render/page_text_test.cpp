// The page as text: the cells of the page as shown, and the export file's
// lines.

#include "render/page_text.h"

#include <gtest/gtest.h>

#include <bit>

#include "ui/headless/headless_platform.h"

namespace render {
namespace {

class ExportTextTest : public ::testing::Test {
 protected:
  void Put(int row, int column, std::u32string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      page.rows[static_cast<size_t>(row)][static_cast<size_t>(column) + i].character = text[i];
    }
  }
  DisplayCell& Cell(int row, int column) {
    return page.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  std::vector<uint8_t> Export(std::string_view language) {
    return ExportText(BuildExportRows(page), language, platform);
  }
  std::string Line(const std::vector<uint8_t>& bytes, size_t line) {
    return std::string(bytes.begin() + static_cast<long>(line * 42), bytes.begin() + static_cast<long>(line * 42 + 42));
  }

  DisplayPage page;
  ui::headless::HeadlessPlatform platform;  // Latin-1, '?' beyond
};

TEST_F(ExportTextTest, EveryLineIsFortyCharactersAndCrLf) {
  const auto bytes = Export("ENG");
  ASSERT_EQ(bytes.size(), 24u * 42);
  for (size_t line = 0; line < 24; ++line) {
    EXPECT_EQ(Line(bytes, line), std::string(40, ' ') + "\r\n") << line;
  }
}

// What a TV would not show is blank; what is only hidden for a while
// (concealed, the off phase of a flash) is written, as it was sent.
TEST_F(ExportTextTest, CoveredCellsAreBlankAndConcealedOrFlashingTextIsWritten) {
  Put(3, 0, U"ABCDEF");
  Cell(3, 0).size = CellSize::kDoubleSize;
  Cell(3, 1).size = CellSize::kCovered;
  Cell(3, 2).conceal = true;
  Cell(3, 3).flash = true;
  Cell(3, 4).glyph = CellGlyph::kMosaic;
  Put(4, 0, U"xy");
  Cell(4, 0).size = CellSize::kCovered;
  Cell(4, 1).size = CellSize::kCovered;
  const auto rows = BuildExportRows(page);
  EXPECT_EQ(rows[3].substr(0, 6), L"A CDEF");
  EXPECT_EQ(rows[4].substr(0, 2), L"  ");
  EXPECT_EQ(Line(Export("ENG"), 3).substr(0, 6), "A CDEF");
}

TEST_F(ExportTextTest, CharactersComeOutAsTheCodePageHoldsThem) {
  Put(7, 10, U"\u00E9\u25A0\U0001FB00\u2018");  // é, the filled block, a sextant, a G2 quote
  const auto rows = BuildExportRows(page);
  ASSERT_EQ(rows[7].size(), sizeof(wchar_t) >= 4 ? 40u : 41u);  // the sextant a surrogate pair in UTF-16
  EXPECT_EQ(rows[7][10], L'\u00E9');
  const std::string line = Line(Export("FRA"), 7);
  EXPECT_EQ(line.substr(10, 4), "\xE9???");  // no DEL byte for the block
  EXPECT_EQ(line.size(), 42u);
}

TEST_F(ExportTextTest, ArabicPagesHaveTwentyFiveReversedLines) {
  Put(0, 0, U"0");
  Put(0, 39, U"9");
  Put(24, 0, U"5");
  const auto bytes = Export("ARA");
  ASSERT_EQ(bytes.size(), 25u * 42);
  EXPECT_EQ(Line(bytes, 0)[0], '9');
  EXPECT_EQ(Line(bytes, 0)[39], '0');
  EXPECT_EQ(Line(bytes, 24)[39], '5');
}

// Through the character tables: the Turkish 0x23 is the lira sign, which
// the test's code page lacks, so no zero byte.
TEST(ExportText, TheTurkishCurrencySignIsNoZeroByte) {
  PageSource source;
  source.rows[3 * 40] = '#';  // odd parity as it is
  source.received = true;
  CharTables tables;
  BuildCharTables(tables, "TUR");
  const ui::headless::HeadlessPlatform platform;
  const auto bytes = ExportText(BuildExportRows(BuildDisplayPage(source, {&tables, ""})), "TUR", platform);
  ASSERT_EQ(bytes.size(), 24u * 42);
  EXPECT_EQ(bytes[3 * 42], '?');
}

// The page from the stored bytes: the text reads what the page as shown
// holds, row 0's coded bytes giving way to the label.
TEST(BuildExportRows, ReadsThePageAsShown) {
  PageSource source;
  const std::string_view stored = "Text";
  for (size_t i = 0; i < stored.size(); ++i) {
    const auto code = static_cast<uint8_t>(stored[i]);
    source.rows[5 * 40 + 2 + i] = static_cast<uint8_t>(code | (std::popcount(code) % 2 == 0 ? 0x80 : 0));  // odd parity
  }
  source.rows[0] = 0x15;  // a coded byte, not a character
  source.received = true;
  CharTables tables;
  BuildCharTables(tables, "ENG");
  const auto rows = BuildExportRows(BuildDisplayPage(source, {&tables, ""}));
  EXPECT_EQ(rows[5].substr(0, 8), L"  Text  ");
  EXPECT_EQ(rows[0].substr(0, 8), std::wstring(8, L' '));
}

}  // namespace
}  // namespace render
