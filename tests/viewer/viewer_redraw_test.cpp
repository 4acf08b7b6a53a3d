// The viewer's redraws: on show, on resize and on every Timer1 tick while it shows.

#include <gtest/gtest.h>

#include "plugin/filter.h"
#include "teletext/acquisition.h"
#include "ui/headless/headless_backend.h"
#include "viewer/viewer_form.h"

namespace viewer {
namespace {

class SilentHost final : public plugin::HostLink {
 public:
  void SendHostMessage(uintptr_t, uint32_t, uint32_t, uintptr_t) override {}
};

class ViewerRedrawTest : public ::testing::Test {
 protected:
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

  ui::headless::HeadlessBackend backend;
  SilentHost host;
  plugin::FilterRequest request{};
  teletext::Acquisition acquisition;
  plugin::TeletextFilter filter{host, request, acquisition, 0x1000};
  render::CharTables tables;
  render::ActivePosition position;
  ui::Font font = render::DefaultTeletextFont();
  std::string language_code = "FRA";
  TOrvaneTeletext viewer{backend, acquisition, filter, tables, position, font, language_code};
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
