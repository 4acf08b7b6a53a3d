#pragma once
// The viewer's navigation rules, apart from any window: the command
// interpreter behind the keys, the three-digit page entry, the hit test that
// turns page numbers on the page into links, and the full-screen geometry.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "render/display_page.h"
#include "teletext/page_links.h"
#include "ui/form.h"

namespace viewer {

struct ViewerState {
  int current_page = 100;  // CurrentPage
  int current_subpage = 0;  // CurrentSubpage
  std::string page_entry_digits;  // PageEntryDigits
};

enum class CommandEffect : uint8_t {
  kRedraw,    // the state changed (or a digit was typed): draw at once
  kNoRedraw,  // the state changed, the next periodic refresh shows it
  kIgnored,   // not a command this viewer knows
};

// Compares the name exactly with "Up", "Down", "Left", "Right", the digits,
// "RCL", "ProgUp" and "ProgDown", and "Red", "Green", "Yellow", "Blue" and
// "Index", which follow the page's links (a page not yet received shows
// empty until it comes, as a typed number does); anything else, and a
// colour without its link, changes nothing. Pending digits stay.
CommandEffect RunViewerCommand(ViewerState& state, std::string_view name,
                               const teletext::PageLinks& links = {});

// Goes to a link's page, at its subpage when it names one.
void FollowLink(ViewerState& state, const teletext::PageLink& link);

// The command a key stands for ("" when it has none). Backspace, Escape and
// F act on the window itself and have no command. F1..F4 and R, G, Y, B
// are the colour keys, I the index.
std::string_view KeyCommand(int virtual_key);

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyF = 70;

// The page number under (x, y) of an image of the given size showing
// display_buffer, or 0: exactly three digits, the first not 0, with a
// non-digit or the buffer's start on both sides (the index is flat, so the
// last column of a row neighbours the first of the next).
// rows: of the grid, 24, or 25 while row 24 shows.
int HitTest(std::span<const uint8_t> display_buffer, int x, int y, int image_width, int image_height,
            int rows = 24);

// What the hit test reads of a page as shown: the digit a cell shows as
// text (concealed ones only while revealed), 0 elsewhere, and nothing of the
// label over the header's coded bytes.
std::array<uint8_t, teletext::kPageRowsSize> ShownDigits(const render::DisplayPage& page, bool revealed);

// Full screen: the window covers the screen, the image its middle two thirds.
struct FullScreenLayout {
  ui::Bounds window;
  ui::Bounds image;
};
FullScreenLayout FullScreenGeometry(int screen_width, int screen_height);

// The mouse control window's page box: the page its text selects, or none.
// Text that is no whole number gets the conversion message; a number outside
// 100..999 (as while a number is being typed) selects nothing.
struct PageBoxChoice {
  int page = 0;               // 0: leave the page as it is
  std::wstring error_message;  // shown when not empty
};
PageBoxChoice ChoosePageFromText(std::wstring_view text);

}  // namespace viewer
