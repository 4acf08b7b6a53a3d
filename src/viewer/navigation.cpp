#include "viewer/navigation.h"

#include <array>

#include "teletext/page_store.h"
#include "viewer/clock_setting.h"

namespace viewer {
namespace {

constexpr int kFirstPage = 100;
constexpr int kLastPage = 999;
constexpr int kLastSubpage = 49;

struct KeyBinding {
  int virtual_key;
  std::string_view command;
};

// Keys with a command of their own; the digit keys are worked out below.
constexpr std::array<KeyBinding, 21> kKeyBindings{{
    {33, "ProgUp"}, {34, "ProgDown"}, {36, "RCL"},     {37, "Left"},   {38, "Up"},     {39, "Right"},
    {40, "Down"},   {112, "Red"},     {113, "Green"},  {114, "Yellow"}, {115, "Blue"},  {116, "lRed"},
    {117, "lGreen"}, {118, "lYellow"}, {119, "lBlue"}, {123, "A"},      {'R', "Red"},   {'G', "Green"},
    {'Y', "Yellow"}, {'B', "Blue"},   {'I', "Index"},
}};

constexpr std::array<std::string_view, 10> kDigits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

CommandEffect EnterDigit(ViewerState& state, char digit) {
  state.page_entry_digits.push_back(digit);
  if (state.page_entry_digits.size() == 3) {
    const int value = std::stoi(state.page_entry_digits);
    state.current_page = value >= kFirstPage ? value : kFirstPage;
    state.current_subpage = 0;
    state.page_entry_digits.clear();
  }
  return CommandEffect::kRedraw;
}

}  // namespace

void FollowLink(ViewerState& state, const teletext::PageLink& link) {
  state.current_page = link.page;
  state.current_subpage = link.AnySubpage() ? 0 : teletext::SubpageSlot(link.subcode & 0x7F);
}

CommandEffect RunViewerCommand(ViewerState& state, std::string_view name, const teletext::PageLinks& links) {
  const teletext::PageLink* link = name == "Red"      ? &links.red
                                   : name == "Green"  ? &links.green
                                   : name == "Yellow" ? &links.yellow
                                   : name == "Blue"   ? &links.cyan
                                   : name == "Index"  ? &links.index
                                                      : nullptr;
  if (link != nullptr) {
    if (!link->Present()) return CommandEffect::kIgnored;
    FollowLink(state, *link);
    return CommandEffect::kRedraw;
  }
  if (name == "Up") {
    if (state.current_page >= kLastPage) {
      state.current_page = kFirstPage;  // shown by the next refresh, subpage kept
      return CommandEffect::kNoRedraw;
    }
    ++state.current_page;
    state.current_subpage = 0;
  } else if (name == "Down") {
    if (state.current_page <= kFirstPage) {
      state.current_page = kLastPage;
      return CommandEffect::kNoRedraw;
    }
    --state.current_page;
    state.current_subpage = 0;
  } else if (name == "Left") {
    state.current_subpage = state.current_subpage <= 0 ? kLastSubpage : state.current_subpage - 1;
  } else if (name == "Right") {
    state.current_subpage = state.current_subpage >= kLastSubpage ? 0 : state.current_subpage + 1;
  } else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    return EnterDigit(state, name[0]);
  } else if (name == "RCL") {
    state.current_page = kFirstPage;
    state.current_subpage = 0;
  } else if (name == "ProgUp") {
    state.current_page = state.current_page >= 989 ? kFirstPage : state.current_page + 10;
    state.current_subpage = 0;
  } else if (name == "ProgDown") {
    state.current_page = state.current_page <= 110 ? kLastPage : state.current_page - 10;
    state.current_subpage = 0;
  } else {
    return CommandEffect::kIgnored;
  }
  return CommandEffect::kRedraw;
}

std::string_view KeyCommand(int virtual_key) {
  if (virtual_key >= '0' && virtual_key <= '9') return kDigits[static_cast<size_t>(virtual_key - '0')];
  if (virtual_key >= 96 && virtual_key <= 105) return kDigits[static_cast<size_t>(virtual_key - 96)];
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.virtual_key == virtual_key) return binding.command;
  }
  return {};
}

int HitTest(std::span<const uint8_t> display_buffer, int x, int y, int image_width, int image_height,
            int rows) {
  const int cell_width = image_width / 40;
  const int cell_height = rows > 0 ? image_height / rows : 0;
  if (cell_width <= 0 || cell_height <= 0 || x < 0 || y < 0) return 0;
  const long index = static_cast<long>(y / cell_height) * 40 + x / cell_width;
  auto code = [&](long k) -> int {
    if (k < 0 || k >= static_cast<long>(display_buffer.size())) return -1;  // not a digit
    return display_buffer[static_cast<size_t>(k)] & 0x7F;
  };
  auto digit = [&](long k) { return code(k) >= '0' && code(k) <= '9'; };
  auto leading = [&](long k) { return code(k) >= '1' && code(k) <= '9'; };
  // The pointer on the first, second or third digit of the number.
  for (long first = index; first >= index - 2; --first) {
    if (!digit(first - 1) && leading(first) && digit(first + 1) && digit(first + 2) &&
        !digit(first + 3)) {
      return (code(first) - '0') * 100 + (code(first + 1) - '0') * 10 + (code(first + 2) - '0');
    }
  }
  return 0;
}

std::array<uint8_t, teletext::kPageRowsSize> ShownDigits(const render::DisplayPage& page, bool revealed) {
  std::array<uint8_t, teletext::kPageRowsSize> digits{};
  for (int row = 0; row < teletext::kPageRows; ++row) {
    for (int column = row == 0 ? teletext::kHeaderCodedBytes : 0; column < teletext::kPageColumns; ++column) {
      const render::DisplayCell& cell = page.At(row, column);
      const bool digit = cell.glyph == render::CellGlyph::kCharacter && cell.character >= U'0' &&
                         cell.character <= U'9' && cell.size != render::CellSize::kCovered;
      if (digit && (revealed || !cell.conceal)) {
        digits[static_cast<size_t>(row * teletext::kPageColumns + column)] = static_cast<uint8_t>(cell.character);
      }
    }
  }
  return digits;
}

FullScreenLayout FullScreenGeometry(int screen_width, int screen_height) {
  FullScreenLayout layout;
  layout.window = {0, 0, screen_width, screen_height};
  layout.image = {screen_width / 6, 0, screen_width * 2 / 3, screen_height};
  return layout;
}

PageBoxChoice ChoosePageFromText(std::wstring_view text) {
  const auto value = TextToInteger(text);
  if (!value) return {0, NotAValidIntegerMessage(text)};
  if (*value < kFirstPage || *value > kLastPage) return {};
  return {*value, {}};
}

}  // namespace viewer
