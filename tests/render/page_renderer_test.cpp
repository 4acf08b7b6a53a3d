#include "render/page_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "realistic_stream.h"
#include "teletext/acquisition.h"
#include "ui/headless/headless_backend.h"

namespace render {
namespace {

using ui::Rgb;
using ui::headless::HeadlessBitmap;
using ui::headless::TextRecord;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kFlashingRed{128, 0, 0};

// A page of spaces, rows as the store hands them out: parity in bit 7.
struct Page {
  std::array<uint8_t, teletext::kSlotSize> bytes{};
  Page() { bytes.fill(ttxenc::OddParity(' ')); }
  Page& Row(int row, std::string_view text) {
    for (size_t i = 0; i < text.size() && i < 40; ++i) {
      bytes[static_cast<size_t>(row) * 40 + i] = ttxenc::OddParity(static_cast<uint8_t>(text[i]));
    }
    return *this;
  }
};

class PageRendererTest : public ::testing::Test {
 protected:
  PageRendererTest() { BuildCharTables(tables, "ENG"); }

  // Lays the page out the way RenderPage does, with the viewer's font.
  void Layout(const Page& page, int width = 320, int height = 384,
              std::string_view label = "100/1") {
    bitmap.SetSize(width, height);
    bitmap.Canvas().SetFont(teletext_font);
    bitmap.Log().ClearLog();
    renderer.LayoutPage(bitmap, page.bytes, label);
  }

  // The last text output at the top-left corner of a cell.
  const TextRecord* CellText(int row, int column) const {
    const auto& texts = bitmap_log();
    const int x = column * renderer.CellWidth;
    const int y = row * renderer.CellHeight;
    const auto found = std::find_if(texts.rbegin(), texts.rend(),
                                    [&](const TextRecord& t) { return t.x == x && t.y == y; });
    return found == texts.rend() ? nullptr : &*found;
  }
  std::u16string RowText(int row, int first, int count) const {
    std::u16string text;
    for (int c = first; c < first + count; ++c) {
      const TextRecord* record = CellText(row, c);
      text += record != nullptr ? record->text : u"?";
    }
    return text;
  }
  // A pixel inside a cell, clear of the neighbours' overlap.
  Rgb CellPixel(int row, int column, int dx = 1, int dy = 1) const {
    return bitmap.Pixel(column * renderer.CellWidth + dx, row * renderer.CellHeight + dy);
  }
  const std::vector<TextRecord>& bitmap_log() const {
    return const_cast<HeadlessBitmap&>(bitmap).Log().Texts();
  }

  teletext::Acquisition acquisition;
  CharTables tables;
  ActivePosition position;
  ui::Font teletext_font = DefaultTeletextFont();
  PageRenderer renderer{acquisition, tables, position, teletext_font};
  HeadlessBitmap bitmap;
};

TEST_F(PageRendererTest, TheGridFollowsTheBitmapAndTheFontTheCellHeight) {
  struct Case {
    int width, height;
    int cell_width, cell_height;
    int font_size;  // the headless font is ceil(size * 4 / 3) pixels high
  };
  for (const Case& c : {Case{325, 390, 8, 16, 12}, Case{1280, 1080, 32, 45, 33},
                        Case{682, 768, 17, 32, 24}, Case{220, 180, 5, 7, 5}}) {
    Layout(Page(), c.width, c.height);
    EXPECT_EQ(renderer.CellWidth, c.cell_width) << c.width;
    EXPECT_EQ(renderer.CellHeight, c.cell_height) << c.height;
    EXPECT_EQ(bitmap.Width(), 40 * c.cell_width);
    EXPECT_EQ(bitmap.Height(), 24 * c.cell_height);
    const TextRecord* text = CellText(5, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font.size, c.font_size) << c.height;
    EXPECT_EQ(text->font.name, L"Courier New");
    EXPECT_LE(bitmap.Log().ExtentCount(), 49u);
  }
}

TEST_F(PageRendererTest, AFontThatNeverFitsStopsAtOnePointAfterFortyNineTries) {
  Layout(Page(), 40, 24);  // one pixel per cell
  EXPECT_EQ(bitmap.Log().ExtentCount(), 49u);
  ASSERT_NE(CellText(0, 8), nullptr);
  EXPECT_EQ(CellText(0, 8)->font.size, 1);
}

TEST_F(PageRendererTest, TheLabelReplacesTheAddressBytesInYellowThenTheHeaderIsWhite) {
  struct Case {
    std::string_view label;
    std::u16string_view shown;
  };
  for (const Case& c : {Case{"100/1", u"100/1 "}, Case{"12", u"12    "}, Case{"123/45X", u"123/45"}}) {
    Page page;
    page.Row(0, "\x15\x02\x15\x15\x49\x15\x15\x15" "ARTE");  // coded address bytes
    Layout(page, 320, 384, c.label);
    EXPECT_EQ(RowText(0, 1, 6), c.shown) << c.label;
    for (int column = 0; column < 8; ++column) {
      EXPECT_EQ(CellText(0, column)->ink, column < 7 ? kYellow : kWhite) << column;
    }
    EXPECT_EQ(RowText(0, 0, 1), u" ");
    EXPECT_EQ(RowText(0, 7, 5), u" ARTE");
    EXPECT_EQ(CellText(0, 8)->ink, kWhite);
  }
}

TEST_F(PageRendererTest, RussianTablesPickTheRussianFontCharsetAndAllOthersTurkish) {
  for (const auto& [language, charset] : {std::pair{"RUS", ui::kRussianCharset},
                                          std::pair{"UKR", ui::kTurkishCharset},
                                          std::pair{"ENG", ui::kTurkishCharset},
                                          std::pair{"", ui::kTurkishCharset}}) {
    BuildCharTables(tables, language);
    Layout(Page().Row(1, "A"));
    EXPECT_EQ(CellText(1, 0)->font.charset, charset) << language;
  }
}

TEST_F(PageRendererTest, MosaicCodesFillTheirSextantsInInk) {
  // Sextant centres: left/right column, top/middle/bottom row.
  struct Case {
    uint8_t code;
    std::array<bool, 6> filled;  // top left, top right, middle left, middle right, bottom left, bottom right
  };
  const Case kCases[] = {
      {0x7F, {true, true, true, true, true, true}},
      {0x20, {false, false, false, false, false, false}},
      {0x41, {false, false, false, false, false, false}},  // capitals: paper only
      {0x5F, {false, false, false, false, false, false}},
      {0x21, {true, false, false, false, false, false}},
      {0x2A, {false, true, false, true, false, false}},
      {0x35, {true, false, true, false, true, false}},
      {0x60, {false, false, false, false, false, true}},
  };
  // Mosaic white on a blue background.
  for (const Case& c : kCases) {
    std::string row = "\x04\x1D\x17";
    row += static_cast<char>(c.code);
    Layout(Page().Row(2, row));
    const int w1 = 320 / 80 + 1;
    const int h1 = 384 / 72 + 1;
    for (int s = 0; s < 6; ++s) {
      const Rgb expected = c.filled[static_cast<size_t>(s)] ? kWhite : kBlue;
      EXPECT_EQ(CellPixel(2, 3, (s % 2) * w1 + 1, (s / 2) * h1 + 1), expected)
          << std::hex << int{c.code} << " sextant " << s;
    }
    EXPECT_EQ(CellText(2, 3), nullptr) << "mosaics use no font";
  }
}

TEST_F(PageRendererTest, SeparatedMosaicsLookLikeContiguousOnes) {
  auto pixels = [this] {
    std::vector<Rgb> all;
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) all.push_back(bitmap.Pixel(x, y));
    }
    return all;
  };
  Layout(Page().Row(3, "\x11\x19\x7F\x35\x6A"));
  const std::vector<Rgb> contiguous = pixels();
  ASSERT_EQ(CellPixel(3, 2), kRed);
  Layout(Page().Row(3, "\x11\x1A\x7F\x35\x6A"));
  EXPECT_TRUE(pixels() == contiguous);
}

TEST_F(PageRendererTest, BoxedTextSwapsInkAndPaper) {
  Layout(Page().Row(4, "\x04\x1D\x03" "A\x0B" "B\x0A" "C"));
  const TextRecord* before = CellText(4, 3);
  const TextRecord* boxed = CellText(4, 5);
  const TextRecord* after = CellText(4, 7);
  EXPECT_EQ(before->ink, kYellow);
  EXPECT_EQ(before->paper, kBlue);
  EXPECT_EQ(boxed->text, u"B");
  EXPECT_EQ(boxed->ink, kBlue);
  EXPECT_EQ(boxed->paper, kYellow);
  EXPECT_EQ(after->ink, kYellow);
  EXPECT_EQ(after->paper, kBlue);
}

TEST_F(PageRendererTest, NewBackgroundTakesItsOwnCellUnlessHoldDefersIt) {
  Layout(Page().Row(5, "\x01\x1D" "A").Row(6, "\x01\x1E\x1D" "A"));
  EXPECT_EQ(CellText(5, 1)->paper, kRed);
  EXPECT_EQ(CellPixel(5, 1), kRed);
  EXPECT_EQ(CellText(6, 2)->paper, kBlack);
  EXPECT_EQ(CellPixel(6, 2), kBlack);
  EXPECT_EQ(CellText(6, 3)->paper, kRed);
  EXPECT_EQ(CellText(6, 3)->text, u"A");
}

TEST_F(PageRendererTest, AttributesAreSpacesAndEveryRowStartsWhiteOnBlack) {
  Layout(Page().Row(7, "\x02\x1D\x01" "x").Row(8, "y"));
  EXPECT_EQ(RowText(7, 0, 4), u"   x");
  EXPECT_EQ(CellText(7, 3)->ink, kRed);
  EXPECT_EQ(CellText(7, 3)->paper, kGreen);
  EXPECT_EQ(CellText(8, 0)->ink, kWhite);
  EXPECT_EQ(CellText(8, 0)->paper, kBlack);
  EXPECT_FALSE(CellText(8, 0)->font.style.bold);
}

TEST_F(PageRendererTest, DoubleHeightMakesTheRowBoldAndBlanksTheNextInItsOwnColours) {
  Page page;
  page.Row(9, "ab\x0D" "BIG\x0C" "n");
  page.Row(10, "\x01\x1D" "hidden");
  page.Row(11, "shown");
  Layout(page);
  EXPECT_FALSE(CellText(9, 0)->font.style.bold);
  EXPECT_TRUE(CellText(9, 2)->font.style.bold);  // the attribute's own cell
  EXPECT_TRUE(CellText(9, 3)->font.style.bold);
  EXPECT_FALSE(CellText(9, 7)->font.style.bold);  // normal size again
  EXPECT_EQ(RowText(10, 0, 8), u"        ");
  EXPECT_EQ(CellText(10, 0)->paper, kBlack);
  EXPECT_EQ(CellText(10, 4)->paper, kRed);
  EXPECT_EQ(CellPixel(10, 4), kRed);
  EXPECT_EQ(RowText(11, 0, 5), u"shown");
}

TEST_F(PageRendererTest, ABlankedRowKeepsNothingOfWhatTheBitmapHeld) {
  bitmap.SetSize(320, 384);
  bitmap.Canvas().FillRect({0, 0, 320, 384}, kGreen);  // say, an earlier page
  Page page;
  page.Row(12, "\x0D");
  page.Row(13, "ab\x0D" "cd");
  renderer.LayoutPage(bitmap, page.bytes, "100/1");
  EXPECT_EQ(CellPixel(13, 1, 4, 8), kBlack);
  EXPECT_EQ(CellPixel(13, 2, 4, 8), kBlack);  // reached at double size, painted all the same
  EXPECT_EQ(CellPixel(13, 39, 4, 8), kBlack);
}

TEST_F(PageRendererTest, RowTwentyThreeWithDoubleHeightBlanksNothingBelowTheGrid) {
  Layout(Page().Row(23, "\x0D" "x").Row(24, "\x01\x1D"));
  EXPECT_TRUE(CellText(23, 1)->font.style.bold);
  EXPECT_EQ(CellText(24, 1)->paper, kRed);  // laid out as usual, below the bitmap
}

TEST_F(PageRendererTest, AScreenSizedWindowDrawsAllTextBoldAndStillPaintsWholeBlankedRows) {
  renderer.SetGeometry({1280, 1024, {1280, 1024}});
  bitmap.SetSize(1280, 1024);
  bitmap.Canvas().FillRect({0, 0, 1280, 1024}, kGreen);
  bitmap.Canvas().SetFont(teletext_font);
  Page page;
  page.Row(1, "plain text\x0C" "still bold");
  page.Row(2, "\x0D");
  page.Row(3, "\x01\x1D" "abc");
  renderer.LayoutPage(bitmap, page.bytes, "100/1");
  for (int column = 0; column < 40; ++column) {
    ASSERT_TRUE(CellText(1, column)->font.style.bold) << column;
  }
  // The blanked row shows its own colours, not the green the bitmap held.
  EXPECT_EQ(CellPixel(3, 0, 10, 20), kBlack);
  EXPECT_EQ(CellPixel(3, 1, 10, 20), kRed);
  EXPECT_EQ(CellPixel(3, 39, 10, 20), kRed);

  renderer.SetGeometry({1280, 1000, {1280, 1024}});
  Layout(Page().Row(1, "plain"));
  EXPECT_FALSE(CellText(1, 0)->font.style.bold);
}

TEST_F(PageRendererTest, MarkedCellsDrawThroughG2EvenInTheLabel) {
  renderer.G2Marks[3] = kG2Mark;  // the label's third character, a 0
  renderer.G2Marks[40 * 14 + 5] = kG2Mark;
  Layout(Page().Row(14, "\x02....A"));
  ASSERT_NE(tables.G2Map['0' - 0x20], u'0');
  EXPECT_EQ(CellText(0, 3)->text, std::u16string(1, tables.G2Map['0' - 0x20]));
  EXPECT_EQ(CellText(0, 3)->ink, kYellow);
  EXPECT_EQ(CellText(0, 2)->text, u"0");
  EXPECT_EQ(CellText(14, 5)->text, std::u16string(1, tables.G2Map['A' - 0x20]));
  EXPECT_EQ(CellText(14, 4)->text, std::u16string(1, tables.G0Map['.' - 0x20]));
}

TEST_F(PageRendererTest, FlashShowsAStaticFlashColourAndSteadyRestoresOnlyAfterFlash) {
  Layout(Page().Row(15, "\x01\x09" "a\x08" "b\x09" "c").Row(16, "\x02\x08\x1D" "d\x0B" "e"));
  EXPECT_EQ(CellText(15, 2)->ink, kRed);  // steady without flash changes nothing
  EXPECT_EQ(CellText(15, 4)->ink, kFlashingRed);
  EXPECT_EQ(CellText(15, 6)->ink, kRed);
  // Background and box can carry a flash colour to the paper.
  EXPECT_EQ(CellText(16, 3)->paper, PaletteColor(10));
  EXPECT_EQ(CellText(16, 5)->paper, PaletteColor(10));
  EXPECT_EQ(CellText(16, 5)->ink, PaletteColor(10));
}

TEST(TeletextPalette, FlashColoursAreDimmedVersionsAndIndicesStayInTheTable) {
  for (int index = 0; index < 8; ++index) {
    const Rgb steady = TeletextPalette[static_cast<size_t>(index)];
    const Rgb flashing = TeletextPalette[static_cast<size_t>(index + 8)];
    EXPECT_EQ(flashing.red, steady.red / 2 + (steady.red != 0)) << index;
    EXPECT_EQ(flashing.green, steady.green / 2 + (steady.green != 0)) << index;
    EXPECT_EQ(flashing.blue, steady.blue / 2 + (steady.blue != 0)) << index;
  }
  EXPECT_EQ(PaletteColor(-1), TeletextPalette[0]);
  EXPECT_EQ(PaletteColor(99), TeletextPalette[15]);
}

// The whole redraw, from the stores into an image.
class RenderPageTest : public PageRendererTest {
 protected:
  class NoEvents final : public ui::FormEvents, public ui::ImageEvents {};

  RenderPageTest() {
    ui::FormOptions options;
    options.class_name = L"TTest";
    options.client_width = 325;
    options.client_height = 390;
    form = backend.CreateForm(options, events);
    image = form->CreateImage(events);
    acquisition.SetActiveTeletextPid(0x100);
  }

  void Feed(const std::vector<ttxenc::DataUnit>& units) {
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  }

  HeadlessBitmap& Drawn() { return static_cast<ui::headless::HeadlessImage&>(*image).HeadlessPicture(); }
  const TextRecord* DrawnText(int row, int column) {
    const auto& texts = Drawn().Log().Texts();
    for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
      if (t->x == column * 8 && t->y == row * 16) return &*t;
    }
    return nullptr;
  }

  ui::headless::HeadlessBackend backend;
  NoEvents events;
  std::unique_ptr<ui::Form> form;
  std::unique_ptr<ui::Image> image;
  ViewerGeometry geometry{333, 420, {1920, 1080}};
};

TEST_F(RenderPageTest, DrawsTheStoredPageWithTheLiveClockIntoTheImage) {
  acquisition.EnableStoring();
  ttxenc::PageHeader header;
  header.magazine = 1;
  header.page = 0x00;
  header.text = "ORVANE  Mon 21 Dec  12:34:56";
  ttxenc::PageHeader clock_header = header;
  clock_header.page = ttxenc::kTimeFillingPage;
  clock_header.text = "ORVANE  Mon 21 Dec  12:35:07";
  Feed({ttxenc::EncodeHeader(header), ttxenc::EncodeRow(1, 1, "\x01Hello"),
        ttxenc::EncodeHeader(clock_header)});

  renderer.RenderPage(*image, 100, 0, "", geometry);
  EXPECT_EQ(Drawn().Width(), 320);
  EXPECT_EQ(Drawn().Height(), 384);
  EXPECT_EQ(static_cast<ui::headless::HeadlessImage&>(*image).Invalidations(), 1);
  EXPECT_EQ(renderer.DisplayBuffer[41], ttxenc::OddParity('H'));
  const auto clock = acquisition.HeaderClock();
  ASSERT_NE(clock, decltype(clock){});
  EXPECT_TRUE(std::equal(clock.begin(), clock.end(), renderer.DisplayBuffer.begin() + 32));
  EXPECT_EQ(DrawnText(1, 1)->text, u"H");
  EXPECT_EQ(DrawnText(1, 1)->ink, kRed);
  EXPECT_EQ(DrawnText(0, 1)->text, u"1");
  EXPECT_EQ(DrawnText(0, 3)->text, u"0");
  EXPECT_EQ(DrawnText(0, 5)->text, u"1");
  EXPECT_EQ(DrawnText(0, 6)->text, u" ");

  renderer.RenderPage(*image, 100, 3, "7", geometry);  // an empty slot, a pending digit
  EXPECT_EQ(DrawnText(0, 1)->text, u"7");
  EXPECT_EQ(DrawnText(1, 1)->text, u" ");
  EXPECT_EQ(DrawnText(1, 1)->ink, kBlack);
}

TEST_F(RenderPageTest, WithoutStoringThePageStaysEmptyAndOnlyTheLabelShows) {
  renderer.DisplayBuffer.fill(0x55);
  renderer.G2Marks.fill(kG2Mark);
  renderer.RenderPage(*image, 100, 0, "", geometry);
  EXPECT_TRUE(std::all_of(renderer.DisplayBuffer.begin(), renderer.DisplayBuffer.end(),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(renderer.G2Marks.begin(), renderer.G2Marks.end(),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(DrawnText(0, 1)->ink, kYellow);
  EXPECT_EQ(DrawnText(0, 20)->ink, kBlack);  // alpha black from the zero bytes
  EXPECT_EQ(Drawn().Pixel(200, 200), kBlack);
}

}  // namespace
}  // namespace render
