#pragma once
// The page as shown: 25 rows of 40 cells, each with the character it shows,
// its colours, its size and its flash, conceal, box and mosaic flags, built
// in one place from what the store holds for a page (its rows, X/26, X/28
// and M/29 data, the header clock) as ETS 300 706 lays it out: level 1
// (§12.2), level 1.5 (X/26 characters) and the level 2.5 colours. The viewer,
// the subtitle window, the exports and every ttxdump format draw from it;
// none of them decodes header bytes or walks row attributes of its own.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "render/charsets.h"
#include "teletext/page_geometry.h"
#include "teletext/page_header.h"
#include "teletext/page_links.h"
#include "teletext/page_store.h"
#include "ui/types.h"

namespace teletext {
class Acquisition;
}

namespace render {

inline constexpr size_t kTripletPacketSize = 39;  // 13 triplets of 3 bytes, as received

// What the store holds for one page and subpage, copied out in one step.
struct PageSource {
  // Rows 0..24, 40 bytes each, ETS bit order, parity bit kept; row 0 bytes
  // 0..7 the header's coded bytes, bytes 32..39 the live header clock.
  std::array<uint8_t, teletext::kPageRowsSize> rows{};
  // X/26 designations 0..14, as received (EnhancementStore layout).
  std::array<uint8_t, teletext::kEnhancementSlotSize> x26{};
  // X/28/0 and X/28/4 of the page, M/29/0 and M/29/4 of its magazine: the
  // 13 triplets of each as received; zeros where none was sent (zero bytes
  // are uncorrectable triplets and are ignored).
  std::array<uint8_t, kTripletPacketSize> x28_0{}, x28_4{}, m29_0{}, m29_4{};
  // The page's X/27/0 links (Fastext), decoded; none where it sent none.
  teletext::PageLinks links;
  teletext::PageHeader header;  // national option: the page's last good one
  bool received = false;        // the slot holds anything
};

// Fills source for (page, slot) from the acquisition, with the clock over
// row 0; all zeros while storing is off or for a slot never received.
void CopyPageSource(const teletext::Acquisition& acquisition, int page, int slot, PageSource& source);

enum class CellSize : uint8_t {
  kNormal,
  kDoubleHeight,  // this cell and the one below it
  kDoubleWidth,   // this cell and the one right of it
  kDoubleSize,    // this cell, right, below and below right
  kCovered,       // the lower or right part of a neighbour's double size: a
                  // space with that neighbour's colours and flags
};

enum class CellGlyph : uint8_t {
  kCharacter,     // `character`, drawn in a font
  kMosaic,        // G1 block mosaic: `mosaic` holds its sextant bits
  kSmoothMosaic,  // G3 smoothed mosaic or line drawing: `mosaic` holds its code 0x20..0x7F
};

// Sextant bits of a Mosaic cell's `mosaic`, top left to bottom right.
inline constexpr std::array<uint8_t, 6> kSextantBits{0x01, 0x02, 0x04, 0x08, 0x10, 0x40};

struct DisplayCell {
  // Unicode. For mosaics, the character a text output shows for them (the
  // sextant block U+1FB00.., a G3 symbol's nearest code point); a space for
  // spacing attributes and Covered cells.
  char32_t character = U' ';
  CellGlyph glyph = CellGlyph::kCharacter;
  uint8_t mosaic = 0;
  bool separated = false;  // a separated mosaic
  ui::Rgb foreground{255, 255, 255};
  ui::Rgb background{0, 0, 0};
  CellSize size = CellSize::kNormal;
  // Flash, conceal and boxed are the state the cell is drawn in, set on
  // spaces and spacing attributes too.
  bool flash = false;    // shown in one phase of the blink, hidden in the other
  bool conceal = false;  // hidden until the user reveals
  bool boxed = false;    // between start box and end box (what a TV shows over the picture)
  friend bool operator==(const DisplayCell&, const DisplayCell&) = default;
};

using DisplayRow = std::array<DisplayCell, teletext::kPageColumns>;

struct DisplayPage {
  std::array<DisplayRow, teletext::kPageRows> rows{};
  ui::Rgb screen_color{0, 0, 0};  // level 2.5 full screen colour, black at level 1
  bool has_flash = false;         // any cell flashes
  teletext::PageHeader header;

  const DisplayCell& At(int row, int column) const {
    return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  friend bool operator==(const DisplayPage&, const DisplayPage&) = default;
};

struct DisplayOptions {
  // The user's language, forced on every page; with its Automatic set, or
  // null, each page is shown in its own national subset and its X/28 / M/29
  // character sets.
  const CharTables* tables = nullptr;
  // Shown over row 0's eight coded bytes: the six characters in yellow in
  // columns 1..6, then white (the viewer's page label); empty: spaces.
  std::string_view label;
};

// Never reads outside source, whatever its bytes.
DisplayPage BuildDisplayPage(const PageSource& source, const DisplayOptions& options);

}  // namespace render
