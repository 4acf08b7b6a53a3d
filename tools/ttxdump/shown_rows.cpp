#include "ttxdump/shown_rows.h"

#include <algorithm>

#include "render/enhancements.h"
#include "render/page_text.h"

namespace ttxdump {
namespace {

constexpr int kHeaderCodedBytes = 8;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kAlphaYellow = 0x03;
constexpr std::uint8_t kAlphaWhite = 0x07;

}  // namespace

char32_t SextantCharacter(std::uint8_t code) {
  // Bits 0x01..0x10 and 0x40 are the sextants top left to bottom right.
  const unsigned sextants = (code & 0x1F) | ((code & 0x40) >> 1);
  // The block leaves out the three that older blocks hold.
  switch (sextants) {
    case 0: return U' ';
    case 21: return U'\u258C';  // left half
    case 42: return U'\u2590';  // right half
    case 63: return U'\u2588';  // full block
    default: break;
  }
  return static_cast<char32_t>(0x1FB00 + sextants - 1 - (sextants > 21) - (sextants > 42));
}

ShownRows ShowRows(const teletext::Acquisition& acquisition, const DisplayPage& page,
                   const render::CharTables& tables) {
  render::ActivePosition position;
  const ui::Font font = render::DefaultTeletextFont();
  render::PageRenderer renderer(acquisition, tables, position, font);
  // The header's coded bytes give way to the label, yellow then white, as
  // the viewer draws it; they must not act as attributes.
  std::array<std::uint8_t, teletext::kSlotSize> cells = page.cells;
  std::fill_n(cells.begin(), kHeaderCodedBytes, kSpace);
  cells[0] = kAlphaYellow;
  cells[kHeaderCodedBytes - 1] = kAlphaWhite;
  ShownRows rows;
  for (int row = 0; row < render::kVisibleRows; ++row) {
    renderer.Attributes = render::RowAttributes{};
    std::u32string& text = rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < render::kColumns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * render::kColumns + column);
      const auto code = static_cast<std::uint8_t>(cells[cell] & 0x7F);
      char32_t shown = U' ';
      if (code < kSpace) {
        renderer.ApplySpacingAttribute(code);
      } else if (renderer.Attributes.Mosaic) {
        if (code < 0x40 || code >= 0x60) shown = SextantCharacter(code);
      } else {
        shown = render::CellCharacter(code, page.g2_marks[cell], tables);
      }
      if (row > 0 || column >= kHeaderCodedBytes) text += shown;
    }
    // The lower half of double height text covers the next row.
    if (renderer.Attributes.DoubleHeightInRow && row + 1 < render::kVisibleRows) {
      rows[static_cast<std::size_t>(++row)] = std::u32string(render::kColumns, U' ');
    }
  }
  return rows;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace ttxdump
