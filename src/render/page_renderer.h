#pragma once
// Draws a stored page into the viewer's image: copies it out of the stores
// with the live header clock, applies the level 1.5 characters, and lays it
// out as 40 x 24 cells of level 1 text (through G0Map and G2Map, in the
// user's font) and block mosaics (as rectangles). A render draws only the
// rows whose drawing would differ from what the bitmap holds; a change of
// page, subpage, language, font or size draws the whole page.
//
// A row's band of pixels (CellHeight high) ends up holding only what that
// row draws: every cell's fill covers its band and the rows below paint over
// what spills into theirs. So a row drawn again, clipped to its band, gives
// the pixels a whole redraw would.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "render/charsets.h"
#include "render/enhancements.h"
#include "render/palette.h"
#include "ui/backend.h"
#include "ui/image.h"

namespace teletext {
class Acquisition;
}

namespace render {

inline constexpr int kColumns = 40;
inline constexpr int kVisibleRows = 24;
inline constexpr int kLaidOutRows = 25;  // row 24 lies below the bitmap

// The state a row's spacing attributes build up; every row starts from this.
struct RowAttributes {
  int Foreground = 7;  // palette index
  int Background = 0;
  bool Mosaic = false;
  bool Hold = false;
  bool Conceal = false;
  bool Contiguous = true;
  bool Flash = false;
  bool Box = false;
  bool NormalSize = true;
  bool DoubleHeightInRow = false;
  friend bool operator==(const RowAttributes&, const RowAttributes&) = default;
};

// What of the viewer window the drawing depends on: a window exactly the
// size of the screen shows all text in bold. No screen size, no full screen.
struct ViewerGeometry {
  int window_width = 0;  // outer size
  int window_height = 0;
  ui::ScreenSize screen;

  bool FullScreen() const {
    return screen.width > 0 && window_width == screen.width && window_height == screen.height;
  }
};

// "Courier New", bold, 13 pixels, Arabic character set: the teletext font
// until the user picks another.
ui::Font DefaultTeletextFont();

class PageRenderer {
 public:
  PageRenderer(const teletext::Acquisition& acquisition, const CharTables& tables,
               ActivePosition& position, const ui::Font& teletext_font);

  // Draws (current_page, current_subpage) into image's bitmap and shows what
  // changed. The header label shows page_entry_digits while there are any.
  void RenderPage(ui::Image& image, int current_page, int current_subpage,
                  std::string_view page_entry_digits, const ViewerGeometry& geometry);
  // The next render draws every row.
  void RedrawWhole() { m_whole.valid = false; }
  // The rows (0..23) the last render or layout drew.
  const std::array<bool, kVisibleRows>& RowsDrawn() const { return m_rows_drawn; }

  // DisplayBuffer, DisplayTriplets and G2Marks for the page, from the stores.
  void CopyDisplayPage(int current_page, int current_subpage);
  // Lays out and draws all of a copy of page (the bytes are not changed) with
  // label in the header, in the canvas font's name; sizes the bitmap to the grid.
  void LayoutPage(ui::Bitmap& bitmap, std::span<const uint8_t, teletext::kSlotSize> page,
                  std::string_view label) {
    Layout(bitmap, page, label, false);
  }
  // A code 0x00..0x1F on the row state.
  void ApplySpacingAttribute(uint8_t code);
  // Paints one cell of the bitmap being laid out; nothing outside LayoutPage.
  void DrawCell(uint8_t code, bool mosaic, int row, int column);

  void SetGeometry(const ViewerGeometry& geometry) { m_geometry = geometry; }

  // The page last drawn, for the hit test and the export.
  std::array<uint8_t, teletext::kSlotSize> DisplayBuffer{};
  std::array<uint8_t, teletext::kEnhancementSlotSize> DisplayTriplets{};
  std::array<uint8_t, teletext::kSlotSize> G2Marks{};
  int CellWidth = 0;
  int CellHeight = 0;
  RowAttributes Attributes;

 private:
  // What a row's band shows follows from these and from the whole page's
  // font, grid and mode.
  struct BandKey {
    bool valid = false;
    bool lower_half = false;  // of a double height row above
    int flash_foreground = 0;
    std::array<uint8_t, kColumns> cells{};
    std::array<uint8_t, kColumns> marks{};
    friend bool operator==(const BandKey&, const BandKey&) = default;
  };
  struct WholeKey {
    bool valid = false;
    int page = 0, subpage = 0;
    bool full_screen = false;
    std::string language;
    int cell_width = 0, cell_height = 0;
    ui::Font font;
    friend bool operator==(const WholeKey&, const WholeKey&) = default;
  };

  // only_changed: draws the rows whose band key changed, each clipped to its band.
  void Layout(ui::Bitmap& bitmap, std::span<const uint8_t, teletext::kSlotSize> page,
              std::string_view label, bool only_changed);
  // Before a row's cells: whether they are drawn this time.
  void BeginBand(std::span<const uint8_t, teletext::kSlotSize> cells, int row, bool lower_half);
  void EndBand();
  void ResetRow() { Attributes = RowAttributes{}; }
  void FitFont(ui::Canvas& canvas);
  void BlankRow(std::span<const uint8_t, teletext::kSlotSize> cells, int row);

  const teletext::Acquisition& m_acquisition;
  const CharTables& m_tables;
  ActivePosition& m_position;
  const ui::Font& m_teletext_font;
  ViewerGeometry m_geometry;
  // Flash remembers the colour it replaced, across rows.
  int m_flash_foreground = 7;
  ui::Font m_font;
  ui::Bitmap* m_bitmap = nullptr;  // while a layout runs
  bool m_only_changed = false;      // while a layout runs
  bool m_drawing = true;            // the row being laid out is drawn
  std::array<BandKey, kVisibleRows> m_bands{};
  std::array<bool, kVisibleRows> m_rows_drawn{};
  WholeKey m_whole;
};

}  // namespace render
