// The viewer window on the headless backend: keys, links, full screen, and
// the menu's save and clock handlers.

#include "viewer/viewer_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "encoder/ttx_encoder.h"
#include "realistic_stream.h"
#include "viewer_harness.h"

namespace viewer {
namespace {

class ViewerFormTest : public ::testing::Test, protected testing::ViewerHarness {
 protected:
  ViewerFormTest() : ViewerHarness({1920, 1080}) {
    plugin::ChannelRecord channel;
    std::memcpy(channel.bytes.data(), "ARTE", 4);
    channel.bytes[plugin::kTeletextPidOffset] = 0x2C;
    channel.bytes[plugin::kTeletextPidOffset + 1] = 0x04;
    filter.SetChannel(channel, {});
  }

  void Store(const std::vector<ttxenc::DataUnit>& units) {
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  void Key(int virtual_key) { viewer.FormKeyDown(virtual_key); }
  ui::headless::HeadlessImage& Image() {
    return static_cast<ui::headless::HeadlessImage&>(viewer.TeletextImage());
  }
};

TEST_F(ViewerFormTest, ShowingMakesTheTeletextFolderAndStartsOnPageOneHundred) {
  viewer.State().current_page = 456;
  viewer.Window().Show();
  EXPECT_TRUE(services.platform.FolderExists(L"C:\\Host\\Teletext"));
  EXPECT_EQ(Page(), 100);
  EXPECT_EQ(acquisition.ActiveTeletextPid(), 0x042C);
  EXPECT_EQ(host.sent, std::vector<uint32_t>{plugin::kFilterStartWParam});
  EXPECT_EQ(viewer.WindowedBounds(), viewer.Window().GetBounds());
}

TEST_F(ViewerFormTest, KeysRunTheirCommandsAndEveryKeyLeavesHistory) {
  viewer.Window().Show();
  struct Step {
    int key;
    int page;
  };
  const Step kSteps[] = {{38, 101}, {40, 100}, {33, 110}, {33, 120}, {34, 110}, {'2', 110},
                         {'3', 110}, {96 + 4, 234}, {36, 100}, {16 /*Shift*/, 100}, {112 /*F1*/, 100}};
  for (const Step& step : kSteps) {
    Key(step.key);
    EXPECT_EQ(Page(), step.page) << step.key;
  }
  // Visits of 101 and 102, then Backspace twice: 101, then 102 again.
  Key(38);
  Key(38);
  EXPECT_EQ(Page(), 102);
  Key(8);
  EXPECT_EQ(Page(), 101);
  Key(8);
  EXPECT_EQ(Page(), 102);
  EXPECT_EQ(services.history.Items().size(), 2u);
}

TEST_F(ViewerFormTest, APageNumberOnThePageIsALink) {
  viewer.Window().Show();
  Store({ttxenc::EncodeHeader({1, 0x00, 0, 0, "HEADER"}), ttxenc::EncodeRow(1, 5, "see 150 and 2001")});
  viewer.RenderPage();
  const int cell_width = viewer.TeletextImage().Width() / 40;
  const int cell_height = viewer.TeletextImage().Height() / 24;
  Image().MouseMove(5 * cell_width + 1, 5 * cell_height + 2);
  EXPECT_EQ(viewer.HoveredPage(), 150);
  EXPECT_EQ(viewer.TeletextImage().GetCursor(), ui::Cursor::kHandPoint);
  Image().MouseMove(13 * cell_width + 1, 5 * cell_height + 2);  // on 2001
  EXPECT_EQ(viewer.HoveredPage(), 0);
  EXPECT_EQ(viewer.TeletextImage().GetCursor(), ui::Cursor::kDefault);
  Image().Click(13 * cell_width + 1, 5 * cell_height + 2);
  EXPECT_EQ(Page(), 100);
  Image().MouseMove(6 * cell_width + 1, 5 * cell_height + 2);
  Image().Click(6 * cell_width + 1, 5 * cell_height + 2);
  EXPECT_EQ(Page(), 150);
  EXPECT_EQ(services.history.Oldest(), (std::pair{150, 0}));
}

TEST_F(ViewerFormTest, FullScreenCoversTheScreenAndEscapeComesBack) {
  viewer.Window().Show();
  const ui::Bounds windowed = viewer.Window().GetBounds();
  Image().DblClick(10, 10);
  EXPECT_EQ(viewer.Window().GetBounds(), (ui::Bounds{0, 0, 1920, 1080}));
  EXPECT_EQ(viewer.TeletextImage().GetBounds(), (ui::Bounds{320, 0, 1280, 1080}));
  EXPECT_EQ(viewer.Window().GetBorderStyle(), ui::BorderStyle::kNone);
  EXPECT_EQ(viewer.Renderer().CellWidth, 32);
  EXPECT_EQ(viewer.Renderer().CellHeight, 45);
  Key(27);
  EXPECT_EQ(viewer.Window().GetBounds(), windowed);
  EXPECT_EQ(viewer.Window().GetBorderStyle(), ui::BorderStyle::kSizeable);

  // Closed in full screen and shown again: still full screen, and Escape
  // then gives a screen-sized window with a border.
  Key(70);
  viewer.Window().Close();
  viewer.Window().Show();
  EXPECT_EQ(viewer.Window().GetBorderStyle(), ui::BorderStyle::kNone);
  Key(27);
  EXPECT_EQ(viewer.Window().GetBounds(), (ui::Bounds{0, 0, 1920, 1080}));
  EXPECT_EQ(viewer.Window().GetBorderStyle(), ui::BorderStyle::kSizeable);
}

TEST_F(ViewerFormTest, MenuHandlersSaveThePageAndSetTheClock) {
  viewer.Window().Show();
  Store({ttxenc::EncodeHeader({1, 0x00, 0, 0, "ORVANE  Mon 21 Dec      20:15:07"}),
         ttxenc::EncodeRow(1, 1, "HELLO")});
  viewer.RenderPage();
  viewer.Savecurrentpageasunicodetext1Click();
  services.platform.windows.insert(L"TOrvaneTeletext");
  viewer.SavecurentpageasBMP1Click();
  const std::wstring stem = L"C:\\Host\\Orvane Teletext\\ARTE_ 2026_12_21_09_05_03";
  ASSERT_TRUE(services.platform.files.contains(stem + L".txt"));
  ASSERT_TRUE(services.platform.files.contains(stem + L".bmp"));
  const auto& text = services.platform.files[stem + L".txt"];
  EXPECT_EQ(std::string(text.begin() + 42, text.begin() + 47), "HELLO");
  EXPECT_EQ(std::string(text.begin(), text.begin() + 8), " 100/1  ");  // the label, as drawn
  const auto& bmp = services.platform.files[stem + L".bmp"];
  ASSERT_GT(bmp.size(), 26u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[18] | bmp[19] << 8, 325);  // the image's size, not the 320 of the page
  EXPECT_EQ(bmp[22] | bmp[23] << 8, 390);

  viewer.Setcurrenttime1Click();
  ASSERT_EQ(services.platform.time_set.size(), 1u);
  EXPECT_EQ(services.platform.time_set[0].hour, 20);
  EXPECT_EQ(services.platform.messages.back(), L"Time is successfully adjusted to 20:15:07");

  viewer.Refreshteletext1Click();
  EXPECT_EQ(host.sent, (std::vector<uint32_t>{plugin::kFilterStartWParam, plugin::kFilterStopWParam,
                                              plugin::kFilterStartWParam}));
}

// Concealed text (a quiz's answer) shows after "Reveal" or the "?" key and
// hides again with the next "Reveal", the next "?" or another page.
TEST_F(ViewerFormTest, RevealShowsConcealedTextUntilThePageChanges) {
  viewer.Window().Show();
  Store({ttxenc::EncodeHeader({1, 0x00, 0, 0, "HEADER"}), ttxenc::EncodeRow(1, 6, "Answer:\x18" "42"),
         ttxenc::EncodeHeader({1, 0x01, 0, 0, "HEADER"}), ttxenc::EncodeRow(1, 6, "\x18" "secret")});
  viewer.RenderPage();
  auto& texts = Image().HeadlessPicture().Log();
  auto shown = [&](int row, int column) {
    for (const auto& t : texts.Texts()) {
      if (t.x == column * 8 && t.y == row * 16) return true;
    }
    return false;
  };
  ui::MenuItem& reveal = viewer.Reveal1();
  EXPECT_EQ(reveal.Caption(), L"Reveal");
  EXPECT_FALSE(reveal.Checked());
  EXPECT_FALSE(shown(6, 8));
  struct Step {
    const char* what;
    std::function<void()> act;
    bool revealed;
    bool draws = true;
  };
  const Step steps[] = {
      {"the menu", [&] { reveal.Click(); }, true},
      {"the key", [&] { viewer.FormKeyPress(kRevealKey); }, false},
      {"the key again", [&] { viewer.FormKeyPress(kRevealKey); }, true},
      {"a redraw keeps it", [&] { viewer.RenderPage(); }, true, false},
      {"the menu again", [&] { reveal.Click(); }, false},
      {"the menu once more", [&] { reveal.Click(); }, true},
      {"another page", [&] { Key(38); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    texts.ClearLog();
    step.act();
    EXPECT_EQ(viewer.Revealed(), step.revealed);
    EXPECT_EQ(reveal.Checked(), step.revealed);
    EXPECT_EQ(viewer.Renderer().Show().reveal, step.revealed);
    if (Page() == 100 && step.draws) {
      EXPECT_EQ(shown(6, 8), step.revealed);
    }
  }
  EXPECT_FALSE(shown(6, 1));  // page 101's secret stays hidden
  texts.ClearLog();
  viewer.FormKeyPress(u'r');  // not the reveal key
  EXPECT_FALSE(viewer.Revealed());
}

// The blink: a timer of its own runs while the page shown has flashing
// text, each tick showing or hiding it and drawing only its rows.
TEST_F(ViewerFormTest, FlashingTextBlinksFromATimerThatRunsOnlyWhileItShows) {
  auto& form = static_cast<ui::headless::HeadlessForm&>(viewer.Window());
  viewer.Window().Show();
  Store({ttxenc::EncodeHeader({1, 0x00, 0, 0, "HEADER"}), ttxenc::EncodeRow(1, 3, "\x08" "NEW")});
  viewer.RenderPage();
  ASSERT_EQ(form.TimerInterval(kFlashTimer), kFlashPhaseInterval);
  auto& log = Image().HeadlessPicture().Log();
  for (const bool shown : {false, true, false}) {
    log.ClearLog();
    Image().Invalidated().clear();
    form.FireTimer(kFlashTimer);
    std::vector<int> rows;
    for (int row = 0; row < render::kVisibleRows; ++row) {
      if (viewer.Renderer().RowsDrawn()[static_cast<size_t>(row)]) rows.push_back(row);
    }
    EXPECT_EQ(rows, std::vector<int>{3}) << shown;
    EXPECT_EQ(Image().Invalidated(), (std::vector<ui::Rect>{{0, 48, 320, 64}}));
    EXPECT_EQ(log.Texts().size(), shown ? 3u : 0u);
  }
  // A page without flashing text stops it; one with it starts it again.
  Key(38);
  EXPECT_FALSE(form.TimerInterval(kFlashTimer).has_value());
  Key(40);
  EXPECT_EQ(form.TimerInterval(kFlashTimer), kFlashPhaseInterval);
  viewer.Window().Close();
  EXPECT_FALSE(form.TimerInterval(kFlashTimer).has_value());
}

}  // namespace
}  // namespace viewer
