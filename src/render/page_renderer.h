#pragma once
// Draws the page as shown (render/display_page.h) into the viewer's image:
// 40 x 24 cells, each filled with its background and then its character in
// the user's font (stretched over two rows for double height, two columns
// for double width, both for double size), its block mosaic as sextant
// rectangles (separated ones inset, as ETS 300 706 §12.2 shows them) or its
// smoothed mosaic or line drawing as shapes. Concealed cells show only their
// background until the user reveals them; flashing cells show it in the
// blink's off phase. Row 24 is drawn under row 23 when the page's Fastext
// packet asks for it (X/27/0's link control), and when TOP gives the page
// links: then it shows the titles of the four targets in red, green, yellow
// and cyan, as TV sets do. Pages without it keep the 24-row grid.
//
// A render draws only the rows whose drawing would differ from what the
// bitmap holds; a change of page, subpage, language, font or size draws the
// whole page. A row's band of pixels (CellHeight high) holds what that row
// draws and the lower half of what the row above draws at double height:
// every cell paints its whole area, and drawing goes row by row. So a row
// drawn again, clipped to its band, from its cells and those above, gives
// the pixels a whole redraw would.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/charsets.h"
#include "render/display_page.h"
#include "render/palette.h"
#include "teletext/page_links.h"
#include "teletext/top.h"
#include "ui/backend.h"
#include "ui/image.h"

namespace teletext {
class Acquisition;
}

namespace render {

inline constexpr int kColumns = teletext::kPageColumns;
inline constexpr int kVisibleRows = teletext::kScreenRows;
inline constexpr int kLaidOutRows = teletext::kPageRows;  // with row 24 shown
inline constexpr int kLinkRow = 24;

// The colours of the four link labels: red, green, yellow, cyan.
inline constexpr std::array<ui::Rgb, 4> kLinkColors{TeletextPalette[1], TeletextPalette[2], TeletextPalette[3],
                                                    TeletextPalette[6]};

// The links a page's keys follow: its Fastext links where it sends any,
// else TOP's (previous page, next page, next group, next block).
teletext::PageLinks EffectiveLinks(const teletext::PageLinks& flof, const teletext::TopNavigation& top, int page);

// Row 24 for TOP links: four fields of ten columns, each the target's AIT
// title (or its page number) in its colour, cut to nine characters.
DisplayRow TopLinkRow(const teletext::PageLinks& links, const teletext::TopNavigation& top);

// Which of the four coloured links (0 red .. 3 cyan) the cell's label
// belongs to, by its colour; -1 for a space or another colour.
int LinkOfCell(const DisplayCell& cell);

// What of the viewer window the drawing depends on: a window exactly the
// size of the screen shows its text in bold. No screen size, no full screen.
struct ViewerGeometry {
  int window_width = 0;  // outer size
  int window_height = 0;
  ui::ScreenSize screen;

  bool FullScreen() const {
    return screen.width > 0 && window_width == screen.width && window_height == screen.height;
  }
};

// What the viewer shows of a page beyond its cells.
struct ShowState {
  bool reveal = false;      // concealed cells are shown
  bool flash_off = false;   // the blink's off phase: flashing cells show their background only
  friend bool operator==(const ShowState&, const ShowState&) = default;
};

// "Courier New", bold, 13 pixels, Arabic character set: the teletext font
// until the user picks another.
ui::Font DefaultTeletextFont();

class PageRenderer {
 public:
  PageRenderer(const teletext::Acquisition& acquisition, const CharTables& tables,
               const ui::Font& teletext_font);

  // Draws (current_page, current_subpage) into image's bitmap and shows what
  // changed. The header label shows page_entry_digits while there are any.
  void RenderPage(ui::Image& image, int current_page, int current_subpage,
                  std::string_view page_entry_digits, const ViewerGeometry& geometry);
  // Draws the page last rendered again in the current show state, without
  // taking it from the stores again: only the rows that look different.
  void Reshow(ui::Image& image);
  // The next render draws every row.
  void RedrawWhole() { m_whole.valid = false; }
  // The rows (0..24) the last render or layout drew.
  const std::array<bool, kLaidOutRows>& RowsDrawn() const { return m_rows_drawn; }
  // The rows of the grid: 25 when row 24 shows, else 24.
  int ShownRows() const { return m_rows; }
  // The links of the page last rendered (EffectiveLinks).
  const teletext::PageLinks& ShownLinks() const { return m_links; }
  // The TOP tables as of the last render.
  const teletext::TopNavigation& Top() const { return m_top; }
  // Moves whenever Top() was built from other tables; none before the first render.
  std::optional<uint32_t> TopGeneration() const { return m_top_generation; }

  void SetShowState(const ShowState& show) { m_show = show; }
  const ShowState& Show() const { return m_show; }
  // The page last drawn, as shown.
  const DisplayPage& Shown() const { return m_shown; }
  // Some cell on rows 0..23 flashes and shows something in the on phase.
  bool ShownPageFlashes() const;

  // Draws all of page into bitmap in the canvas font's name, sizing the
  // bitmap to the grid: pictures of a page.
  void DrawPage(ui::Bitmap& bitmap, const DisplayPage& page);

  void SetGeometry(const ViewerGeometry& geometry) { m_geometry = geometry; }

  int CellWidth = 0;
  int CellHeight = 0;

 private:
  // A band's pixels follow from these two rows as shown (concealed and
  // flashing cells already hidden or not) and from the whole page's font,
  // grid and mode.
  struct BandKey {
    bool valid = false;
    DisplayRow above{};
    DisplayRow row{};
    friend bool operator==(const BandKey&, const BandKey&) = default;
  };
  struct WholeKey {
    bool valid = false;
    int page = 0, subpage = 0;
    bool full_screen = false;
    std::string language;
    bool automatic = false;
    int cell_width = 0, cell_height = 0;
    int rows = kVisibleRows;
    ui::Font font;
    friend bool operator==(const WholeKey&, const WholeKey&) = default;
  };
  // The fonts of the four sizes, fitted to the grid.
  struct Fonts {
    ui::Font normal, double_height, double_width, double_size;
  };

  // only_changed: draws the rows whose band key changed, each clipped to its
  // band. refit: the grid and the fonts are worked out anew from the bitmap
  // and the canvas font; without, those of the last draw hold.
  void Draw(ui::Bitmap& bitmap, bool only_changed, bool refit = true);
  void Invalidate(ui::Image& image) const;
  void FitFont(ui::Canvas& canvas);
  // The cell as this show state draws it.
  DisplayCell Visible(const DisplayCell& cell) const;
  DisplayRow VisibleRow(int row) const;
  // Paints the cell at (row, column) over all of its area.
  void DrawCell(ui::Canvas& canvas, const DisplayCell& cell, int row, int column);
  // The row's cells in order; runs of normal size text in one colour on one
  // paper go to the canvas as one text run.
  void DrawRow(ui::Canvas& canvas, const DisplayRow& cells, int row);
  void DrawText(ui::Canvas& canvas, const DisplayCell& cell, const ui::Rect& area);
  void DrawMosaic(ui::Canvas& canvas, const DisplayCell& cell, const ui::Rect& area);

  const teletext::Acquisition& m_acquisition;
  const CharTables& m_tables;
  const ui::Font& m_teletext_font;
  ViewerGeometry m_geometry;
  ShowState m_show;
  PageSource m_source;
  DisplayPage m_shown;
  std::string m_label;
  ui::Font m_font;
  Fonts m_fonts;
  std::array<BandKey, kLaidOutRows> m_bands{};
  std::array<bool, kLaidOutRows> m_rows_drawn{};
  int m_rows = kVisibleRows;
  teletext::PageLinks m_links;
  teletext::TopNavigation m_top;
  std::optional<uint32_t> m_top_generation;  // of the tables m_top was built from
  WholeKey m_whole;
};

}  // namespace render
