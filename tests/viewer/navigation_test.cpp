#include "viewer/navigation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "teletext/page_store.h"

namespace viewer {
namespace {

TEST(RunViewerCommand, FollowsTheNavigationRulesWithTheirOddities) {
  struct Case {
    int page, subpage;
    std::string_view command;
    int expected_page, expected_subpage;
    CommandEffect effect;
  };
  constexpr Case kCases[] = {
      {123, 4, "Up", 124, 0, CommandEffect::kRedraw},
      {999, 7, "Up", 100, 7, CommandEffect::kNoRedraw},  // the refresh shows it, subpage kept
      {101, 3, "Down", 100, 0, CommandEffect::kRedraw},
      {100, 7, "Down", 999, 7, CommandEffect::kNoRedraw},
      {200, 49, "Right", 200, 0, CommandEffect::kRedraw},
      {200, 5, "Right", 200, 6, CommandEffect::kRedraw},
      {200, 0, "Left", 200, 49, CommandEffect::kRedraw},
      {200, 9, "Left", 200, 8, CommandEffect::kRedraw},
      {988, 3, "ProgUp", 998, 0, CommandEffect::kRedraw},
      {989, 3, "ProgUp", 100, 0, CommandEffect::kRedraw},  // 989 goes to 100, not 999
      {111, 3, "ProgDown", 101, 0, CommandEffect::kRedraw},
      {110, 3, "ProgDown", 999, 0, CommandEffect::kRedraw},  // 110 goes to 999, not 100
      {555, 3, "RCL", 100, 0, CommandEffect::kRedraw},
      {555, 3, "Red", 555, 3, CommandEffect::kIgnored},
      {555, 3, "up", 555, 3, CommandEffect::kIgnored},  // exact, case-sensitive
      {555, 3, "A", 555, 3, CommandEffect::kIgnored},
  };
  for (const Case& c : kCases) {
    ViewerState state{c.page, c.subpage, ""};
    EXPECT_EQ(RunViewerCommand(state, c.command), c.effect) << c.command << " on " << c.page;
    EXPECT_EQ(state.current_page, c.expected_page) << c.command << " on " << c.page;
    EXPECT_EQ(state.current_subpage, c.expected_subpage) << c.command << " on " << c.page;
  }
}

TEST(RunViewerCommand, ThreeDigitsSelectAPageAndOtherCommandsLeaveThemPending) {
  ViewerState state{300, 5, ""};
  for (std::string_view digit : {"0", "9", "9"}) RunViewerCommand(state, digit);
  EXPECT_EQ(state.current_page, 100);  // below 100 selects 100
  for (std::string_view digit : {"9", "9", "9"}) RunViewerCommand(state, digit);
  EXPECT_EQ(state.current_page, 999);

  state = {300, 5, ""};
  RunViewerCommand(state, "1");
  RunViewerCommand(state, "2");
  EXPECT_EQ(state.page_entry_digits, "12");
  RunViewerCommand(state, "ProgDown");
  EXPECT_EQ(state.current_page, 290);
  RunViewerCommand(state, "5");
  EXPECT_EQ(state.current_page, 125);
  EXPECT_EQ(state.current_subpage, 0);
  EXPECT_TRUE(state.page_entry_digits.empty());
}

TEST(KeyCommand, MapsTheKeysOfTheViewer) {
  EXPECT_EQ(KeyCommand(33), "ProgUp");
  EXPECT_EQ(KeyCommand(40), "Down");
  EXPECT_EQ(KeyCommand('7'), "7");
  EXPECT_EQ(KeyCommand(96 + 4), "4");  // keypad
  EXPECT_EQ(KeyCommand(112), "Red");
  EXPECT_EQ(KeyCommand(119), "lBlue");
  EXPECT_EQ(KeyCommand(123), "A");
  EXPECT_EQ(KeyCommand(16), "");  // Shift
  EXPECT_EQ(KeyCommand(kKeyBackspace), "");
}

TEST(HitTest, LinksExactlyThreeDigitNumbers) {
  struct Case {
    const char* row_text;
    int column;  // where the pointer is
    int expected;
  };
  const Case kCases[] = {
      {"100", 0, 100},          {"100", 1, 100},        {"100", 2, 100},
      {"P100", 2, 100},         {"100/1", 1, 100},      {"099", 1, 0},
      {"1000", 1, 0},           {"see 150 and 2001", 5, 150},
      {"see 150 and 2001", 13, 0}, {"150", 3, 0},       // the blank after it
  };
  for (const Case& c : kCases) {
    std::array<uint8_t, teletext::kSlotSize> buffer{};
    std::memcpy(buffer.data() + 5 * 40, c.row_text, std::strlen(c.row_text));
    // 320 x 384: cells of 8 x 16. Parity bits do not matter.
    for (auto& b : buffer) b = b ? static_cast<uint8_t>(b | 0x80) : 0;
    EXPECT_EQ(HitTest(buffer, c.column * 8 + 3, 5 * 16 + 7, 320, 384), c.expected)
        << c.row_text << " at " << c.column;
  }
}

TEST(HitTest, TheFlatIndexJoinsRowsAndTheBufferStartIsNoDigit) {
  std::array<uint8_t, teletext::kSlotSize> buffer{};
  buffer[2 * 40 + 38] = '2';  // "23" at the end of row 2, "4" at the start of row 3
  buffer[2 * 40 + 39] = '3';
  buffer[3 * 40 + 0] = '4';
  EXPECT_EQ(HitTest(buffer, 0 * 8, 3 * 16, 320, 384), 234);
  std::array<uint8_t, teletext::kSlotSize> start{};
  start[0] = '7';
  start[1] = '0';
  start[2] = '1';
  EXPECT_EQ(HitTest(start, 0, 0, 320, 384), 701);
  EXPECT_EQ(HitTest(start, 0, 0, 30, 20), 0);  // cells of zero size
  EXPECT_EQ(HitTest(start, 5000, 9000, 40, 24), 0);  // far outside: read as non-digits
}

// The hit test reads what the page shows: no link in mosaics, in the label
// or in a concealed answer until it is revealed.
TEST(HitTest, ReadsThePageAsShown) {
  render::DisplayPage page;
  const auto put = [&](int row, int column, std::u32string_view text) {
    for (size_t i = 0; i < text.size(); ++i) page.rows[static_cast<size_t>(row)][column + i].character = text[i];
  };
  put(0, 1, U"100/1");  // the label
  put(2, 0, U"300");
  put(4, 0, U"400");
  for (auto& cell : page.rows[4]) cell.glyph = render::CellGlyph::kMosaic;
  put(6, 0, U"600");
  for (auto& cell : page.rows[6]) cell.conceal = true;
  const auto hit = [&](int row, bool revealed) {
    return HitTest(ShownDigits(page, revealed), 1 * 8, row * 16 + 3, 320, 384);
  };
  EXPECT_EQ(hit(0, false), 0);
  EXPECT_EQ(hit(2, false), 300);
  EXPECT_EQ(hit(4, false), 0);
  EXPECT_EQ(hit(6, false), 0);
  EXPECT_EQ(hit(6, true), 600);
}

TEST(ChoosePageFromText, SelectsOnlyPagesAndNamesWhatIsNoNumber) {
  EXPECT_EQ(ChoosePageFromText(L"500").page, 500);
  EXPECT_EQ(ChoosePageFromText(L"2").page, 0);  // on the way to 250
  EXPECT_EQ(ChoosePageFromText(L"25").page, 0);
  EXPECT_EQ(ChoosePageFromText(L"250").page, 250);
  EXPECT_EQ(ChoosePageFromText(L"1000").page, 0);
  EXPECT_TRUE(ChoosePageFromText(L"1000").error_message.empty());
  const auto bad = ChoosePageFromText(L"abc");
  EXPECT_EQ(bad.page, 0);
  EXPECT_EQ(bad.error_message, L"'abc' is not a valid integer value");
  EXPECT_EQ(ChoosePageFromText(L"").error_message, L"'' is not a valid integer value");
}

TEST(FullScreenGeometry, CoversTheScreenWithTheImageInTheMiddleTwoThirds) {
  const auto hd = FullScreenGeometry(1920, 1080);
  EXPECT_EQ(hd.window, (ui::Bounds{0, 0, 1920, 1080}));
  EXPECT_EQ(hd.image, (ui::Bounds{320, 0, 1280, 1080}));
  const auto xga = FullScreenGeometry(1024, 768);
  EXPECT_EQ(xga.image, (ui::Bounds{170, 0, 682, 768}));
}

}  // namespace
}  // namespace viewer
