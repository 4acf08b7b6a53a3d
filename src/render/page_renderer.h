#pragma once
// Draws a stored page into the viewer's image: copies it out of the stores
// with the live header clock, applies the level 1.5 characters, and lays it
// out as 40 x 24 cells of level 1 text (through G0Map and G2Map, in the
// user's font) and block mosaics (as rectangles). The whole page is drawn
// anew on every call.

#include <array>
#include <cstdint>
#include <span>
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

  // Draws (current_page, current_subpage) into image's bitmap and shows it.
  // The header label shows page_entry_digits while there are any.
  void RenderPage(ui::Image& image, int current_page, int current_subpage,
                  std::string_view page_entry_digits, const ViewerGeometry& geometry);

  // DisplayBuffer, DisplayTriplets and G2Marks for the page, from the stores.
  void CopyDisplayPage(int current_page, int current_subpage);
  // Lays out and draws a copy of page (the bytes are not changed) with label
  // in the header, in the canvas font's name; sizes the bitmap to the grid.
  void LayoutPage(ui::Bitmap& bitmap, std::span<const uint8_t, teletext::kSlotSize> page,
                  std::string_view label);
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
  ui::Bitmap* m_bitmap = nullptr;  // while LayoutPage runs
};

}  // namespace render
