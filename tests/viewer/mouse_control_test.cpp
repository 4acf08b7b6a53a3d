// The viewer's context menu and the mouse control window on the headless backend.

#include "viewer/mouse_control_form.h"

#include <gtest/gtest.h>

#include "viewer_harness.h"

namespace viewer {
namespace {

class MouseControlTest : public ::testing::Test, protected testing::ViewerHarness {
 protected:
  MouseControlTest() : ViewerHarness({1024, 768}) {
    viewer.Window().Show();
  }
};

TEST_F(MouseControlTest, TheViewersMenuHoldsItsItemsInOrder) {
  ui::MenuItem& items = viewer.PopupMenu1().Items();
  const std::vector<std::wstring> expected{
      L"Select language", L"Select font", L"Save current page as BMP", L"Close",
      L"Refresh teletext", L"Set current time", L"Save current page as unicode text",
      L"Reveal", L"Page index", L"Show mouse control"};
  ASSERT_EQ(items.Count(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(items.Item(i).Caption(), expected[i]);
  EXPECT_EQ(items.Item(0).Name(), L"File1");
  ASSERT_EQ(items.Item(0).Count(), 20u);
  EXPECT_EQ(items.Item(0).Item(0).Name(), L"ARA1");
  EXPECT_EQ(items.Item(0).Item(18).Caption(), L"Ukrainian (Cyrillic)");
  EXPECT_EQ(items.Item(0).Item(19).Caption(), L"Automatic");
  items.Item(0).Item(4).Click();
  items.Item(0).Item(19).Click();
  EXPECT_EQ(services.languages, (std::vector<int>{4, shared::kAutomaticLanguageEntry}));
  EXPECT_EQ(items.Item(7).Name(), L"Reveal1");
  items.Item(9).Click();  // "Show mouse control"
  EXPECT_TRUE(mouse.Window().Showing());
  items.Item(3).Click();  // "Close" takes the mouse control window along
  EXPECT_FALSE(viewer.Window().Showing());
  EXPECT_FALSE(mouse.Window().Showing());
}

TEST_F(MouseControlTest, ButtonsFollowThePageRulesWithoutHistory) {
  struct Case {
    size_t button;  // BitBtn1..7 at 0..6
    int page, subpage;
    int expected_page, expected_subpage;
  };
  const Case kCases[] = {
      {0, 999, 4, 100, 4},  // "Page +" on 999: page 100 at the next refresh, subpage kept
      {1, 100, 4, 999, 4}, {0, 200, 4, 201, 0}, {1, 200, 4, 199, 0},
      {2, 200, 49, 200, 0}, {3, 200, 0, 200, 49}, {4, 989, 3, 100, 0},
      {5, 110, 3, 999, 0}, {6, 555, 3, 100, 0},
  };
  for (const Case& c : kCases) {
    viewer.State().current_page = c.page;
    viewer.State().current_subpage = c.subpage;
    mouse.Button(c.button).Click();
    EXPECT_EQ(Page(), c.expected_page) << mouse.Button(c.button).Caption() << " on " << c.page;
    EXPECT_EQ(viewer.State().current_subpage, c.expected_subpage) << mouse.Button(c.button).Caption();
  }
  EXPECT_TRUE(services.history.Items().empty());
}

TEST_F(MouseControlTest, ThePageBoxSelectsPagesAndNamesWhatIsNoNumber) {
  EXPECT_EQ(mouse.ComboBox1().Text(), L"100");
  EXPECT_EQ(mouse.Label1().Caption(), L"Quick magazine  selection");
  mouse.ComboBox1().SetText(L"500");
  EXPECT_EQ(Page(), 500);
  viewer.State().current_subpage = 7;
  mouse.ComboBox1().SetText(L"2");  // typing 250: 2, 25, 250
  mouse.ComboBox1().SetText(L"25");
  EXPECT_EQ(Page(), 500);
  mouse.ComboBox1().SetText(L"250");
  EXPECT_EQ(Page(), 250);
  EXPECT_EQ(viewer.State().current_subpage, 0);
  mouse.ComboBox1().SetText(L"abc");
  EXPECT_EQ(Page(), 250);
  EXPECT_EQ(services.platform.messages, std::vector<std::wstring>{L"'abc' is not a valid integer value"});
}

TEST_F(MouseControlTest, ShowingMovesItToTheScreensBottomRight) {
  mouse.Window().Show();
  const ui::Bounds bounds = mouse.Window().GetBounds();
  EXPECT_EQ(bounds.left + bounds.width, 1024);
  EXPECT_EQ(bounds.top + bounds.height, 768);
}

}  // namespace
}  // namespace viewer
