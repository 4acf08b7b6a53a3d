#include "render/page_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

DisplayCell Text(char32_t character, Rgb foreground = kWhite, Rgb background = kBlack) {
  DisplayCell cell;
  cell.character = character;
  cell.foreground = foreground;
  cell.background = background;
  return cell;
}

DisplayCell Mosaic(uint8_t sextants, Rgb foreground, Rgb background, bool separated = false) {
  DisplayCell cell;
  cell.glyph = CellGlyph::kMosaic;
  cell.mosaic = sextants;
  cell.character = U'\U0001FB00';
  cell.separated = separated;
  cell.foreground = foreground;
  cell.background = background;
  return cell;
}

DisplayCell& At(DisplayPage& page, int row, int column) {
  return page.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// The part of a cell of this size that covers its neighbours.
void Cover(DisplayPage& page, int row, int column, CellSize size) {
  At(page, row, column).size = size;
  DisplayCell covered = At(page, row, column);
  covered.size = CellSize::kCovered;
  covered.character = U' ';
  if (size == CellSize::kDoubleWidth || size == CellSize::kDoubleSize) At(page, row, column + 1) = covered;
  if (size == CellSize::kDoubleHeight || size == CellSize::kDoubleSize) At(page, row + 1, column) = covered;
  if (size == CellSize::kDoubleSize) At(page, row + 1, column + 1) = covered;
}

class PageRendererTest : public ::testing::Test {
 protected:
  PageRendererTest() { BuildCharTables(tables, "ENG"); }

  // Draws page the way RenderPage does, with the viewer's font.
  void Draw(const DisplayPage& drawn, int width = 320, int height = 384) {
    bitmap.SetSize(width, height);
    bitmap.Canvas().SetFont(teletext_font);
    bitmap.Log().ClearLog();
    renderer.DrawPage(bitmap, drawn);
  }

  // The last text output at the top-left corner of a cell.
  const TextRecord* CellText(int row, int column) const {
    const auto& texts = const_cast<HeadlessBitmap&>(bitmap).Log().Texts();
    const int x = column * renderer.CellWidth;
    const int y = row * renderer.CellHeight;
    const auto found = std::find_if(texts.rbegin(), texts.rend(),
                                    [&](const TextRecord& t) { return t.x == x && t.y == y; });
    return found == texts.rend() ? nullptr : &*found;
  }
  Rgb CellPixel(int row, int column, int dx = 1, int dy = 1) const {
    return bitmap.Pixel(column * renderer.CellWidth + dx, row * renderer.CellHeight + dy);
  }
  std::vector<Rgb> Pixels() const {
    std::vector<Rgb> all;
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) all.push_back(bitmap.Pixel(x, y));
    }
    return all;
  }

  teletext::Acquisition acquisition;
  CharTables tables;
  ui::Font teletext_font = DefaultTeletextFont();
  PageRenderer renderer{acquisition, tables, teletext_font};
  HeadlessBitmap bitmap;
  DisplayPage page;
};

TEST_F(PageRendererTest, TheGridFollowsTheBitmapAndTheFontTheCellHeight) {
  struct Case {
    int width, height;
    int cell_width, cell_height;
    int font_size;  // the headless font is ceil(size * 4 / 3) pixels high
  };
  At(page, 5, 5) = Text(U'A');
  for (const Case& c : {Case{325, 390, 8, 16, 12}, Case{1280, 1080, 32, 45, 33},
                        Case{682, 768, 17, 32, 24}, Case{220, 180, 5, 7, 5}}) {
    Draw(page, c.width, c.height);
    EXPECT_EQ(renderer.CellWidth, c.cell_width) << c.width;
    EXPECT_EQ(renderer.CellHeight, c.cell_height) << c.height;
    EXPECT_EQ(bitmap.Width(), 40 * c.cell_width);
    EXPECT_EQ(bitmap.Height(), 24 * c.cell_height);
    const TextRecord* text = CellText(5, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font.size, c.font_size) << c.height;
    EXPECT_EQ(text->font.name, L"Courier New");
    EXPECT_FALSE(text->font.style.bold);
    EXPECT_EQ(text->font.width, 0);  // the face's own proportions
    EXPECT_LE(bitmap.Log().ExtentCount(), 49u);
  }
}

TEST_F(PageRendererTest, AFontThatNeverFitsStopsAtOnePointAfterFortyNineTries) {
  At(page, 0, 8) = Text(U'X');
  Draw(page, 40, 24);  // one pixel per cell
  EXPECT_EQ(bitmap.Log().ExtentCount(), 49u);
  ASSERT_NE(CellText(0, 8), nullptr);
  EXPECT_EQ(CellText(0, 8)->font.size, 1);
}

TEST_F(PageRendererTest, EachCellFillsItsBackgroundAndDrawsItsCharacterInItsForeground) {
  At(page, 3, 4) = Text(U'é', kYellow, kBlue);
  At(page, 3, 5) = Text(U' ', kYellow, kRed);
  At(page, 3, 6) = Text(U'\U0001F600', kGreen, kBlack);  // outside the BMP: a surrogate pair
  page.rows[23][39] = Text(U'Z', kBlack, kWhite);
  Draw(page);
  ASSERT_NE(CellText(3, 4), nullptr);
  EXPECT_EQ(CellText(3, 4)->text, u"é");
  EXPECT_EQ(CellText(3, 4)->ink, kYellow);
  EXPECT_EQ(CellText(3, 4)->paper, kBlue);
  EXPECT_EQ(CellPixel(3, 4, 7, 15), kBlue);  // the whole cell, not only the text's box
  EXPECT_EQ(CellText(3, 5), nullptr) << "a space is its fill";
  EXPECT_EQ(CellPixel(3, 5, 0, 0), kRed);
  EXPECT_EQ(CellPixel(3, 5, 7, 15), kRed);
  EXPECT_EQ(CellText(3, 6)->text, u"\U0001F600");
  EXPECT_EQ(CellText(23, 39)->ink, kBlack);
  EXPECT_EQ(CellPixel(23, 39, 7, 15), kWhite);
  EXPECT_EQ(CellPixel(4, 4), kBlack);
}

TEST_F(PageRendererTest, BoxedTextIsDrawnInInverseColours) {
  At(page, 5, 2) = Text(U'A', kYellow, kBlue);
  At(page, 5, 2).boxed = true;
  At(page, 5, 3) = Text(U' ', kYellow, kBlue);
  At(page, 5, 3).boxed = true;
  Draw(page);
  ASSERT_NE(CellText(5, 2), nullptr);
  EXPECT_EQ(CellText(5, 2)->ink, kBlue);
  EXPECT_EQ(CellText(5, 2)->paper, kYellow);
  EXPECT_EQ(CellPixel(5, 3, 7, 15), kYellow) << "a boxed space shows its ink as paper";
}

TEST_F(PageRendererTest, AScreenSizedWindowDrawsItsTextBold) {
  At(page, 1, 0) = Text(U'a');
  renderer.SetGeometry({1280, 1024, {1280, 1024}});
  Draw(page, 1280, 1024);
  EXPECT_TRUE(CellText(1, 0)->font.style.bold);
  renderer.SetGeometry({1280, 1000, {1280, 1024}});
  Draw(page, 1280, 1024);
  EXPECT_FALSE(CellText(1, 0)->font.style.bold);
}

TEST_F(PageRendererTest, RussianTablesPickTheRussianFontCharsetAndAllOthersTurkish) {
  At(page, 1, 0) = Text(U'A');
  for (const auto& [language, charset] : {std::pair{"RUS", ui::kRussianCharset},
                                          std::pair{"UKR", ui::kTurkishCharset},
                                          std::pair{"ENG", ui::kTurkishCharset},
                                          std::pair{"", ui::kTurkishCharset}}) {
    BuildCharTables(tables, language);
    Draw(page);
    EXPECT_EQ(CellText(1, 0)->font.charset, charset) << language;
  }
}

// A hold across a colour change: the cell of the change shows the held
// mosaic in the old colour, the next one the same mosaic in the new.
TEST_F(PageRendererTest, AHeldMosaicTakesTheColourOfItsOwnCell) {
  At(page, 2, 2) = Mosaic(0x7F, kRed, kBlue);
  At(page, 2, 3) = Mosaic(0x7F, kRed, kBlue);    // the attribute's cell, hold on
  At(page, 2, 4) = Mosaic(0x7F, kGreen, kBlue);
  Draw(page);
  for (int column : {2, 3}) {
    EXPECT_EQ(CellPixel(2, column, 0, 0), kRed) << column;
    EXPECT_EQ(CellPixel(2, column, 7, 15), kRed) << column;
  }
  EXPECT_EQ(CellPixel(2, 4, 0, 0), kGreen);
  EXPECT_EQ(CellPixel(2, 4, 7, 15), kGreen);
  EXPECT_EQ(CellText(2, 3), nullptr) << "mosaics use no font";
}

TEST_F(PageRendererTest, MosaicsFillTheirSextantsInInkAndTheRestInPaper) {
  // The cell is 8 x 16: columns 0..3 and 4..7, rows 0..4, 5..10, 11..15.
  struct Case {
    uint8_t sextants;
    std::array<bool, 6> filled;  // top left, top right, middle left, middle right, bottom left, bottom right
  };
  const Case kCases[] = {
      {0x7F, {true, true, true, true, true, true}},
      {0x00, {false, false, false, false, false, false}},
      {0x01, {true, false, false, false, false, false}},
      {0x0A, {false, true, false, true, false, false}},
      {0x15, {true, false, true, false, true, false}},
      {0x40, {false, false, false, false, false, true}},
  };
  constexpr std::array<std::pair<int, int>, 6> kProbes{{{1, 2}, {5, 2}, {1, 7}, {5, 7}, {1, 13}, {5, 13}}};
  for (const Case& c : kCases) {
    At(page, 2, 3) = Mosaic(c.sextants, kWhite, kBlue);
    Draw(page);
    for (size_t s = 0; s < 6; ++s) {
      const auto [dx, dy] = kProbes[s];
      EXPECT_EQ(CellPixel(2, 3, dx, dy), c.filled[s] ? kWhite : kBlue)
          << std::hex << int{c.sextants} << " sextant " << s;
    }
  }
}

// Separated: each sextant loses its left column and its bottom line (a
// sixth of the width, a tenth of the height), where the paper shows.
TEST_F(PageRendererTest, SeparatedMosaicsShowThePaperBetweenTheirSextants) {
  At(page, 4, 1) = Mosaic(0x7F, kRed, kBlack, true);
  At(page, 4, 2) = Mosaic(0x7F, kRed, kBlack, false);
  Draw(page, 640, 768);  // cells 16 x 32: gaps of 2 columns and 3 lines
  const int w = renderer.CellWidth, h = renderer.CellHeight;
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 32);
  // Sextant edges: columns 0, 8, 16; rows 0, 10, 22, 32.
  for (const int x : {0, 1, 8, 9}) {
    for (const int y : {5, 15, 27}) EXPECT_EQ(CellPixel(4, 1, x, y), kBlack) << x << "," << y;
  }
  for (const int y : {7, 8, 9, 19, 20, 21, 29, 30, 31}) {
    for (const int x : {4, 12}) EXPECT_EQ(CellPixel(4, 1, x, y), kBlack) << x << "," << y;
  }
  for (const int x : {2, 7, 10, 15}) {
    for (const int y : {0, 6, 10, 18, 22, 28}) EXPECT_EQ(CellPixel(4, 1, x, y), kRed) << x << "," << y;
  }
  // Contiguous, the same mosaic fills the whole cell.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) ASSERT_EQ(CellPixel(4, 2, x, y), kRed) << x << "," << y;
  }
}

TEST_F(PageRendererTest, DoubleSizesStretchTheGlyphOverTheirCellsAndFillThemAll) {
  struct Case {
    CellSize size;
    int font_height, font_width;  // normal: 16 high, 8 wide
    int columns, rows;
  };
  for (const Case& c : {Case{CellSize::kDoubleHeight, 32, 8, 1, 2}, Case{CellSize::kDoubleWidth, 16, 16, 2, 1},
                        Case{CellSize::kDoubleSize, 32, 16, 2, 2}}) {
    page = DisplayPage{};
    At(page, 6, 10) = Text(U'T', kYellow, kBlue);
    Cover(page, 6, 10, c.size);
    At(page, 6, 12) = Text(U'n', kWhite, kRed);
    At(page, 8, 10) = Text(U'b', kWhite, kRed);
    Draw(page);
    const TextRecord* text = CellText(6, 10);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ui::headless::FontHeight(text->font), c.font_height);
    EXPECT_EQ(text->font.width, c.font_width);
    EXPECT_EQ(text->ink, kYellow);
    // The paper over all the cells it covers; the cells beside and below
    // keep their own.
    for (int row = 6; row < 6 + c.rows; ++row) {
      for (int column = 10; column < 10 + c.columns; ++column) {
        EXPECT_EQ(CellPixel(row, column, 7, 15), kBlue) << row << "," << column;
        if (row != 6 || column != 10) {
          EXPECT_EQ(CellText(row, column), nullptr) << row << "," << column;
        }
      }
    }
    EXPECT_EQ(CellPixel(6, 12, 0, 0), kRed);
    EXPECT_EQ(CellPixel(8, 10, 0, 0), kRed);
    EXPECT_EQ(CellText(6, 12)->font.width, 0);
  }
}

TEST_F(PageRendererTest, DoubleHeightMosaicsStretchTheirSextantsOverBothRows) {
  At(page, 10, 0) = Mosaic(0x50, kGreen, kBlack);  // bottom left and bottom right
  Cover(page, 10, 0, CellSize::kDoubleHeight);
  Draw(page);
  EXPECT_EQ(CellPixel(10, 0, 3, 15), kBlack);
  EXPECT_EQ(CellPixel(11, 0, 3, 5), kBlack);  // line 21 of the two rows: still the middle sextants
  EXPECT_EQ(CellPixel(11, 0, 3, 6), kGreen);  // the bottom ones from line 22
  EXPECT_EQ(CellPixel(11, 0, 6, 15), kGreen);
}

TEST_F(PageRendererTest, ConcealedCellsShowOnlyTheirPaperUntilRevealed) {
  At(page, 12, 3) = Text(U'4', kYellow, kBlue);
  At(page, 12, 3).conceal = true;
  At(page, 12, 4) = Mosaic(0x7F, kRed, kBlue);
  At(page, 12, 4).conceal = true;
  At(page, 12, 5) = Text(U'!', kWhite, kBlack);
  for (const bool reveal : {false, true, false}) {
    SCOPED_TRACE(reveal ? "revealed" : "concealed");
    renderer.SetShowState({reveal, false});
    Draw(page);
    EXPECT_EQ(CellText(12, 3) != nullptr, reveal);
    EXPECT_EQ(CellPixel(12, 3, 7, 15), kBlue);
    EXPECT_EQ(CellPixel(12, 4, 3, 7), reveal ? kRed : kBlue);
    ASSERT_NE(CellText(12, 5), nullptr);
  }
}

TEST_F(PageRendererTest, FlashingCellsShowInTheOnPhaseAndOnlyTheirPaperInTheOff) {
  At(page, 14, 2) = Text(U'F', kRed, kBlack);
  At(page, 14, 2).flash = true;
  At(page, 14, 3) = Mosaic(0x7F, kGreen, kBlack);
  At(page, 14, 3).flash = true;
  At(page, 14, 4) = Text(U's', kWhite, kBlack);
  for (const bool off : {false, true}) {
    renderer.SetShowState({false, off});
    Draw(page);
    EXPECT_EQ(CellText(14, 2) != nullptr, !off) << off;
    EXPECT_EQ(CellPixel(14, 3, 3, 7), off ? kBlack : kGreen) << off;
    EXPECT_NE(CellText(14, 4), nullptr) << "steady text stays";
  }
}

TEST_F(PageRendererTest, SmoothedMosaicsAndLineDrawingAreShapes) {
  DisplayCell wedge;
  wedge.glyph = CellGlyph::kSmoothMosaic;
  wedge.mosaic = 0x20;
  wedge.character = U'\U0001FB3C';  // lower left block, lower middle left to lower centre
  wedge.foreground = kWhite;
  wedge.background = kBlue;
  At(page, 16, 0) = wedge;
  wedge.character = U'\u2500';  // a horizontal line
  At(page, 16, 1) = wedge;
  wedge.character = U'\U0001FB6F';  // the lower quarter triangle
  At(page, 16, 2) = wedge;
  Draw(page, 640, 768);  // cells 16 x 32
  // The wedge: the lower left corner, below the line from (0, 21) to (8, 32).
  EXPECT_EQ(CellPixel(16, 0, 0, 31), kWhite);
  EXPECT_EQ(CellPixel(16, 0, 1, 23), kWhite);
  EXPECT_EQ(CellPixel(16, 0, 6, 25), kBlue);
  EXPECT_EQ(CellPixel(16, 0, 10, 31), kBlue);
  EXPECT_EQ(CellPixel(16, 0, 2, 5), kBlue);
  // The line across the middle, three lines thick.
  EXPECT_EQ(CellPixel(16, 1, 0, 16), kWhite);
  EXPECT_EQ(CellPixel(16, 1, 15, 16), kWhite);
  EXPECT_EQ(CellPixel(16, 1, 8, 10), kBlue);
  EXPECT_EQ(CellPixel(16, 1, 8, 22), kBlue);
  // The triangle from the bottom edge to the centre.
  EXPECT_EQ(CellPixel(16, 2, 8, 30), kWhite);
  EXPECT_EQ(CellPixel(16, 2, 8, 17), kWhite);
  EXPECT_EQ(CellPixel(16, 2, 1, 20), kBlue);
  EXPECT_EQ(CellPixel(16, 2, 8, 12), kBlue);
  for (int column = 0; column < 3; ++column) EXPECT_EQ(CellText(16, column), nullptr) << column;
}

// Every G3 character: a shape of ink within its cell, or (the circles,
// bullet, arrows and shade) the font's glyph; 0x5F and the shapes Unicode
// lacks are spaces.
TEST_F(PageRendererTest, EveryG3CharacterIsAShapeOrAGlyph) {
  const std::u32string kFontDrawn = U"\u2592\u2022\u25CF\u25CB\u2B62\u2B60\u2B61\u2B63";
  int shapes = 0;
  for (int code = 0x20; code < 0x80; ++code) {
    SCOPED_TRACE(::testing::Message() << std::hex << code);
    DisplayCell cell;
    cell.glyph = CellGlyph::kSmoothMosaic;
    cell.mosaic = static_cast<uint8_t>(code);
    cell.character = G3Character(static_cast<uint8_t>(code));
    cell.foreground = kYellow;
    cell.background = kBlue;
    page = DisplayPage{};
    At(page, 2, 2) = cell;
    Draw(page, 640, 768);
    int ink = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = -4; x < 20; ++x) ink += CellPixel(2, 2, x, y - 4) == kYellow ? 1 : 0;
    }
    if (cell.character == U' ') {
      EXPECT_EQ(ink, 0);
      EXPECT_EQ(CellText(2, 2), nullptr);
    } else if (kFontDrawn.find(cell.character) != std::u32string::npos) {
      ASSERT_NE(CellText(2, 2), nullptr);
      EXPECT_EQ(CellText(2, 2)->ink, kYellow);
    } else {
      EXPECT_EQ(CellText(2, 2), nullptr);
      EXPECT_GT(ink, 0);
      // Nothing outside the cell's 16 x 32 pixels.
      for (int y = -4; y < 36; ++y) {
        for (int x = -4; x < 20; ++x) {
          if (x >= 0 && x < 16 && y >= 0 && y < 32) continue;
          ASSERT_NE(CellPixel(2, 2, x, y), kYellow) << x << "," << y;
        }
      }
      ++shapes;
    }
  }
  EXPECT_EQ(shapes, 96 - 5 - 8);
}

// The whole redraw, from the stores into an image, and what later renders
// of the same page draw again.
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

  ui::headless::HeadlessImage& Image() { return static_cast<ui::headless::HeadlessImage&>(*image); }
  HeadlessBitmap& Drawn() { return Image().HeadlessPicture(); }
  const TextRecord* DrawnText(int row, int column) {
    const auto& texts = Drawn().Log().Texts();
    for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
      if (t->x == column * 8 && t->y == row * 16) return &*t;
    }
    return nullptr;
  }
  std::vector<int> RowsDrawn() const {
    std::vector<int> rows;
    for (int row = 0; row < kVisibleRows; ++row) {
      if (renderer.RowsDrawn()[static_cast<size_t>(row)]) rows.push_back(row);
    }
    return rows;
  }
  std::vector<Rgb> DrawnPixels() {
    std::vector<Rgb> all;
    for (int y = 0; y < Drawn().Height(); ++y) {
      for (int x = 0; x < Drawn().Width(); ++x) all.push_back(Drawn().Pixel(x, y));
    }
    return all;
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
  EXPECT_EQ(Image().Invalidations(), 1);
  // The page's own row, and in its header's last eight columns those of the
  // latest header (here the time-filling one's "5:07" and spaces).
  EXPECT_EQ(renderer.Shown().At(1, 1).character, U'H');
  std::u32string shown_header;
  for (int column = 8; column < 40; ++column) shown_header += renderer.Shown().At(0, column).character;
  EXPECT_EQ(shown_header, U"ORVANE  Mon 21 Dec  12:35:07    ");
  ASSERT_NE(DrawnText(1, 1), nullptr);
  EXPECT_EQ(DrawnText(1, 1)->text, u"H");
  EXPECT_EQ(DrawnText(1, 1)->ink, renderer.Shown().At(1, 1).foreground);

  renderer.RenderPage(*image, 100, 3, "7", geometry);  // an empty slot
  EXPECT_EQ(renderer.Shown().At(1, 1).character, U' ');
  EXPECT_EQ(Drawn().Pixel(8 + 3, 16 + 3), kBlack);
}

TEST_F(RenderPageTest, WithoutStoringThePageStaysEmpty) {
  Feed({ttxenc::EncodeHeader({.magazine = 1, .page = 0x00, .text = "ORVANE  12:00:00"}),
        ttxenc::EncodeRow(1, 1, "\x01Hello")});  // not stored: storing is off
  renderer.RenderPage(*image, 100, 0, "", geometry);
  // Nothing but the label over the header's coded bytes.
  for (int row = 0; row < kLaidOutRows; ++row) {
    for (int column = row == 0 ? teletext::kHeaderCodedBytes : 0; column < kColumns; ++column) {
      EXPECT_EQ(renderer.Shown().At(row, column).character, U' ') << row << "," << column;
    }
  }
  EXPECT_EQ(Drawn().Pixel(200, 200), kBlack);
}

// A blink or a reveal draws again only the rows with flashing or concealed
// cells (and the row below a double height one), and gives the pixels a
// whole redraw gives.
TEST_F(RenderPageTest, ReshowingDrawsOnlyTheRowsThatLookDifferent) {
  renderer.RenderPage(*image, 100, 0, "", geometry);
  page = renderer.Shown();
  At(page, 5, 3) = Text(U'F', kRed, kBlack);
  At(page, 5, 3).flash = true;
  At(page, 9, 0) = Text(U'T', kYellow, kBlue);
  At(page, 9, 0).flash = true;
  Cover(page, 9, 0, CellSize::kDoubleHeight);
  At(page, 9, 1) = Text(U'x', kYellow, kBlue);  // on the row, steady
  At(page, 14, 7) = Text(U'?', kGreen, kBlack);
  At(page, 14, 7).conceal = true;
  At(page, 20, 7) = Text(U' ', kGreen, kBlue);  // flashing, but nothing to blink
  At(page, 20, 7).flash = true;
  renderer.DrawPage(Drawn(), page);
  EXPECT_TRUE(renderer.ShownPageFlashes());

  PageRenderer whole{acquisition, tables, teletext_font};
  HeadlessBitmap reference;
  struct Step {
    ShowState show;
    std::vector<int> rows;
  };
  const Step steps[] = {
      {{false, true}, {5, 9, 10}},
      {{false, true}, {}},
      {{false, false}, {5, 9, 10}},
      {{true, false}, {14}},
      {{false, false}, {14}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "reveal " << step.show.reveal << " off " << step.show.flash_off);
    Image().Invalidated().clear();
    renderer.SetShowState(step.show);
    renderer.Reshow(*image);
    EXPECT_EQ(RowsDrawn(), step.rows);
    if (!step.rows.empty()) {
      ASSERT_EQ(Image().Invalidated().size(), 1u);
      EXPECT_EQ(Image().Invalidated()[0], (ui::Rect{0, step.rows.front() * 16, 320, (step.rows.back() + 1) * 16}));
    }
    reference.SetSize(320, 384);
    reference.Canvas().SetFont(teletext_font);
    whole.SetShowState(step.show);
    whole.DrawPage(reference, page);
    std::vector<Rgb> expected;
    for (int y = 0; y < reference.Height(); ++y) {
      for (int x = 0; x < reference.Width(); ++x) expected.push_back(reference.Pixel(x, y));
    }
    EXPECT_TRUE(DrawnPixels() == expected);
  }

  page = DisplayPage{};
  renderer.DrawPage(Drawn(), page);
  EXPECT_FALSE(renderer.ShownPageFlashes());
}

TEST_F(RenderPageTest, ARenderOfTheSamePageDrawsOnlyWhatChanged) {
  acquisition.EnableStoring();
  auto header = [](const char* clock) {
    return ttxenc::EncodeHeader({1, 0x00, 0, 0, std::string("ORVANE  Mon 21 Dec  ") + clock});
  };
  Feed({header("12:00:00"), ttxenc::EncodeRow(1, 4, "FOUR")});
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> rows;
  };
  const Step steps[] = {
      {"nothing new", [] {}, {}},
      {"the clock", [&] { Feed({header("12:00:01")}); }, {0}},
      {"a row", [&] { Feed({ttxenc::EncodeRow(1, 4, "FOUR AND MORE")}); }, {4}},
      {"reveal, with nothing concealed", [&] { renderer.SetShowState({true, false}); }, {}},
  };
  renderer.RenderPage(*image, 100, 0, "", geometry);
  EXPECT_EQ(RowsDrawn().size(), 24u);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    renderer.RenderPage(*image, 100, 0, "", geometry);
    EXPECT_EQ(RowsDrawn(), step.rows);
  }
  renderer.RenderPage(*image, 101, 0, "", geometry);
  EXPECT_EQ(RowsDrawn().size(), 24u) << "another page draws all";
}

}  // namespace
}  // namespace render
