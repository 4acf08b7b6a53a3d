#include "render/display_page.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "render/palette.h"
#include "stored_triplets.h"

namespace render {
namespace {

using test::EnhancementData;
using test::StoredTriplet;
using ui::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

constexpr uint8_t kFullBlock = 0x7F;  // all six sextants
constexpr uint8_t kFullBits = 0x5F;

// A page of spaces in rows 1..24 as the store hands them out (parity in
// bit 7); rows set from text, control codes as escapes.
struct Page {
  PageSource source;
  DisplayOptions options;
  CharTables english;

  Page() {
    for (size_t i = teletext::kHeaderCodedBytes; i < source.rows.size(); ++i) source.rows[i] = ttxenc::OddParity(' ');
    source.received = true;
    BuildCharTables(english, "ENG");
    options.tables = &english;
  }
  Page& Row(int row, std::string_view text, int column = 0) {
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < 40; ++i) {
      source.rows[static_cast<size_t>(row * 40 + column) + i] = ttxenc::OddParity(static_cast<uint8_t>(text[i]));
    }
    return *this;
  }
  Page& Triplets(std::initializer_list<uint32_t> values) {
    source.x26 = EnhancementData(values);
    return *this;
  }
  DisplayPage Build() const { return BuildDisplayPage(source, options); }
};

constexpr uint32_t Triplet(uint32_t address, uint32_t mode, uint32_t data) {
  return address | mode << 6 | data << 11;
}
// Row address triplets address rows 1..23 as 41..63, row 24 as 40.
constexpr uint32_t RowAddress(int row) { return row == 24 ? 40u : 40u + static_cast<uint32_t>(row); }
constexpr uint32_t SetActive(int row, int column) {
  return Triplet(RowAddress(row), 0x04, static_cast<uint32_t>(column));
}
constexpr uint32_t kTerminate = Triplet(63, 0x1F, 0);

std::string Text(const DisplayPage& page, int row, int first, int count) {
  std::string text;
  for (int c = first; c < first + count; ++c) {
    const char32_t ch = page.At(row, c).character;
    text += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return text;
}

// ---------------------------------------------------------------------------
// Level 1

// Each spacing attribute in column 5, "A" before it and "B" after: what the
// code's own cell (5) and the next one (6) get tells set-at from set-after.
TEST(DisplayPage, SpacingAttributesActSetAtOrSetAfter) {
  struct Case {
    const char* name;
    std::string before;  // codes in columns 0.. before the one tested
    uint8_t code;
    Rgb fg5, bg5, fg6, bg6;
    bool flash5, flash6, conceal5, conceal6, boxed5, boxed6;
    CellSize size5, size6;
  };
  constexpr CellSize N = CellSize::kNormal;
  const std::vector<Case> cases = {
      {"alpha red, after", "", 0x01, kWhite, kBlack, kRed, kBlack, false, false, false, false, false, false, N, N},
      {"alpha black, after", "", 0x00, kWhite, kBlack, kBlack, kBlack, false, false, false, false, false, false, N,
       N},
      {"flash, after", "", 0x08, kWhite, kBlack, kWhite, kBlack, false, true, false, false, false, false, N, N},
      {"steady, at", "\x08", 0x09, kWhite, kBlack, kWhite, kBlack, false, false, false, false, false, false, N, N},
      {"start box, after", "", 0x0B, kWhite, kBlack, kWhite, kBlack, false, false, false, false, false, true, N, N},
      {"end box, after", "\x0b", 0x0A, kWhite, kBlack, kWhite, kBlack, false, false, false, false, true, false, N, N},
      {"double height, after", "", 0x0D, kWhite, kBlack, kWhite, kBlack, false, false, false, false, false, false, N,
       CellSize::kDoubleHeight},
      {"normal size, at", "\x0d", 0x0C, kWhite, kBlack, kWhite, kBlack, false, false, false, false, false, false, N,
       N},
      {"conceal, at", "", 0x18, kWhite, kBlack, kWhite, kBlack, false, false, true, true, false, false, N, N},
      {"colour ends conceal, after", "\x18", 0x03, kWhite, kBlack, kYellow, kBlack, false, false, true, false, false,
       false, N, N},
      {"new background, at", "\x02", 0x1D, kGreen, kGreen, kGreen, kGreen, false, false, false, false, false, false,
       N, N},
      {"black background, at", "\x04\x1d", 0x1C, kBlue, kBlack, kBlue, kBlack, false, false, false, false, false,
       false, N, N},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    std::string row = c.before;
    row.resize(5, ' ');
    row += static_cast<char>(c.code);
    row += 'B';
    page.Row(3, row);
    const DisplayPage shown = page.Build();
    const DisplayCell& at = shown.At(3, 5);
    const DisplayCell& after = shown.At(3, 6);
    EXPECT_EQ(at.character, U' ');
    EXPECT_EQ(after.character, U'B');
    EXPECT_EQ(at.foreground, c.fg5);
    EXPECT_EQ(at.background, c.bg5);
    EXPECT_EQ(after.foreground, c.fg6);
    EXPECT_EQ(after.background, c.bg6);
    EXPECT_EQ(at.flash, c.flash5);
    EXPECT_EQ(after.flash, c.flash6);
    EXPECT_EQ(at.conceal, c.conceal5);
    EXPECT_EQ(after.conceal, c.conceal6);
    EXPECT_EQ(at.boxed, c.boxed5);
    EXPECT_EQ(after.boxed, c.boxed6);
    EXPECT_EQ(at.size, c.size5);
    EXPECT_EQ(after.size, c.size6);
  }
}

struct MosaicCell {
  int column;
  uint8_t bits;  // 0: not a mosaic
  bool separated;
  Rgb foreground;
};

void ExpectMosaics(const DisplayPage& page, int row, const std::vector<MosaicCell>& cells) {
  for (const MosaicCell& m : cells) {
    SCOPED_TRACE(m.column);
    const DisplayCell& cell = page.At(row, m.column);
    if (m.bits == 0) {
      EXPECT_NE(cell.glyph, CellGlyph::kMosaic);
      EXPECT_EQ(cell.character, U' ');
      continue;
    }
    EXPECT_EQ(cell.glyph, CellGlyph::kMosaic);
    EXPECT_EQ(cell.mosaic, m.bits);
    EXPECT_EQ(cell.separated, m.separated);
    EXPECT_EQ(cell.foreground, m.foreground);
  }
}

TEST(DisplayPage, HeldMosaics) {
  struct Case {
    const char* name;
    std::string row;
    std::vector<MosaicCell> cells;
  };
  const std::vector<Case> cases = {
      // Mosaic red, a block, hold, mosaic green (set-after: its own cell is
      // still red), mosaic yellow.
      {"across a colour change",
       "\x11\x7f\x1e\x12\x13\x35",
       {{1, kFullBits, false, kRed},
        {2, kFullBits, false, kRed},
        {3, kFullBits, false, kRed},
        {4, kFullBits, false, kGreen},
        {5, 0x15, false, kYellow}}},
      // Held in separated form, shown separated after contiguous is set again.
      {"keeps the form it was drawn in",
       "\x11\x1a\x7f\x19\x1e\x12",
       {{2, kFullBits, true, kRed}, {3, 0, false, kRed}, {4, kFullBits, true, kRed}, {5, kFullBits, true, kRed}}},
      // An alpha colour switches to text: its own cell still shows the held
      // block, and back in mosaics the held character has gone.
      {"cleared by an alphanumeric switch",
       "\x11\x7f\x1e\x01\x12\x1c",
       {{2, kFullBits, false, kRed}, {3, kFullBits, false, kRed}, {4, 0, false, kRed}, {5, 0, false, kGreen}}},
      {"ended by release, after",
       "\x11\x7f\x1e\x1f\x1c",
       {{3, kFullBits, false, kRed}, {4, 0, false, kRed}}},
      {"cleared by a size change", "\x11\x7f\x1e\x0d\x1c", {{3, kFullBits, false, kRed}, {4, 0, false, kRed}}},
      // Capitals shown through are not mosaics and are not held.
      {"not taken from blast-through", "\x11\x7f\x41\x1e", {{3, kFullBits, false, kRed}}},
      {"spaces without hold", "\x11\x7f\x1c\x1e", {{2, 0, false, kRed}, {3, kFullBits, false, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMosaics(Page().Row(5, c.row).Build(), 5, c.cells);
  }
}

TEST(DisplayPage, MosaicModeShowsCapitalsThroughAndSeparatedMosaics) {
  const DisplayPage page = Page().Row(2, "\x11\x41\x61\x5a\x1a\x61\x19\x61").Build();
  EXPECT_EQ(page.At(2, 1).glyph, CellGlyph::kCharacter);
  EXPECT_EQ(page.At(2, 1).character, U'A');
  EXPECT_EQ(page.At(2, 1).foreground, kRed);
  EXPECT_EQ(page.At(2, 3).character, U'Z');
  ExpectMosaics(page, 2, {{2, 0x41, false, kRed}, {5, 0x41, true, kRed}, {7, 0x41, false, kRed}});
  // A mosaic's character is the sextant block a text output shows.
  EXPECT_GE(page.At(2, 2).character, 0x1FB00u);
  EXPECT_LT(page.At(2, 2).character, 0x1FB3Cu);
}

TEST(DisplayPage, DoubleHeightCoversTheRowBelowWhereItIsDoubleHeight) {
  Page page;
  // Blue background from column 1, double height from column 3 on.
  page.Row(3, "\x04\x1d\x0d" "AB").Row(4, "XYZWV").Row(5, "next");
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.At(3, 3).size, CellSize::kDoubleHeight);
  EXPECT_EQ(shown.At(3, 3).character, U'A');
  EXPECT_EQ(shown.At(3, 2).size, CellSize::kNormal);
  // The lower row's own bytes are not shown: the halves of A and B, the rest
  // spaces in the colours of the row above.
  EXPECT_EQ(Text(shown, 4, 0, 6), "      ");
  EXPECT_EQ(shown.At(4, 3).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(4, 4).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(4, 3).background, kBlue);
  EXPECT_EQ(shown.At(4, 0).size, CellSize::kNormal);
  EXPECT_EQ(shown.At(4, 0).background, kBlack);
  EXPECT_EQ(shown.At(4, 2).background, kBlue);
  EXPECT_EQ(shown.At(4, 20).background, kBlue);
  EXPECT_EQ(Text(shown, 5, 0, 4), "next");
}

TEST(DisplayPage, DoubleHeightIsIgnoredInRows0And23And24) {
  Page page;
  page.Row(0, "\x0d" "AB", 8).Row(23, "\x0d" "AB").Row(24, "\x0d" "AB");
  const DisplayPage shown = page.Build();
  for (const int row : {0, 23, 24}) {
    SCOPED_TRACE(row);
    const int column = row == 0 ? 9 : 1;
    EXPECT_EQ(shown.At(row, column).size, CellSize::kNormal);
  }
  EXPECT_EQ(Text(shown, 24, 1, 2), "AB");
  EXPECT_EQ(Text(shown, 1, 8, 3), "   ");
}

TEST(DisplayPage, DoubleWidthAndDoubleSizeCoverTheirNeighbours) {
  Page page;
  page.Row(2, "\x0e" "AB" "\x0c" "CD");
  page.Row(6, "\x0f" "A" "\x0c" "B").Row(7, "lower");
  page.Row(9, "\x0e" "A", 38);
  const DisplayPage shown = page.Build();
  // Double width: B's cell is A's right half; the size goes on to the next
  // cell until normal size (set-at) ends it.
  EXPECT_EQ(shown.At(2, 1).size, CellSize::kDoubleWidth);
  EXPECT_EQ(shown.At(2, 1).character, U'A');
  EXPECT_EQ(shown.At(2, 2).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(2, 2).character, U' ');
  EXPECT_EQ(shown.At(2, 3).size, CellSize::kNormal);
  EXPECT_EQ(shown.At(2, 4).size, CellSize::kNormal);
  EXPECT_EQ(Text(shown, 2, 4, 2), "CD");
  // Double size: right, below and below right.
  EXPECT_EQ(shown.At(6, 1).size, CellSize::kDoubleSize);
  EXPECT_EQ(shown.At(6, 2).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(7, 1).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(7, 2).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(7, 3).size, CellSize::kNormal);
  EXPECT_EQ(Text(shown, 7, 0, 5), "     ");
  // Column 39 has nothing to its right to cover.
  EXPECT_EQ(shown.At(9, 39).size, CellSize::kNormal);
  EXPECT_EQ(shown.At(9, 39).character, U'A');
}

TEST(DisplayPage, ConcealAndFlashMarkTheirCells) {
  Page page;
  page.Row(1, "\x18" "AB" "\x01" "C").Row(2, "\x08" "A" "\x09" "B");
  const DisplayPage shown = page.Build();
  EXPECT_TRUE(shown.At(1, 1).conceal);
  EXPECT_TRUE(shown.At(1, 2).conceal);
  EXPECT_FALSE(shown.At(1, 4).conceal);
  EXPECT_EQ(shown.At(1, 1).character, U'A');  // hidden by the viewer, not here
  EXPECT_FALSE(shown.At(2, 0).flash);
  EXPECT_TRUE(shown.At(2, 1).flash);
  EXPECT_FALSE(shown.At(2, 2).flash);
  EXPECT_TRUE(shown.has_flash);

  const DisplayPage plain = Page().Row(1, "plain").Build();
  EXPECT_FALSE(plain.has_flash);
}

TEST(DisplayPage, HeaderShowsTheLabelOverItsCodedBytes) {
  for (const std::string_view label : {std::string_view("100/1"), std::string_view("")}) {
    SCOPED_TRACE(label);
    Page page;
    // Coded bytes that would be attributes (double height, alpha red) if they
    // were read as row bytes.
    for (size_t i = 0; i < 8; ++i) page.source.rows[i] = ttxenc::OddParity(i % 2 == 0 ? 0x0D : 0x01);
    page.Row(0, "Header", 8);
    page.options.label = label;
    const DisplayPage shown = page.Build();
    EXPECT_EQ(Text(shown, 0, 0, 8), label.empty() ? "        " : " 100/1  ");
    for (int column = 1; column <= 6; ++column) EXPECT_EQ(shown.At(0, column).foreground, kYellow);
    EXPECT_EQ(Text(shown, 0, 8, 6), "Header");
    for (int column = 0; column < 14; ++column) {
      EXPECT_EQ(shown.At(0, column).size, CellSize::kNormal);
      if (column >= 8) {
        EXPECT_EQ(shown.At(0, column).foreground, kWhite);
      }
    }
  }
}

TEST(DisplayPage, ByteFailingItsParityCheckShowsAsSpaceAndActsAsNothing) {
  Page page;
  page.Row(1, "\x01" "AB");
  page.source.rows[40 + 2] ^= 0x80;  // the 'B'
  page.Row(2, "\x01" "AB");
  page.source.rows[80] ^= 0x80;  // the alpha red
  const DisplayPage shown = page.Build();
  EXPECT_EQ(Text(shown, 1, 1, 2), "A ");
  EXPECT_EQ(shown.At(1, 1).foreground, kRed);
  EXPECT_EQ(shown.At(2, 1).foreground, kWhite);
}

// ---------------------------------------------------------------------------
// Characters

TEST(DisplayPage, PageOwnNationalOptionOrTheForcedTables) {
  CharTables automatic;
  BuildAutomaticCharTables(automatic);
  const CharTables& german = PageCharTables(0x01);
  const CharTables& czech_slovak = PageCharTables(0x06);
  CharTables czech;
  BuildCharTables(czech, "CZE");
  const auto shown = [](const CharTables* tables, uint8_t national_option) {
    Page page;
    page.options.tables = tables;
    page.source.header.national_option = national_option;
    page.Row(1, "[\\]");
    return page.Build();
  };
  // Option 1 of region 0 is German, 6 Czech/Slovak (ETS 300 706 table 32).
  for (const CharTables* tables : std::array<const CharTables*, 2>{nullptr, &automatic}) {
    EXPECT_EQ(shown(tables, 1).At(1, 0).character, german.G0Map[0x5B - 0x20]);
    EXPECT_EQ(shown(tables, 6).At(1, 1).character, czech_slovak.G0Map[0x5C - 0x20]);
  }
  EXPECT_EQ(shown(&czech, 1).At(1, 0).character, czech.G0Map[0x5B - 0x20]);
  // Every G0 set has the filled block at 0x7F.
  Page block;
  block.Row(1, "\x7f");
  EXPECT_EQ(block.Build().At(1, 0).character, U'\u25A0');
}

// ---------------------------------------------------------------------------
// X/26

TEST(DisplayPage, EnhancementCharacters) {
  CharTables english;
  BuildCharTables(english, "ENG");
  struct Case {
    const char* name;
    std::vector<uint32_t> triplets;
    int row, column;
    char32_t expected;
  };
  const std::vector<Case> cases = {
      {"acute", {SetActive(1, 0), Triplet(5, 0x12, 'E')}, 1, 5, U'É'},
      {"grave, lower case", {SetActive(7, 3), Triplet(9, 0x11, 'e')}, 7, 9, U'è'},
      {"circumflex in column 0", {SetActive(2, 0), Triplet(0, 0x13, 'o')}, 2, 0, U'ô'},
      {"no mark: @ for 0x2A", {SetActive(1, 0), Triplet(4, 0x10, 0x2A)}, 1, 4, U'@'},
      {"no mark: the plain letter", {SetActive(1, 0), Triplet(4, 0x10, 'A')}, 1, 4, U'A'},
      {"G2", {SetActive(5, 10), Triplet(12, 0x0F, 0x41)}, 5, 12, english.G2Map[0x41 - 0x20]},
      {"G0", {SetActive(5, 0), Triplet(12, 0x09, 'q')}, 5, 12, U'q'},
      {"row 24", {SetActive(24, 0), Triplet(3, 0x12, 'e')}, 24, 3, U'é'},
      // Every page starts at row 0, column 0; row 0 keeps its label.
      {"from the first row", {Triplet(12, 0x12, 'e')}, 0, 12, U'é'},
      {"not over the label", {Triplet(3, 0x12, 'e')}, 0, 3, U'0'},
      {"address row 0", {SetActive(9, 0), Triplet(63, 0x07, 0), Triplet(20, 0x12, 'a')}, 0, 20, U'á'},
      {"data below 0x20 places nothing", {SetActive(1, 0), Triplet(4, 0x12, 0x05)}, 1, 4, U'x'},
      {"after termination nothing", {SetActive(1, 0), kTerminate, Triplet(4, 0x12, 'e')}, 1, 4, U'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.options.label = "100/1";
    page.Row(c.row, std::string(40, 'x'));
    page.source.x26 = {};
    size_t offset = 0;
    for (const uint32_t value : c.triplets) {
      for (const uint8_t byte : StoredTriplet(value)) page.source.x26[offset++] = byte;
    }
    EXPECT_EQ(page.Build().At(c.row, c.column).character, c.expected);
  }
}

// A G0 character triplet names the basic set's character, whatever the
// page's national option puts at that code (0x40 is "à" on a French page).
TEST(DisplayPage, EnhancementG0CharactersIgnoreTheNationalOption) {
  Page page;
  page.options.tables = nullptr;
  page.source.header.national_option = 4;  // French
  page.Row(19, std::string(40, '*'));
  page.Triplets({SetActive(19, 0), Triplet(24, 0x10, 0x40), Triplet(26, 0x12, 'e')});
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.At(19, 24).character, U'@');
  EXPECT_EQ(shown.At(19, 26).character, U'é');
  EXPECT_EQ(shown.At(19, 25).character, U'*');
}

TEST(DisplayPage, UncorrectableTripletsAreIgnored) {
  Page page;
  page.Row(1, std::string(40, 'x'));
  page.Triplets({SetActive(1, 0), Triplet(4, 0x12, 'e'), Triplet(6, 0x12, 'e')});
  page.source.x26[3] ^= 0x03;  // two bits of the second triplet
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.At(1, 4).character, U'x');
  EXPECT_EQ(shown.At(1, 6).character, U'é');
}

TEST(DisplayPage, EnhancementCharactersKeepTheCellsLevel1Attributes) {
  Page page;
  page.Row(1, "\x01" "xx" "\x1d" "xx");
  page.Triplets({SetActive(1, 0), Triplet(2, 0x12, 'e'), Triplet(3, 0x0F, 0x23)});
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.At(1, 2).foreground, kRed);
  // A character over a spacing attribute: the attribute still acts.
  EXPECT_EQ(shown.At(1, 3).background, kRed);
  EXPECT_EQ(shown.At(1, 4).background, kRed);
}

// Attribute triplets act from their column to the end of the row or to a
// level 1 attribute of their kind.
TEST(DisplayPage, EnhancementAttributes) {
  const Rgb half_red = kDefaultColourMap[9];
  const Rgb clut2_0 = kDefaultColourMap[16];
  Page page;
  page.Row(1, "abcdefg" "\x02" "hijk" "\x1d" "lmn");
  page.Row(2, "abcdefghij");
  page.Row(3, "\x11" "abcdef");
  page.Triplets({SetActive(1, 0), Triplet(5, 0x00, 9), Triplet(6, 0x03, 16),
                 SetActive(2, 0), Triplet(2, 0x07, 1), Triplet(4, 0x0C, 0x04), Triplet(6, 0x0C, 0x10),
                 SetActive(3, 0), Triplet(2, 0x01, 0x7F), Triplet(3, 0x0C, 0x20), Triplet(4, 0x02, 0x21),
                 Triplet(5, 0x01, 0x41)});
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.At(1, 4).foreground, kWhite);
  EXPECT_EQ(shown.At(1, 5).foreground, half_red);
  EXPECT_EQ(shown.At(1, 7).foreground, half_red);  // alpha green acts after its cell
  EXPECT_EQ(shown.At(1, 8).foreground, kGreen);
  EXPECT_EQ(shown.At(1, 5).background, kBlack);
  EXPECT_EQ(shown.At(1, 6).background, clut2_0);
  EXPECT_EQ(shown.At(1, 11).background, clut2_0);
  EXPECT_EQ(shown.At(1, 12).background, kGreen);  // new background acts at its cell
  // Flash from column 2, conceal from 4, inverted from 6 (display attributes
  // replace each other).
  EXPECT_FALSE(shown.At(2, 1).flash);
  EXPECT_TRUE(shown.At(2, 2).flash);
  EXPECT_TRUE(shown.At(2, 9).flash);
  EXPECT_FALSE(shown.At(2, 3).conceal);
  EXPECT_TRUE(shown.At(2, 4).conceal);
  EXPECT_FALSE(shown.At(2, 6).conceal);
  EXPECT_EQ(shown.At(2, 6).foreground, kBlack);
  EXPECT_EQ(shown.At(2, 6).background, kWhite);
  EXPECT_TRUE(shown.has_flash);
  // A G1 block, separated from column 3 on, a G3 character, a G0 letter by
  // the block mosaic mode.
  ExpectMosaics(shown, 3, {{2, kFullBits, false, kRed}, {3, 0x43, true, kRed}});
  EXPECT_EQ(shown.At(3, 4).glyph, CellGlyph::kSmoothMosaic);
  EXPECT_EQ(shown.At(3, 4).mosaic, 0x21);
  EXPECT_EQ(shown.At(3, 5).glyph, CellGlyph::kCharacter);
  EXPECT_EQ(shown.At(3, 5).character, U'A');
}

TEST(DisplayPage, EnhancementDoubleSize) {
  Page page;
  page.Row(4, "abcdef").Row(5, "ABCDEF").Row(10, "\x0d" "AB");
  page.Triplets({SetActive(4, 0), Triplet(1, 0x0C, 0x01), Triplet(1, 0x09, 'X'), Triplet(2, 0x0C, 0x00),
                 Triplet(3, 0x0C, 0x41), Triplet(3, 0x09, 'Y'), SetActive(10, 0), Triplet(2, 0x03, 2)});
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.At(4, 1).size, CellSize::kDoubleHeight);
  EXPECT_EQ(shown.At(4, 1).character, U'X');
  EXPECT_EQ(shown.At(5, 1).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(5, 2).character, U'C');
  EXPECT_EQ(shown.At(4, 3).size, CellSize::kDoubleSize);
  EXPECT_EQ(shown.At(4, 4).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(5, 3).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(5, 4).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(5, 5).character, U'F');
  // The lower half of level 1 double height in the colour a triplet gave it.
  EXPECT_EQ(shown.At(11, 2).size, CellSize::kCovered);
  EXPECT_EQ(shown.At(11, 2).background, kGreen);
  EXPECT_EQ(shown.At(11, 1).background, kBlack);
}

// ---------------------------------------------------------------------------
// Level 2.5 colours: X/28/0, M/29/0

// The fields of an X/28/0 or M/29/0 format 1 packet (ETS 300 706 §9.4.2), as
// its 13 triplets as stored.
struct Extension {
  uint32_t designation = 0;
  std::array<uint32_t, 16> colours{};  // 0xRGB, entries 16..31
  uint32_t screen = 0, row = 0, black_substitution = 0, remapping = 0;
};

std::array<uint8_t, kTripletPacketSize> Encode(const Extension& e) {
  std::array<uint32_t, 13> values{};
  unsigned position = 0;
  const auto put = [&](uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i, ++position) values[position / 18] |= (value >> i & 1u) << (position % 18);
  };
  put(0, 4);  // page function: basic level one page
  put(0, 3);
  put(e.designation, 7);
  put(0, 7);
  put(0, 7);
  for (const uint32_t rgb : e.colours) put((rgb >> 8 & 0xF) | (rgb >> 4 & 0xF) << 4 | (rgb & 0xF) << 8, 12);
  put(e.screen, 5);
  put(e.row, 5);
  put(e.black_substitution, 1);
  put(e.remapping, 3);
  EXPECT_EQ(position, 13u * 18u);
  std::array<uint8_t, kTripletPacketSize> bytes{};
  for (size_t i = 0; i < values.size(); ++i) {
    const auto triplet = StoredTriplet(values[i]);
    std::copy(triplet.begin(), triplet.end(), bytes.begin() + static_cast<std::ptrdiff_t>(3 * i));
  }
  return bytes;
}

TEST(DisplayPage, ColourMapAndDefaultsFromThePageOverItsMagazine) {
  Extension magazine;
  magazine.screen = 4;  // blue
  magazine.colours[1] = 0x123;
  Extension own;
  own.screen = 2;  // green
  own.colours[1] = 0xF80;
  own.remapping = 5;  // foreground CLUT 2, background CLUT 1
  const Rgb magazine_17{0x11, 0x22, 0x33};
  const Rgb own_17{0xFF, 0x88, 0x00};

  Page page;
  page.Row(1, "\x01" "red" "\x1d" "bg").Row(2, "\x01" "x" "\x1d" "y");
  page.Triplets({SetActive(1, 0), Triplet(1, 0x00, 17)});
  page.source.m29_0 = Encode(magazine);
  const DisplayPage from_magazine = page.Build();
  EXPECT_EQ(from_magazine.screen_color, kBlue);
  EXPECT_EQ(from_magazine.At(1, 1).foreground, magazine_17);
  EXPECT_EQ(from_magazine.At(1, 5).background, kRed);

  page.source.x28_0 = Encode(own);
  const DisplayPage from_page = page.Build();
  EXPECT_EQ(from_page.screen_color, kGreen);
  EXPECT_EQ(from_page.At(1, 1).foreground, own_17);
  // Remapped: alpha red is CLUT 2 entry 1, new background CLUT 1 entry 1.
  EXPECT_EQ(from_page.At(2, 1).foreground, own_17);
  EXPECT_EQ(from_page.At(2, 3).background, kDefaultColourMap[9]);
  EXPECT_EQ(from_magazine.At(2, 1).foreground, kRed);

  // A packet with an uncorrectable triplet is not used.
  page.source.x28_0[7] ^= 0x06;
  EXPECT_EQ(page.Build().screen_color, kBlue);
}

TEST(DisplayPage, CharacterSetRegionFromX28OrM29) {
  const CharTables& turkish = PageCharTables(0x16);
  const CharTables& czech = PageCharTables(0x06);
  ASSERT_NE(turkish.G0Map[0x5B - 0x20], czech.G0Map[0x5B - 0x20]);
  Page page;
  page.options.tables = nullptr;
  page.source.header.national_option = 6;
  page.Row(1, "[");
  EXPECT_EQ(page.Build().At(1, 0).character, czech.G0Map[0x5B - 0x20]);
  Extension region2;
  region2.designation = 0x10;  // region 2; the option comes from the header
  page.source.m29_0 = Encode(region2);
  EXPECT_EQ(page.Build().At(1, 0).character, turkish.G0Map[0x5B - 0x20]);
  Extension region0;
  page.source.x28_4 = Encode(region0);  // the page's own over its magazine's
  EXPECT_EQ(page.Build().At(1, 0).character, czech.G0Map[0x5B - 0x20]);
  page.source.x28_0 = Encode(region2);  // designation 0 over 4
  EXPECT_EQ(page.Build().At(1, 0).character, turkish.G0Map[0x5B - 0x20]);
}

TEST(DisplayPage, ScreenAndRowColoursAndBlackBackgroundSubstitution) {
  Extension substitute;
  substitute.row = 1;  // red
  substitute.black_substitution = 1;
  Page page;
  page.source.x28_0 = Encode(substitute);
  page.Row(6, "\x04\x1d" "x" "\x1c" "y");
  page.Row(7, "plain");
  page.Triplets({Triplet(RowAddress(3), 0x00, 5), Triplet(RowAddress(5), 0x01, 4), SetActive(7, 0),
                 Triplet(2, 0x03, 8)});
  const DisplayPage shown = page.Build();
  EXPECT_EQ(shown.screen_color, kMagenta);
  // Black backgrounds show the row colour: the default one, and row 5's own.
  EXPECT_EQ(shown.At(2, 0).background, kRed);
  EXPECT_EQ(shown.At(5, 0).background, kBlue);
  EXPECT_EQ(shown.At(6, 0).background, kRed);
  EXPECT_EQ(shown.At(6, 2).background, kBlue);  // new background is not black
  EXPECT_EQ(shown.At(6, 3).background, kRed);
  // Transparent (CLUT 1 entry 0) shows the row colour too.
  EXPECT_EQ(shown.At(7, 2).background, kRed);

  // Row colour for this row and those below; without substitution it shows
  // only where the background is transparent.
  Page rows;
  rows.Triplets({Triplet(RowAddress(5), 0x01, 0x60 | 2), SetActive(9, 0), Triplet(2, 0x03, 8)});
  const DisplayPage below = rows.Build();
  EXPECT_EQ(below.At(9, 2).background, kGreen);
  EXPECT_EQ(below.At(9, 1).background, kBlack);
  EXPECT_EQ(below.At(4, 1).background, kBlack);
}

// ---------------------------------------------------------------------------
// Bad input

void ExpectConsistent(const DisplayPage& page) {
  for (int row = 0; row < teletext::kPageRows; ++row) {
    for (int column = 0; column < teletext::kPageColumns; ++column) {
      const DisplayCell& cell = page.At(row, column);
      if (cell.size == CellSize::kDoubleWidth || cell.size == CellSize::kDoubleSize) {
        ASSERT_LT(column, 39);
        ASSERT_EQ(page.At(row, column + 1).size, CellSize::kCovered) << row << "," << column;
      }
      if (cell.size == CellSize::kDoubleHeight || cell.size == CellSize::kDoubleSize) {
        ASSERT_GE(row, 1);
        ASSERT_LE(row, 22);
        ASSERT_EQ(page.At(row + 1, column).size, CellSize::kCovered) << row << "," << column;
      }
      if (cell.size == CellSize::kCovered) {
        ASSERT_EQ(cell.character, U' ');
      }
      ASSERT_GE(cell.character, 0x20u);
    }
  }
}

TEST(DisplayPage, GarbageBuildsAConsistentPage) {
  std::mt19937 random(22);
  std::uniform_int_distribution<int> byte(0, 255);
  CharTables german;
  BuildCharTables(german, "DEU");
  for (int run = 0; run < 3000; ++run) {
    PageSource source;
    for (uint8_t& b : source.rows) b = static_cast<uint8_t>(byte(random));
    // Half of the runs with triplets that are valid code words, so that
    // their positions, modes and data reach past the Hamming check.
    const bool coded = run % 2 == 0;
    for (size_t i = 0; i < source.x26.size(); i += 3) {
      if (coded) {
        const auto t = StoredTriplet(static_cast<uint32_t>(byte(random) | byte(random) << 8 | byte(random) << 16) &
                                     0x3FFFFu);
        std::copy(t.begin(), t.end(), source.x26.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        for (size_t k = 0; k < 3; ++k) source.x26[i + k] = static_cast<uint8_t>(byte(random));
      }
    }
    for (auto* packet : {&source.x28_0, &source.x28_4, &source.m29_0, &source.m29_4}) {
      for (size_t i = 0; i < packet->size(); i += 3) {
        const auto t = StoredTriplet(static_cast<uint32_t>(byte(random) | byte(random) << 8 | byte(random) << 16) &
                                     0x3FFFFu);
        std::copy(t.begin(), t.end(), packet->begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    source.header.national_option = static_cast<uint8_t>(byte(random));
    DisplayOptions options;
    options.tables = run % 3 == 0 ? &german : nullptr;
    options.label = run % 5 == 0 ? std::string_view("\x01\xff\x80" "abcdefgh") : std::string_view("100/1");
    const DisplayPage page = BuildDisplayPage(source, options);
    ExpectConsistent(page);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace render
