#include "render/page_renderer.h"

#include <algorithm>
#include <string>

#include "render/page_text.h"
#include "teletext/acquisition.h"

namespace render {
namespace {

constexpr size_t kHeaderClockOffset = 32;
constexpr size_t kLabelLength = 6;
constexpr int kLargestFontSize = 50;

constexpr uint8_t kAlphaYellow = 0x03;
constexpr uint8_t kAlphaWhite = 0x07;
constexpr uint8_t kHoldMosaics = 0x1E;
constexpr uint8_t kSpace = 0x20;

// Mosaic bit -> sextant (column 0..1, row 0..2) of the cell.
struct Sextant {
  uint8_t bit;
  int column;
  int row;
};
constexpr std::array<Sextant, 6> kSextants{{
    {0x01, 0, 0},
    {0x02, 1, 0},
    {0x04, 0, 1},
    {0x08, 1, 1},
    {0x10, 0, 2},
    {0x40, 1, 2},
}};

}  // namespace

ui::Font DefaultTeletextFont() {
  ui::Font font;
  font.name = L"Courier New";
  font.SetHeight(13);
  font.style.bold = true;
  font.charset = ui::kArabicCharset;
  return font;
}

PageRenderer::PageRenderer(const teletext::Acquisition& acquisition, const CharTables& tables,
                           ActivePosition& position, const ui::Font& teletext_font)
    : m_acquisition(acquisition), m_tables(tables), m_position(position),
      m_teletext_font(teletext_font) {}

void PageRenderer::RenderPage(ui::Image& image, int current_page, int current_subpage,
                              std::string_view page_entry_digits, const ViewerGeometry& geometry) {
  m_geometry = geometry;
  CopyDisplayPage(current_page, current_subpage);
  ui::Bitmap& bitmap = image.Picture();
  // A bitmap already on the image's grid keeps its pixels as they are.
  const int grid_width = image.Width() / kColumns * kColumns;
  const int grid_height = image.Height() / kVisibleRows * kVisibleRows;
  const bool on_grid = bitmap.Width() == grid_width && bitmap.Height() == grid_height;
  if (!on_grid) bitmap.SetSize(image.Width(), image.Height());
  bitmap.Canvas().SetFont(m_teletext_font);
  std::string label(page_entry_digits);
  if (label.empty()) {
    label = std::to_string(current_page) + "/" + std::to_string(current_subpage + 1);
  }
  ApplyEnhancements(DisplayTriplets, m_position, DisplayBuffer, G2Marks);

  const bool same_page = m_whole.valid && m_whole.page == current_page &&
                         m_whole.subpage == current_subpage &&
                         m_whole.full_screen == geometry.FullScreen() &&
                         m_whole.language == m_tables.TablesLanguage;
  Layout(bitmap, DisplayBuffer, label, same_page && on_grid);
  m_whole.page = current_page;
  m_whole.subpage = current_subpage;
  m_whole.full_screen = geometry.FullScreen();
  m_whole.language = m_tables.TablesLanguage;

  int first = kVisibleRows;
  int last = -1;
  for (int row = 0; row < kVisibleRows; ++row) {
    if (!m_rows_drawn[static_cast<size_t>(row)]) continue;
    first = std::min(first, row);
    last = row;
  }
  if (last < 0) return;
  if (first == 0 && last == kVisibleRows - 1) {
    image.Invalidate();
  } else {
    image.Invalidate({0, first * CellHeight, bitmap.Width(), (last + 1) * CellHeight});
  }
}

void PageRenderer::CopyDisplayPage(int current_page, int current_subpage) {
  DisplayBuffer.fill(0);
  DisplayTriplets.fill(0);
  G2Marks.fill(0);
  if (!m_acquisition.StoringEnabled()) return;
  if (current_subpage >= 0) m_acquisition.CopyPageSlot(current_page, current_subpage, DisplayBuffer);
  const auto clock = m_acquisition.HeaderClock();
  std::copy(clock.begin(), clock.end(), DisplayBuffer.begin() + kHeaderClockOffset);
  if (current_subpage >= 0) {
    m_acquisition.CopyEnhancementSlot(current_page, current_subpage, DisplayTriplets);
  }
}

void PageRenderer::FitFont(ui::Canvas& canvas) {
  m_font = canvas.GetFont();
  m_font.charset = m_tables.TablesLanguage == "RUS" ? ui::kRussianCharset : ui::kTurkishCharset;
  m_font.SetSize(kLargestFontSize);
  m_font.style = {};
  m_font.style.bold = true;
  canvas.SetFont(m_font);
  // The largest size whose line fits a cell; the glyphs may still spill over.
  while (m_font.size > 1 && canvas.TextExtent(u"Wj").height > CellHeight) {
    m_font.SetSize(m_font.size - 1);
    canvas.SetFont(m_font);
  }
}

void PageRenderer::Layout(ui::Bitmap& bitmap, std::span<const uint8_t, teletext::kSlotSize> page,
                          std::string_view label, bool only_changed) {
  CellWidth = bitmap.Width() / kColumns;
  CellHeight = bitmap.Height() / kVisibleRows;
  bitmap.SetSize(kColumns * CellWidth, kVisibleRows * CellHeight);

  std::array<uint8_t, teletext::kSlotSize> cells;
  std::copy(page.begin(), page.end(), cells.begin());
  // The header's address bytes give way to the label, yellow, then white text.
  std::string page_label(label);
  page_label.append(7, ' ');
  cells[0] = kAlphaYellow;
  std::copy_n(page_label.begin(), kLabelLength, cells.begin() + 1);
  cells[kLabelLength + 1] = kAlphaWhite;

  FitFont(bitmap.Canvas());
  const bool same_grid = m_whole.valid && m_whole.cell_width == CellWidth &&
                         m_whole.cell_height == CellHeight && m_whole.font == m_font;
  m_whole.valid = true;
  m_whole.cell_width = CellWidth;
  m_whole.cell_height = CellHeight;
  m_whole.font = m_font;
  m_only_changed = only_changed && same_grid && bitmap.Canvas().CanClip();
  m_rows_drawn.fill(false);

  m_bitmap = &bitmap;
  for (int row = 0; row < kLaidOutRows; ++row) {
    ResetRow();
    BeginBand(cells, row, false);
    for (int column = 0; column < kColumns; ++column) {
      const auto code = static_cast<uint8_t>(cells[static_cast<size_t>(row * kColumns + column)] & 0x7F);
      if (code >= kSpace) {
        DrawCell(code, Attributes.Mosaic, row, column);
        continue;
      }
      // Spacing attributes show as spaces. They take effect in their own
      // cell, except under hold, where they take effect from the next one.
      if (code == kHoldMosaics) Attributes.Hold = true;
      const bool after_cell = Attributes.Hold;
      if (!after_cell) ApplySpacingAttribute(code);
      DrawCell(kSpace, Attributes.Mosaic, row, column);
      if (after_cell) ApplySpacingAttribute(code);
    }
    EndBand();
    // The lower half of double height text covers the next row.
    if (Attributes.DoubleHeightInRow && row + 1 < kVisibleRows) {
      BlankRow(cells, row + 1);
      ++row;
    }
  }
  m_bitmap = nullptr;
  m_drawing = true;
}

void PageRenderer::BeginBand(std::span<const uint8_t, teletext::kSlotSize> cells, int row, bool lower_half) {
  m_drawing = true;
  // Row 24 lies below the bitmap: its attributes count, its drawing does not show.
  if (row >= kVisibleRows) {
    m_drawing = !m_only_changed;
    return;
  }
  BandKey key;
  key.valid = true;
  key.lower_half = lower_half;
  key.flash_foreground = m_flash_foreground;
  const auto first = static_cast<std::ptrdiff_t>(row * kColumns);
  std::copy_n(cells.begin() + first, kColumns, key.cells.begin());
  std::copy_n(G2Marks.begin() + first, kColumns, key.marks.begin());
  BandKey& drawn = m_bands[static_cast<size_t>(row)];
  m_drawing = !m_only_changed || key != drawn;
  drawn = key;
  m_rows_drawn[static_cast<size_t>(row)] = m_drawing;
  if (m_drawing && m_only_changed && m_bitmap != nullptr) {
    m_bitmap->Canvas().SetClipRect({0, row * CellHeight, m_bitmap->Width(), (row + 1) * CellHeight});
  }
}

void PageRenderer::EndBand() {
  if (m_drawing && m_only_changed && m_bitmap != nullptr) m_bitmap->Canvas().ClearClipRect();
}

void PageRenderer::BlankRow(std::span<const uint8_t, teletext::kSlotSize> cells, int row) {
  ResetRow();
  BeginBand(cells, row, true);
  for (int column = 0; column < kColumns; ++column) {
    const auto code = static_cast<uint8_t>(cells[static_cast<size_t>(row * kColumns + column)] & 0x7F);
    if (code < kSpace) ApplySpacingAttribute(code);
    // Every cell is painted, also those reached at double size (in full
    // screen that is all but the first): left alone, they would keep whatever
    // the bitmap held, the rows of an earlier page among them.
    DrawCell(kSpace, Attributes.Mosaic, row, column);
  }
  EndBand();
}

void PageRenderer::ApplySpacingAttribute(uint8_t code) {
  RowAttributes& a = Attributes;
  switch (code) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
      a.Foreground = code;
      a.Mosaic = false;
      a.Hold = false;
      a.Conceal = false;
      break;
    case 0x08:
      a.Flash = true;
      m_flash_foreground = a.Foreground;
      if (a.Foreground <= 7) a.Foreground += 8;
      break;
    case 0x09:
      if (a.Flash) a.Foreground = m_flash_foreground;
      a.Flash = false;
      break;
    case 0x0A: a.Box = false; break;
    case 0x0B: a.Box = true; break;
    case 0x0C: a.NormalSize = true; break;
    case 0x0D:
      a.NormalSize = false;
      a.DoubleHeightInRow = true;
      break;
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16: case 0x17:
      a.Foreground = code - 0x10;
      a.Mosaic = true;
      a.Conceal = false;
      break;
    case 0x18: a.Conceal = true; break;
    case 0x19: a.Contiguous = true; break;
    case 0x1A: a.Contiguous = false; break;
    case 0x1C: a.Background = 0; break;
    case 0x1D: a.Background = a.Foreground; break;
    case 0x1F: a.Hold = false; break;
    default: break;  // 0x0E, 0x0F, 0x1B; hold (0x1E) is the layout's
  }
}

void PageRenderer::DrawCell(uint8_t code, bool mosaic, int row, int column) {
  if (m_bitmap == nullptr) return;
  ui::Canvas& canvas = m_bitmap->Canvas();
  RowAttributes& a = Attributes;
  // Boxed text is drawn in inverse colours.
  const ui::Rgb ink = PaletteColor(a.Box ? a.Background : a.Foreground);
  const ui::Rgb paper = PaletteColor(a.Box ? a.Foreground : a.Background);

  // A little larger than the cell: the next cells paint over the overlap.
  const int w1 = m_bitmap->Width() / 80 + 1;
  const int h1 = m_bitmap->Height() / 72 + 1;
  const int x = column * CellWidth;
  const int y = row * CellHeight;
  if (m_drawing) canvas.FillRect({x, y, x + 2 * w1, y + 3 * h1}, paper);

  code &= 0x7F;
  if (code < kSpace) code = kSpace;
  if (!mosaic) {
    m_font.color = ink;
    if (m_geometry.FullScreen()) a.NormalSize = false;
    if (!m_drawing) return;
    m_font.style = {};
    m_font.style.bold = !a.NormalSize;  // double height shows as bold text of normal size
    canvas.SetFont(m_font);
    const size_t cell = static_cast<size_t>(row) * kColumns + static_cast<size_t>(column);
    const uint8_t mark = cell < G2Marks.size() ? G2Marks[cell] : 0;
    const char16_t character = CellCharacter(code, mark, m_tables);
    canvas.TextOutput(x, y, std::u16string_view(&character, 1), paper);
    return;
  }
  if (code >= 0x40 && code < 0x60) return;  // capitals in mosaic mode: paper only
  if (!m_drawing) return;
  for (const Sextant& sextant : kSextants) {
    if ((code & sextant.bit) == 0) continue;
    const int left = x + sextant.column * w1;
    const int top = y + sextant.row * h1;
    canvas.FillRect({left, top, left + w1, top + h1}, ink);
  }
}

}  // namespace render
