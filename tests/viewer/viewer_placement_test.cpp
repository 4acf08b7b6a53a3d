// Where the viewer and the mouse control window go as the user moves,
// maximises and minimises them, on one display or two.

#include <gtest/gtest.h>

#include "viewer/mouse_control_form.h"
#include "viewer_harness.h"

namespace viewer {
namespace {

// The primary display with a taskbar along its bottom, and a second one to
// its right, smaller, with a dock on its left.
const ui::Monitor kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const ui::Monitor kSecond{{1920, 0, 1280, 1024}, {1984, 0, 1216, 1024}};

class ViewerPlacementTest : public ::testing::Test, protected testing::ViewerHarness {
 protected:
  ViewerPlacementTest() : ViewerHarness({1920, 1080}) {
    backend.monitors = {kPrimary, kSecond};
    viewer.Window().Show();
  }
  ui::headless::HeadlessForm& Form() { return static_cast<ui::headless::HeadlessForm&>(viewer.Window()); }
  void Key(int virtual_key) { viewer.FormKeyDown(virtual_key); }
  // The user drags the window by its title bar.
  void DragTo(int left, int top) {
    ui::Bounds bounds = viewer.Window().GetBounds();
    bounds.left = left;
    bounds.top = top;
    viewer.Window().SetBounds(bounds);
  }

};

TEST_F(ViewerPlacementTest, FullScreenAndBackReturnsToWhereTheUserMovedTheWindow) {
  DragTo(200, 150);
  const ui::Bounds moved = viewer.Window().GetBounds();
  EXPECT_EQ(viewer.WindowedBounds(), moved);
  struct Way {
    const char* name;
    std::function<void()> enter;
  };
  const Way ways[] = {{"F", [this] { Key(kKeyF); }},
                      {"double click", [this] { viewer.TeletextImageDblClick(); }}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.enter();
    EXPECT_TRUE(viewer.FullScreen());
    DragTo(5, 5);  // full screen moves are not the user's place
    Key(kKeyEscape);
    EXPECT_EQ(viewer.Window().GetBounds(), moved);
  }
}

TEST_F(ViewerPlacementTest, MaximisedBeforeFullScreenComesBackMaximised) {
  DragTo(100, 100);
  const ui::Bounds normal = viewer.Window().GetBounds();
  viewer.Window().SetWindowState(ui::WindowState::kMaximized);
  EXPECT_EQ(viewer.WindowedBounds(), normal);  // the maximised size is not the user's

  Key(kKeyEscape);  // windowed already: stays maximised
  EXPECT_EQ(viewer.Window().GetWindowState(), ui::WindowState::kMaximized);
  EXPECT_EQ(viewer.Window().GetBounds(), kPrimary.work_area);

  Key(kKeyF);
  EXPECT_EQ(viewer.Window().GetWindowState(), ui::WindowState::kNormal);
  EXPECT_EQ(viewer.Window().GetBounds(), kPrimary.area);
  Key(kKeyEscape);
  EXPECT_EQ(viewer.Window().GetWindowState(), ui::WindowState::kMaximized);
  EXPECT_EQ(viewer.Window().GetBounds(), kPrimary.work_area);
  EXPECT_EQ(viewer.Window().GetBorderStyle(), ui::BorderStyle::kSizeable);
  viewer.Window().SetWindowState(ui::WindowState::kNormal);
  EXPECT_EQ(viewer.Window().GetBounds(), normal);
}

TEST_F(ViewerPlacementTest, ShowTeletextBringsAMinimisedViewerBack) {
  viewer.State().current_page = 123;
  viewer.Window().SetWindowState(ui::WindowState::kMinimized);
  ASSERT_TRUE(viewer.Window().Showing());
  viewer.ShowTeletext();
  EXPECT_EQ(viewer.Window().GetWindowState(), ui::WindowState::kNormal);
  EXPECT_EQ(Form().BroughtToFront(), 1);
  EXPECT_EQ(viewer.State().current_page, 123);  // brought back, not shown anew

  viewer.Window().Close();
  viewer.ShowTeletext();
  EXPECT_TRUE(viewer.Window().Showing());
  EXPECT_EQ(viewer.State().current_page, 100);
}

TEST_F(ViewerPlacementTest, FullScreenAndTheMouseControlWindowUseTheViewersDisplay) {
  struct Case {
    const char* name;
    int viewer_left;
    ui::Monitor monitor;
  };
  for (const Case& c : {Case{"primary", 300, kPrimary}, Case{"second", 2400, kSecond}}) {
    SCOPED_TRACE(c.name);
    DragTo(c.viewer_left, 200);
    mouse.Window().Close();
    viewer.Mousecontrol1Click();
    const ui::Bounds tool = mouse.Window().GetBounds();
    // Bottom right of the work area, above the taskbar.
    EXPECT_EQ(tool.left + tool.width, c.monitor.work_area.left + c.monitor.work_area.width);
    EXPECT_EQ(tool.top + tool.height, c.monitor.work_area.top + c.monitor.work_area.height);

    Key(kKeyF);
    EXPECT_EQ(viewer.Window().GetBounds(), c.monitor.area);
    const int width = c.monitor.area.width;
    EXPECT_EQ(viewer.TeletextImage().GetBounds(),
              (ui::Bounds{width / 6, 0, width * 2 / 3, c.monitor.area.height}));
    Key(kKeyEscape);
  }
}

}  // namespace
}  // namespace viewer
