#include "shared/page_history.h"

#include <gtest/gtest.h>

namespace shared {
namespace {

TEST(PageHistory, KeepsThePageBeforeAndThePageNow) {
  PageHistory history;
  EXPECT_FALSE(history.Oldest());
  for (int page : {101, 102, 103}) history.Append(page, 0);
  ASSERT_EQ(history.Items().size(), 2u);
  EXPECT_EQ(history.Oldest(), (std::pair{102, 0}));
  history.Append(103, 0);  // the older 103 goes, the new one is appended
  ASSERT_EQ(history.Items().size(), 2u);
  EXPECT_EQ(history.Items()[0].caption, L"102");
  EXPECT_EQ(history.Items()[1].caption, L"103");
  history.Append(103, 2);
  EXPECT_EQ(history.Oldest(), (std::pair{103, 0}));
}

}  // namespace
}  // namespace shared
