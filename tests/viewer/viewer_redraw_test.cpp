// The viewer's redraws: on show, on resize and on every Timer1 tick while it shows.

#include <gtest/gtest.h>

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
    const auto& texts = Drawn().Log().Texts();
    for (int column = 1; column <= 6; ++column) {
      const int x = column * viewer.Renderer().CellWidth;
      for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
        if (t->x == x && t->y == 0) {
          label += t->text;
          break;
        }
      }
    }
    return label;
  }
};

TEST_F(ViewerRedrawTest, ShowingBuildsTheTablesAndDrawsPageOneHundredIntoTheWholeImage) {
  EXPECT_EQ(Drawn().Width(), 0);  // nothing drawn while hidden
  viewer.State.CurrentPage = 555;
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
  viewer.State.PageEntryDigits = "12";
  Form().FireTimer(kTimer1);
  EXPECT_EQ(Label(), u"12    ");

  viewer.Window().Close();
  viewer.State.PageEntryDigits.clear();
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
  EXPECT_FALSE(viewer.Timer3Enabled());
  viewer.SetTimer3Enabled(true);
  EXPECT_EQ(Form().TimerInterval(kTimer3), 500u);
  viewer.SetTimer3Enabled(false);
  EXPECT_FALSE(Form().TimerInterval(kTimer3).has_value());
}

}  // namespace
}  // namespace viewer
