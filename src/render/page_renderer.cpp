#include "render/page_renderer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "render/page_renderer_shapes.h"
#include "teletext/acquisition.h"
#include "ui/unicode.h"

namespace render {
namespace {

constexpr int kLargestFontSize = 50;

// The cells a cell of this size spans: columns, rows.
constexpr int SpanColumns(CellSize size) {
  return size == CellSize::kDoubleWidth || size == CellSize::kDoubleSize ? 2 : 1;
}
constexpr int SpanRows(CellSize size) {
  return size == CellSize::kDoubleHeight || size == CellSize::kDoubleSize ? 2 : 1;
}

// Sextant rows of a mosaic: 3, 4 and 3 tenths of its height, as the SAA5050
// draws them in its ten-line cell; the columns split it in half.
constexpr std::array<int, 4> kSextantRowTenths{0, 3, 7, 10};

std::u16string Utf16(char32_t character) {
  std::u16string text;
  ui::AppendUtf16(text, character);
  return text;
}

constexpr int kLinkFieldColumns = 10;  // a space, then up to nine characters

}  // namespace

teletext::PageLinks EffectiveLinks(const teletext::PageLinks& flof, const teletext::TopNavigation& top, int page) {
  if (flof.AnyPresent()) return flof;
  if (page < teletext::kFirstPage || page > teletext::kLastStoredPage) return {};
  return top.LinksFor(page);
}

DisplayRow TopLinkRow(const teletext::PageLinks& links, const teletext::TopNavigation& top) {
  DisplayRow row{};
  const std::array<teletext::PageLink, 4> targets{links.red, links.green, links.yellow, links.cyan};
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i].Present()) continue;
    std::string label(top.Title(targets[i].page));
    if (label.empty()) label = std::to_string(targets[i].page);
    const size_t first = i * kLinkFieldColumns + 1;
    for (size_t k = 0; k < label.size() && k + 1 < kLinkFieldColumns; ++k) {
      const auto code = static_cast<unsigned char>(label[k]);
      DisplayCell& cell = row[first + k];
      // Titles are 7-bit codes; the G0 set's common part reads as ASCII.
      cell.character = code >= 0x20 && code < 0x7F ? char32_t{code} : U' ';
      cell.foreground = kLinkColors[i];
    }
  }
  return row;
}

int LinkOfCell(const DisplayCell& cell) {
  if (cell.size == CellSize::kCovered) return -1;
  const bool blank = cell.glyph == CellGlyph::kCharacter ? cell.character == U' ' : cell.mosaic == 0;
  if (blank) return -1;
  for (size_t i = 0; i < kLinkColors.size(); ++i) {
    if (cell.foreground == kLinkColors[i]) return static_cast<int>(i);
  }
  return -1;
}

ui::Font DefaultTeletextFont() {
  ui::Font font;
  font.name = L"Courier New";
  font.SetHeight(13);
  font.style.bold = true;
  font.charset = ui::kArabicCharset;
  return font;
}

PageRenderer::PageRenderer(const teletext::Acquisition& acquisition, const CharTables& tables,
                           const ui::Font& teletext_font)
    : m_acquisition(acquisition), m_tables(tables),
      m_teletext_font(teletext_font) {}

void PageRenderer::RenderPage(ui::Image& image, int current_page, int current_subpage,
                              std::string_view page_entry_digits, const ViewerGeometry& geometry) {
  m_geometry = geometry;
  if (current_subpage >= 0) {
    CopyPageSource(m_acquisition, current_page, current_subpage, m_source);
  } else {
    m_source = PageSource{};
  }
  m_label = std::string(page_entry_digits);
  if (m_label.empty()) {
    m_label = std::to_string(current_page) + "/" + std::to_string(current_subpage + 1);
  }
  m_shown = BuildDisplayPage(m_source, {&m_tables, m_label});

  // The TOP tables, decoded again only when they changed.
  const uint32_t generation = m_acquisition.TopTablesGeneration();
  if (m_top_generation != generation) {
    std::array<teletext::TopTablePage, teletext::TopTableStore::kPages> tables;
    m_top_generation = m_acquisition.CopyTopTables(tables);
    m_top = teletext::TopNavigation::Build(tables);
  }
  // Row 24 as broadcast where the page asks for it; TOP's labels where only
  // TOP links the page.
  const teletext::PageLinks& flof = m_source.links;
  m_links = current_subpage >= 0 ? EffectiveLinks(flof, m_top, current_page) : teletext::PageLinks{};
  bool row_24 = flof.show_row_24;
  if (!flof.AnyPresent() && m_links.AnyPresent() && m_source.received) {
    m_shown.rows[kLinkRow] = TopLinkRow(m_links, m_top);
    row_24 = true;
  }
  m_rows = row_24 && m_source.received ? kLaidOutRows : kVisibleRows;

  ui::Bitmap& bitmap = image.Picture();
  // A bitmap already on the image's grid keeps its pixels as they are.
  const int grid_width = image.Width() / kColumns * kColumns;
  const int grid_height = image.Height() / m_rows * m_rows;
  const bool on_grid = bitmap.Width() == grid_width && bitmap.Height() == grid_height;
  if (!on_grid) bitmap.SetSize(image.Width(), image.Height());
  bitmap.Canvas().SetFont(m_teletext_font);

  const bool same_page = m_whole.valid && m_whole.page == current_page &&
                         m_whole.subpage == current_subpage &&
                         m_whole.full_screen == geometry.FullScreen() && m_whole.rows == m_rows &&
                         m_whole.language == m_tables.TablesLanguage &&
                         m_whole.automatic == m_tables.Automatic;
  Draw(bitmap, same_page && on_grid);
  m_whole.page = current_page;
  m_whole.subpage = current_subpage;
  m_whole.full_screen = geometry.FullScreen();
  m_whole.rows = m_rows;
  m_whole.language = m_tables.TablesLanguage;
  m_whole.automatic = m_tables.Automatic;
  Invalidate(image);
}

void PageRenderer::Reshow(ui::Image& image) {
  ui::Bitmap& bitmap = image.Picture();
  if (!m_whole.valid || bitmap.Width() != kColumns * CellWidth || bitmap.Height() != m_rows * CellHeight) {
    return;  // nothing drawn yet, or the image changed: the next render draws
  }
  // Nothing of the grid or the font changed: a blink costs only its rows.
  Draw(bitmap, true, false);
  Invalidate(image);
}

void PageRenderer::Invalidate(ui::Image& image) const {
  int first = m_rows;
  int last = -1;
  for (int row = 0; row < m_rows; ++row) {
    if (!m_rows_drawn[static_cast<size_t>(row)]) continue;
    first = std::min(first, row);
    last = row;
  }
  if (last < 0) return;
  if (first == 0 && last == m_rows - 1) {
    image.Invalidate();
  } else {
    image.Invalidate({0, first * CellHeight, image.Picture().Width(), (last + 1) * CellHeight});
  }
}

bool PageRenderer::ShownPageFlashes() const {
  for (int row = 0; row < m_rows; ++row) {
    for (const DisplayCell& cell : m_shown.rows[static_cast<size_t>(row)]) {
      if (!cell.flash || cell.size == CellSize::kCovered) continue;
      const bool blank = cell.glyph == CellGlyph::kCharacter ? cell.character == U' ' : cell.mosaic == 0;
      if (!blank || cell.glyph == CellGlyph::kSmoothMosaic) return true;
    }
  }
  return false;
}

void PageRenderer::DrawPage(ui::Bitmap& bitmap, const DisplayPage& page) {
  m_shown = page;
  m_rows = kVisibleRows;
  m_whole.valid = false;
  Draw(bitmap, false);
}

void PageRenderer::FitFont(ui::Canvas& canvas) {
  m_font = canvas.GetFont();
  m_font.charset = m_tables.TablesLanguage == "RUS" ? ui::kRussianCharset : ui::kTurkishCharset;
  m_font.SetSize(kLargestFontSize);
  m_font.width = 0;
  m_font.color = {};  // each cell gives its own
  m_font.style = {};
  // Full screen shows its text in bold, as it always has.
  m_font.style.bold = m_geometry.FullScreen();
  canvas.SetFont(m_font);
  // The largest size whose line fits a cell; the glyphs may still spill over.
  while (m_font.size > 1 && canvas.TextExtent(u"Wj").height > CellHeight) {
    m_font.SetSize(m_font.size - 1);
    canvas.SetFont(m_font);
  }
  // The larger sizes are this font stretched: twice its height at its own
  // character width, twice its width, or both.
  const int width = std::max(1, canvas.AverageCharWidth());
  m_fonts.normal = m_font;
  m_fonts.double_height = m_font;
  m_fonts.double_height.SetSize(2 * m_font.size);
  m_fonts.double_height.width = width;
  m_fonts.double_width = m_font;
  m_fonts.double_width.width = 2 * width;
  m_fonts.double_size = m_fonts.double_height;
  m_fonts.double_size.width = 2 * width;
}

DisplayCell PageRenderer::Visible(const DisplayCell& cell) const {
  DisplayCell shown = cell;
  // The viewer shows no picture behind a box: boxed text stands out in inverse colours.
  if (cell.boxed) std::swap(shown.foreground, shown.background);
  const bool hidden = (cell.conceal && !m_show.reveal) || (cell.flash && m_show.flash_off);
  if (hidden && cell.size != CellSize::kCovered) {
    shown.character = U' ';
    shown.glyph = CellGlyph::kCharacter;
    shown.mosaic = 0;
    shown.separated = false;
    shown.foreground = shown.background;
  }
  // A space is its paper: its ink does not show. What is applied no longer counts.
  if (shown.glyph == CellGlyph::kCharacter && shown.character == U' ') shown.foreground = shown.background;
  shown.flash = false;
  shown.conceal = false;
  shown.boxed = false;
  return shown;
}

DisplayRow PageRenderer::VisibleRow(int row) const {
  DisplayRow visible;
  const DisplayRow& cells = m_shown.rows[static_cast<size_t>(row)];
  for (size_t column = 0; column < visible.size(); ++column) visible[column] = Visible(cells[column]);
  return visible;
}

void PageRenderer::Draw(ui::Bitmap& bitmap, bool only_changed, bool refit) {
  ui::Canvas& canvas = bitmap.Canvas();
  if (refit) {
    CellWidth = bitmap.Width() / kColumns;
    CellHeight = bitmap.Height() / m_rows;
    bitmap.SetSize(kColumns * CellWidth, m_rows * CellHeight);
    FitFont(canvas);
  }
  const bool same_grid = m_whole.valid && m_whole.cell_width == CellWidth &&
                         m_whole.cell_height == CellHeight && m_whole.font == m_font;
  m_whole.valid = true;
  m_whole.cell_width = CellWidth;
  m_whole.cell_height = CellHeight;
  m_whole.font = m_font;
  const bool clipped = only_changed && same_grid && canvas.CanClip();
  m_rows_drawn.fill(false);

  DisplayRow above{};
  for (int row = 0; row < m_rows; ++row) {
    BandKey key;
    key.valid = true;
    key.above = above;
    key.row = VisibleRow(row);
    BandKey& drawn = m_bands[static_cast<size_t>(row)];
    const bool draw = !clipped || key != drawn;
    drawn = key;
    // Of this row, only what reaches into the next band counts for it.
    for (size_t column = 0; column < above.size(); ++column) {
      const DisplayCell& cell = key.row[column];
      above[column] = cell.size != CellSize::kCovered && SpanRows(cell.size) == 2 ? cell : DisplayCell{};
    }
    m_rows_drawn[static_cast<size_t>(row)] = draw;
    if (!draw) continue;
    if (clipped) {
      canvas.SetClipRect({0, row * CellHeight, bitmap.Width(), (row + 1) * CellHeight});
      // The lower halves of the row above's double height.
      for (int column = 0; column < kColumns && row > 0; ++column) {
        const DisplayCell& cell = key.above[static_cast<size_t>(column)];
        if (SpanRows(cell.size) == 2) DrawCell(canvas, cell, row - 1, column);
      }
    }
    DrawRow(canvas, key.row, row);
    if (clipped) canvas.ClearClipRect();
  }
}

void PageRenderer::DrawRow(ui::Canvas& canvas, const DisplayRow& cells, int row) {
  // A text cell a run can take: one UTF-16 unit in the normal font.
  const auto runs = [](const DisplayCell& cell) {
    return cell.glyph == CellGlyph::kCharacter && cell.size == CellSize::kNormal && cell.character < 0x10000 &&
           !HasShape(cell.character);
  };
  std::u16string text;
  for (int column = 0; column < kColumns;) {
    const DisplayCell& cell = cells[static_cast<size_t>(column)];
    if (cell.size == CellSize::kCovered) {
      ++column;
      continue;
    }
    if (!runs(cell)) {
      DrawCell(canvas, cell, row, column);
      ++column;
      continue;
    }
    // Spaces join any run on their paper; letters one in their colour.
    std::optional<ui::Rgb> ink;
    text.clear();
    int end = column;
    for (; end < kColumns; ++end) {
      const DisplayCell& next = cells[static_cast<size_t>(end)];
      if (!runs(next) || next.background != cell.background) break;
      if (next.character != U' ') {
        if (ink && *ink != next.foreground) break;
        ink = next.foreground;
      }
      text += static_cast<char16_t>(next.character);
    }
    canvas.FillRect({column * CellWidth, row * CellHeight, end * CellWidth, (row + 1) * CellHeight}, cell.background);
    if (ink) {
      m_fonts.normal.color = *ink;
      canvas.SetFont(m_fonts.normal);
      canvas.TextRun(column * CellWidth, row * CellHeight, text, CellWidth, cell.background);
    }
    column = end;
  }
}

void PageRenderer::DrawCell(ui::Canvas& canvas, const DisplayCell& cell, int row, int column) {
  const int columns = std::min(SpanColumns(cell.size), kColumns - column);
  const int rows = SpanRows(cell.size);
  const ui::Rect area{column * CellWidth, row * CellHeight, (column + columns) * CellWidth,
                      (row + rows) * CellHeight};
  canvas.FillRect(area, cell.background);
  switch (cell.glyph) {
    case CellGlyph::kCharacter:
      DrawText(canvas, cell, area);
      break;
    case CellGlyph::kMosaic:
      DrawMosaic(canvas, cell, area);
      break;
    case CellGlyph::kSmoothMosaic:
      if (!DrawShape(canvas, cell.character, area, cell.foreground)) DrawText(canvas, cell, area);
      break;
  }
}

void PageRenderer::DrawText(ui::Canvas& canvas, const DisplayCell& cell, const ui::Rect& area) {
  if (cell.character == U' ') return;  // the fill was all of it
  if (DrawShape(canvas, cell.character, area, cell.foreground)) return;  // a block or line element
  ui::Font* font = &m_fonts.normal;
  switch (cell.size) {
    case CellSize::kDoubleHeight: font = &m_fonts.double_height; break;
    case CellSize::kDoubleWidth: font = &m_fonts.double_width; break;
    case CellSize::kDoubleSize: font = &m_fonts.double_size; break;
    default: break;
  }
  font->color = cell.foreground;
  canvas.SetFont(*font);
  canvas.TextOutput(area.left, area.top, Utf16(cell.character), cell.background);
}

void PageRenderer::DrawMosaic(ui::Canvas& canvas, const DisplayCell& cell, const ui::Rect& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const std::array<int, 3> xs{area.left, area.left + width / 2, area.right};
  std::array<int, 4> ys{};
  for (size_t i = 0; i < ys.size(); ++i) ys[i] = area.top + (height * kSextantRowTenths[i] + 5) / 10;
  // Separated: each sextant loses its left column and bottom line, a sixth
  // of the width and a tenth of the height, and the paper shows between.
  const int gap_x = cell.separated ? std::max(1, width / 6) : 0;
  const int gap_y = cell.separated ? std::max(1, height / 10) : 0;
  for (size_t s = 0; s < kSextantBits.size(); ++s) {
    if ((cell.mosaic & kSextantBits[s]) == 0) continue;
    const size_t column = s % 2, row = s / 2;
    ui::Rect sextant{xs[column] + gap_x, ys[row], xs[column + 1], ys[row + 1] - gap_y};
    sextant.left = std::min(sextant.left, sextant.right - 1);
    sextant.bottom = std::max(sextant.bottom, sextant.top + 1);
    canvas.FillRect(sextant, cell.foreground);
  }
}

}  // namespace render
