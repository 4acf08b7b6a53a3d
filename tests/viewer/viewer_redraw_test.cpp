// The viewer's redraws: on show, on resize and on every Timer1 tick while it shows.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "realistic_stream.h"
#include "viewer_harness.h"

namespace viewer {
namespace {

class ViewerRedrawTest : public ::testing::Test, protected testing::ViewerHarness {
 protected:
  ViewerRedrawTest() : ViewerHarness({1920, 1080}) { language_code = "FRA"; }

  ui::headless::HeadlessForm& Form() {
    return static_cast<ui::headless::HeadlessForm&>(viewer.Window());
  }
  ui::headless::HeadlessBitmap& Drawn() {
    return static_cast<ui::headless::HeadlessImage&>(viewer.TeletextImage()).HeadlessPicture();
  }
  // The label characters as last drawn.
  std::u16string Label() {
    std::u16string label;
    for (int column = 1; column <= 6; ++column) {
      label += static_cast<char16_t>(viewer.Renderer().Shown().At(0, column).character);
    }
    return label;
  }
};

TEST_F(ViewerRedrawTest, ShowingBuildsTheTablesAndDrawsPageOneHundredIntoTheWholeImage) {
  EXPECT_EQ(Drawn().Width(), 0);  // nothing drawn while hidden
  viewer.State().current_page = 555;
  viewer.Window().Show();
  EXPECT_EQ(tables.TablesLanguage, "FRA");
  EXPECT_EQ(viewer.TeletextImage().GetBounds(), (ui::Bounds{0, 0, 325, 390}));
  EXPECT_EQ(Drawn().Width(), 320);
  EXPECT_EQ(Drawn().Height(), 384);
  EXPECT_EQ(Label(), u"100/1 ");
}

TEST_F(ViewerRedrawTest, Timer1RedrawsEveryTwoSecondsOnlyWhileShowing) {
  EXPECT_EQ(Form().TimerInterval(kTimer1), 2000u);
  EXPECT_FALSE(Form().TimerInterval(kTimer3).has_value());
  Form().FireTimer(kTimer1);
  EXPECT_EQ(Drawn().Log().Texts().size(), 0u);

  viewer.Window().Show();
  viewer.State().page_entry_digits = "12";
  Form().FireTimer(kTimer1);
  EXPECT_EQ(Label(), u"12    ");

  viewer.Window().Close();
  viewer.State().page_entry_digits.clear();
  Form().FireTimer(kTimer1);
  EXPECT_EQ(Label(), u"12    ");
  EXPECT_EQ(Form().TimerInterval(kTimer1), 2000u);  // it keeps running while hidden
}

TEST_F(ViewerRedrawTest, AResizeRedrawsAtTheNewSize) {
  viewer.Window().Show();
  viewer.Window().SetBounds({0, 0, 645, 774});
  EXPECT_EQ(Drawn().Width(), 640);
  EXPECT_EQ(Drawn().Height(), 768);
  EXPECT_EQ(viewer.Renderer().CellHeight, 32);
}

TEST_F(ViewerRedrawTest, Timer3StartsDisabledAndSwitchesToFiveHundredMilliseconds) {
  EXPECT_FALSE(Form().TimerInterval(kTimer3).has_value());
  viewer.SetTimer3Enabled(true);
  EXPECT_EQ(Form().TimerInterval(kTimer3), 500u);
  viewer.SetTimer3Enabled(false);
  EXPECT_FALSE(Form().TimerInterval(kTimer3).has_value());
}

// While a stream plays only the rows that changed are drawn: the header's
// clock, a row that arrived; a new page draws all.
TEST_F(ViewerRedrawTest, ATickDrawsOnlyTheRowsThatChanged) {
  auto store = [this](std::vector<ttxenc::DataUnit> units) {
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  };
  auto header = [](uint8_t digits, const char* clock) {
    return ttxenc::EncodeHeader({1, digits, 0, 0, std::string("ORVANE ONE   Mon 21 Dec ") + clock});
  };
  plugin::ChannelRecord channel;
  channel.bytes[plugin::kTeletextPidOffset] = 0x2C;
  channel.bytes[plugin::kTeletextPidOffset + 1] = 0x04;
  filter.SetChannel(channel, {});
  viewer.Window().Show();
  store({header(0x00, "12:00:00"), ttxenc::EncodeRow(1, 5, "FIVE"), ttxenc::EncodeRow(1, 9, "\x0d" "TALL")});
  auto& image = static_cast<ui::headless::HeadlessImage&>(viewer.TeletextImage());
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> rows;  // drawn
  };
  const int all = -1;
  const Step steps[] = {
      {"first tick after the rows came", [] {}, {0, 5, 9, 10}},
      {"nothing new", [] {}, {}},
      {"the clock", [&] { store({header(0x00, "12:00:01")}); }, {0}},
      {"a row", [&] { store({ttxenc::EncodeRow(1, 5, "FIVE AND MORE")}); }, {5}},
      // The row below double height text shows nothing of its own.
      {"under a double height row", [&] { store({ttxenc::EncodeRow(1, 10, "HIDDEN")}); }, {}},
      {"another page", [&] { viewer.State().current_page = 101; }, {all}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    image.Invalidated().clear();
    Form().FireTimer(kTimer1);
    std::vector<int> drawn;
    for (int row = 0; row < render::kVisibleRows; ++row) {
      if (viewer.Renderer().RowsDrawn()[static_cast<size_t>(row)]) drawn.push_back(row);
    }
    if (step.rows == std::vector<int>{all}) {
      EXPECT_EQ(drawn.size(), static_cast<size_t>(render::kVisibleRows));
      ASSERT_EQ(image.Invalidated().size(), 1u);
      EXPECT_EQ(image.Invalidated()[0], (ui::Rect{0, 0, 325, 390}));
      continue;
    }
    EXPECT_EQ(drawn, step.rows);
    if (step.rows.empty()) {
      EXPECT_TRUE(image.Invalidated().empty());
    } else {
      const int height = viewer.Renderer().CellHeight;
      ASSERT_EQ(image.Invalidated().size(), 1u);
      EXPECT_EQ(image.Invalidated()[0],
                (ui::Rect{0, step.rows.front() * height, 320, (step.rows.back() + 1) * height}));
    }
  }
}

}  // namespace
}  // namespace viewer
