// The viewer's links: the colour keys and I over Fastext links, row 24 and
// its coloured labels, TOP's keys and labels where a page has no Fastext
// links, and the page index menu. Headless backend, streams from the encoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder/links.h"
#include "encoder/top.h"
#include "encoder/ttx_encoder.h"
#include "realistic_stream.h"
#include "viewer/viewer_form.h"
#include "viewer_harness.h"

namespace viewer {
namespace {

using Units = std::vector<ttxenc::DataUnit>;
using ttxenc::LinkTo;

constexpr int kF1 = 112;

ttxenc::DataUnit Header(int magazine, uint8_t page, uint16_t subcode = 0) {
  return ttxenc::EncodeHeader({magazine, page, subcode, ttxenc::kC4Erase, "HEADER"});
}

class FastextTest : public ::testing::Test, protected testing::ViewerHarness {
 protected:
  FastextTest() : ViewerHarness({1920, 1080}) {
    plugin::ChannelRecord channel;
    channel.bytes[plugin::kTeletextPidOffset] = 0x2C;
    channel.bytes[plugin::kTeletextPidOffset + 1] = 0x04;
    filter.SetChannel(channel, {});
    viewer.Window().Show();
  }

  void Store(Units units) {
    // Time-filling headers end what is open.
    for (int magazine = 1; magazine <= 8; ++magazine) units.push_back(ttxenc::EncodeHeader({magazine, 0xFF, 0, 0, ""}));
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
    viewer.RenderPage();
  }
  void Key(int virtual_key) { viewer.FormKeyDown(virtual_key); }
  ui::headless::HeadlessImage& Image() { return static_cast<ui::headless::HeadlessImage&>(viewer.TeletextImage()); }
  int CellWidth() { return viewer.TeletextImage().Width() / 40; }
  int CellHeight() { return viewer.TeletextImage().Height() / viewer.Renderer().ShownRows(); }
  // Moves over the cell and clicks it.
  void ClickCell(int row, int column) {
    const int x = column * CellWidth() + 1;
    const int y = row * CellHeight() + 2;
    Image().MouseMove(x, y);
    Image().Click(x, y);
  }
};

// Page 100 of a UK-style service: six links, row 24 with its labels.
Units IndexPage() {
  return {Header(1, 0x00), ttxenc::EncodeRow(1, 1, "INDEX"),
          // News in red on blue from column 3, Sport 11, TV 21, Weather 31.
          ttxenc::EncodeRow(1, 24, "\x04\x1d\x01News\x1c  \x02Sport    \x03TV       \x06Weather"),
          ttxenc::EncodeX27Links(1, {LinkTo(101), LinkTo(200), LinkTo(300), LinkTo(400, 0x0002), LinkTo(0),
                                     LinkTo(199)})};
}

TEST_F(FastextTest, ColourKeysAndIFollowTheFastextLinks) {
  Store(IndexPage());
  struct Step {
    int key;
    int page;
    int subpage;
  };
  // Each from page 100. 200 has not come: it shows empty, as a typed number does.
  const Step kSteps[] = {{kF1, 101, 0}, {kF1 + 1, 200, 0}, {kF1 + 2, 300, 0}, {kF1 + 3, 400, 1},
                         {'R', 101, 0},  {'G', 200, 0},     {'Y', 300, 0},     {'B', 400, 1},
                         {'I', 199, 0}};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.key);
    viewer.State() = {100, 0, ""};
    viewer.RenderPage();
    Key(step.key);
    EXPECT_EQ(Page(), step.page);
    EXPECT_EQ(viewer.State().current_subpage, step.subpage);
    EXPECT_EQ(services.history.Items().back().caption, std::to_wstring(step.page));
  }
  // 200 arrives while shown: the next refresh shows it.
  viewer.State() = {200, 0, ""};
  viewer.RenderPage();
  EXPECT_FALSE(viewer.Renderer().Shown().header.intact);
  Store({Header(2, 0x00), ttxenc::EncodeRow(2, 1, "SPORT")});
  viewer.Timer1Timer();
  EXPECT_TRUE(viewer.Renderer().Shown().header.intact);
  // A page without links (and no TOP): the keys change nothing, the grid keeps 24 rows.
  EXPECT_EQ(viewer.Renderer().ShownRows(), 24);
  for (int key : {kF1, kF1 + 3, int{'R'}, int{'B'}, int{'I'}}) {
    Key(key);
    EXPECT_EQ(Page(), 200) << key;
  }
}

TEST_F(FastextTest, RowTwentyFourShowsAndItsLabelsAreLinks) {
  Store(IndexPage());
  ASSERT_EQ(viewer.Renderer().ShownRows(), 25);
  EXPECT_EQ(CellHeight(), viewer.TeletextImage().Height() / 25);
  // Row 24 on the bitmap, below row 23: its blue paper, its red text.
  auto& picture = static_cast<ui::headless::HeadlessBitmap&>(viewer.TeletextImage().Picture());
  EXPECT_EQ(picture.Height(), 25 * CellHeight());
  const ui::Rgb blue{0, 0, 255};
  EXPECT_EQ(picture.Pixel(3 * CellWidth(), 24 * CellHeight()), blue);
  EXPECT_EQ(picture.Pixel(7 * CellWidth() - 1, 25 * CellHeight() - 1), blue);
  EXPECT_EQ(picture.Pixel(7 * CellWidth() + 1, 24 * CellHeight() + 1), (ui::Rgb{0, 0, 0}));
  EXPECT_EQ(picture.Pixel(3 * CellWidth(), 23 * CellHeight() + 1), (ui::Rgb{0, 0, 0}));
  bool news_in_red = false;
  for (const auto& text : picture.Log().Texts()) {
    if (text.text == u"N" && text.x == 3 * CellWidth() && text.y == 24 * CellHeight()) {
      news_in_red = text.ink == ui::Rgb{255, 0, 0};
    }
  }
  EXPECT_TRUE(news_in_red);
  // The hand over a label, the default over the spaces between them.
  Image().MouseMove(4 * CellWidth() + 1, 24 * CellHeight() + 2);
  EXPECT_EQ(viewer.TeletextImage().GetCursor(), ui::Cursor::kHandPoint);
  EXPECT_EQ(viewer.HoveredPage(), 101);
  Image().MouseMove(8 * CellWidth() + 1, 24 * CellHeight() + 2);
  EXPECT_EQ(viewer.TeletextImage().GetCursor(), ui::Cursor::kDefault);
  struct Case {
    int column;
    int page;
    int subpage;
  };
  for (const Case& c : {Case{3, 101, 0}, Case{12, 200, 0}, Case{22, 300, 0}, Case{37, 400, 1}}) {
    SCOPED_TRACE(c.column);
    viewer.State() = {100, 0, ""};
    viewer.RenderPage();
    ClickCell(24, c.column);
    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(viewer.State().current_subpage, c.subpage);
  }
  // The text export takes row 24 too: 25 lines of 40 and CR LF.
  viewer.State() = {100, 0, ""};
  viewer.RenderPage();
  viewer.Savecurrentpageasunicodetext1Click();
  ASSERT_EQ(services.platform.files.size(), 1u);
  const std::vector<uint8_t>& text = services.platform.files.begin()->second;
  ASSERT_EQ(text.size(), 25u * 42);
  EXPECT_EQ(std::string(text.begin() + 24 * 42 + 3, text.begin() + 24 * 42 + 7), "News");
  // Full screen keeps row 24 and its links.
  Key('F');
  ASSERT_TRUE(viewer.FullScreen());
  EXPECT_EQ(viewer.TeletextImage().Picture().Height(), 25 * CellHeight());
  EXPECT_EQ(CellHeight(), 1080 / 25);
  ClickCell(24, 12);
  EXPECT_EQ(Page(), 200);
  Key(27);
  // The control byte without the row 24 bit: links work, row 24 stays hidden.
  Store({Header(1, 0x05), ttxenc::EncodeRow(1, 24, "\x01Hidden"),
         ttxenc::EncodeX27Links(1, {LinkTo(101), LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(0)}, 0)});
  viewer.State() = {105, 0, ""};
  viewer.RenderPage();
  EXPECT_EQ(viewer.Renderer().ShownRows(), 24);
  EXPECT_EQ(viewer.TeletextImage().Picture().Height() % 24, 0);
  Key('R');
  EXPECT_EQ(Page(), 101);
}

const std::vector<ttxenc::TopEntry> kService = {
    {100, ttxenc::TopType::kBlock, 1, "INDEX"},  {101, ttxenc::TopType::kGroup, 1, "NEWS"},
    {102, ttxenc::TopType::kNormal, 1, ""},      {110, ttxenc::TopType::kGroup, 1, "SPORT"},  {200, ttxenc::TopType::kBlock, 1, "TV GUIDE"},
    {210, ttxenc::TopType::kGroup, 1, "TONIGHT"}, {888, ttxenc::TopType::kSubtitle, 1, "SUBTITLES"},
};

Units TopUnits() {
  Units units;
  for (const ttxenc::TablePage& table : ttxenc::EncodeTopTables(kService)) {
    const Units page = ttxenc::EncodeTablePage(table);
    units.insert(units.end(), page.begin(), page.end());
  }
  return units;
}

// Without Fastext links (none sent, or X/27/0 with "no link" everywhere, as
// the French sample sends), TOP drives the keys and labels row 24.
TEST_F(FastextTest, WithoutFastextLinksTopDrivesTheKeysAndRowTwentyFour) {
  Store(TopUnits());
  Store(TopUnits());  // the BTT names its tables: they are kept from the second cycle
  Store({Header(1, 0x01), ttxenc::EncodeRow(1, 1, "NEWS"),
         ttxenc::EncodeX27Links(1, {LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(0)}),
         Header(1, 0x02), ttxenc::EncodeRow(1, 1, "MORE NEWS")});
  viewer.State() = {101, 0, ""};
  viewer.RenderPage();
  ASSERT_EQ(viewer.Renderer().ShownRows(), 25);
  // Red previous, green next, yellow next group, cyan next block.
  std::u32string row_24;
  for (const render::DisplayCell& cell : viewer.Renderer().Shown().rows[24]) row_24 += cell.character;
  EXPECT_EQ(row_24, U" INDEX     102       SPORT     TV GUIDE ");
  EXPECT_EQ(viewer.Renderer().Shown().At(24, 1).foreground, (ui::Rgb{255, 0, 0}));
  EXPECT_EQ(viewer.Renderer().Shown().At(24, 31).foreground, (ui::Rgb{0, 255, 255}));
  struct Step {
    int key;
    int page;
  };
  for (const Step& step : {Step{'R', 100}, Step{'G', 102}, Step{'Y', 110}, Step{'B', 200}}) {
    viewer.State() = {101, 0, ""};
    viewer.RenderPage();
    Key(step.key);
    EXPECT_EQ(Page(), step.page) << step.key;
  }
  viewer.State() = {101, 0, ""};
  viewer.RenderPage();
  Key('I');  // TOP gives no index link
  EXPECT_EQ(Page(), 101);
  ClickCell(24, 22);
  EXPECT_EQ(Page(), 110);
  // A page not received shows no row 24, but its keys follow TOP.
  viewer.State() = {200, 0, ""};
  viewer.RenderPage();
  EXPECT_EQ(viewer.Renderer().ShownRows(), 24);
  Key(kF1 + 1);
  EXPECT_EQ(Page(), 210);
}

TEST_F(FastextTest, ThePageIndexMenuListsTopsBlocksAndGroups) {
  ui::MenuItem& index = viewer.PageIndex1();
  EXPECT_EQ(index.Caption(), L"Page index");
  EXPECT_FALSE(index.Enabled());
  EXPECT_EQ(index.Count(), 0u);
  Store(TopUnits());
  Store(TopUnits());
  EXPECT_TRUE(index.Enabled());
  std::vector<std::wstring> captions;
  for (size_t i = 0; i < index.Count(); ++i) captions.push_back(index.Item(i).Caption());
  EXPECT_EQ(captions, (std::vector<std::wstring>{L"100  INDEX", L"    101  NEWS", L"    110  SPORT",
                                                 L"200  TV GUIDE",
                                                 L"    210  TONIGHT"}));
  index.Item(4).Click();
  EXPECT_EQ(Page(), 210);
  EXPECT_EQ(services.history.Items().back().caption, L"210");
  // Tables sent again as they were leave the menu as it is.
  ui::MenuItem* first = &index.Item(0);
  Store(TopUnits());
  ASSERT_EQ(index.Count(), 5u);
  EXPECT_EQ(&index.Item(0), first);
  index.Item(0).Click();
  EXPECT_EQ(Page(), 100);
  acquisition.ZeroStores();
  viewer.RenderPage();
  EXPECT_FALSE(index.Enabled());
}

}  // namespace
}  // namespace viewer
