/*
 * Draws the active teletext subtitle page as outlined text in a colour-keyed window on the host's
 * display. A render copies the page from the store, decodes it into cells, reduces these to rows
 * of runs and boxes, and compares the outcome with what was drawn last; if nothing differs it
 * stops before touching the window. The canvas font carries over between renders, since each one
 * measures its cells in the font the one before left there. PrepareSubtitleImage therefore belongs
 * before the first render, and Place before it too, because the window's bounds are worked out
 * from the anchor it stores.
 */
#include "subtitles/subtitle_form.h"

#include <algorithm>

#include "render/page_text.h"
#include "teletext/acquisition.h"
#include "ui/unicode.h"

namespace subtitles {
namespace {

struct NoImageEvents final : ui::ImageEvents {};
NoImageEvents g_no_image_events;  // the window takes no input

// A page number the subtitle page setting can hold; above 899 nothing is
// stored, and the page shows as spaces.
bool IsPageNumber(int page) { return page >= 100 && page <= 999; }

}  // namespace

TForm5::TForm5(ui::Backend& backend, const teletext::Acquisition& acquisition,
               const shared::FilterControl& filter, const render::CharTables& char_tables,
               const ui::Font& subtitle_font)
    : m_backend(backend),
      m_acquisition(acquisition),
      m_filter(filter),
      m_char_tables(char_tables),
      m_subtitle_font(subtitle_font) {
  const ui::ScreenSize screen = backend.Screen();
  ui::FormOptions options;
  options.class_name = L"TForm5";
  options.caption = L"Subtitle window";
  // The designed size is replaced at creation: screen wide, half a screen high.
  options.client_width = screen.width;
  options.client_height = screen.height / 2;
  options.placement = ui::Placement::kDesigned;
  options.border = ui::BorderStyle::kNone;
  options.stay_on_top = true;
  options.transparent_black = true;
  options.takes_input = false;
  options.color = kSeeThrough;
  m_form = backend.CreateForm(options, *this);
  m_image = m_form->CreateImage(g_no_image_events);
  // Until the first render the picture is all see-through.
  ui::Bitmap& picture = m_image->Picture();
  // Before SetSize, which fills the area the picture gains with the brush.
  picture.Canvas().SetBrush(kSeeThrough);
  picture.SetSize(m_image->Width(), m_image->Height());
}

TForm5::~TForm5() = default;

// The size given here decides the cells of the next render, which measures in this font before it
// goes back to the size held in m_subtitle_font.
void TForm5::PrepareSubtitleImage(int font_size) {
  ui::Bitmap& picture = SubtitleImage();
  picture.SetSize(m_image->Width(), m_image->Height());
  ui::Font font = m_subtitle_font;
  font.SetSize(font_size);
  FitToScreen(picture.Canvas(), font);
}

ui::Monitor TForm5::HostMonitor() const { return m_backend.MonitorOfWindow(m_filter.HostWindow()); }

// Shrinks one point at a time, or one pixel for a font given by height (size 0), and gives up at
// 1. On a display 1920 wide an M of 46 fits, as 40 * (46 + 2) = 1920; an M of 47 needs 1960 and
// costs another step.
ui::Font TForm5::FitToScreen(ui::Canvas& canvas, ui::Font font) const {
  const int screen_width = HostMonitor().area.width;
  canvas.SetFont(font);
  // The setting keeps its size: only what is drawn gets smaller.
  while (kSubtitleColumns * (canvas.TextExtent(u"M").width + 2) > screen_width) {
    if (font.size > 1) {
      font.SetSize(font.size - 1);
    } else if (font.size == 0 && font.height > 1) {
      font.SetHeight(font.height - 1);
    } else {
      break;
    }
    canvas.SetFont(font);
  }
  return font;
}

void TForm5::Timer3Tick(int subtitle_page) {
  SetActiveSubtitlePage(subtitle_page);
  // For a page outside the range nothing is drawn, so the picture stays as it was.
  if (IsPageNumber(m_active_subtitle_page)) RenderSubtitle();
}

void TForm5::SetActiveSubtitlePage(int page) {
  m_active_subtitle_page = page;
  m_active_subtitle_subpage = 0;
}

// An invalid page gives an empty DisplayPage, so a render after switching off does not repeat the
// old text.
void TForm5::BuildSubtitlePage() {
  if (!IsPageNumber(m_active_subtitle_page)) {
    m_subtitle_page = render::DisplayPage{};
    return;
  }
  // All zeros while storing is off: a page of spaces.
  render::CopyPageSource(m_acquisition, m_active_subtitle_page, m_active_subtitle_subpage, m_source);
  render::DisplayOptions options;
  options.tables = &m_char_tables;
  m_subtitle_page = render::BuildDisplayPage(m_source, options);
}

namespace {

bool IsDoubleHeight(const render::DisplayCell& cell) {
  return cell.size == render::CellSize::kDoubleHeight || cell.size == render::CellSize::kDoubleSize;
}

// Spaces alone do not count, so an empty box above row 20 does not grow the window.
bool HasText(const render::DisplayRow& cells) {
  return std::any_of(cells.begin(), cells.begin() + kShownColumns, [](const render::DisplayCell& cell) {
    return render::ShownOverPicture(cell) && render::TextCharacter(cell) != U' ';
  });
}

}  // namespace

// The anchor is stored apart from the window's bounds: RenderSubtitle moves the top up for extra
// rows, and needs the original place to come back to.
void TForm5::Place(int left, int top) {
  m_anchor_left = left;
  m_anchor_top = top;
  ui::Bounds bounds = m_form->GetBounds();
  bounds.left = left;
  bounds.top = top;
  m_form->SetBounds(bounds);
}

// Starts at the topmost of rows 1..19 that has text, otherwise at row 20. Text in row 18 gives
// rows 18..23. The first row is always added, so the result is never empty, which RenderSubtitle
// relies on.
std::vector<TForm5::ShownRow> TForm5::ShownRows() const {
  int first = kFirstSubtitleRow;
  for (int row = kFirstBoxedRow; row < kFirstSubtitleRow; ++row) {
    if (HasText(m_subtitle_page.rows[static_cast<size_t>(row)])) {
      first = row;
      break;
    }
  }
  std::vector<ShownRow> shown;
  bool under_double_height = false;
  for (int row = first; row <= kLastSubtitleRow; ++row) {
    // The row is skipped but the numbers of the others stay, so DrawRow's positions leave room for
    // the lower half.
    if (under_double_height) {  // its lower half, drawn with it
      under_double_height = false;
      continue;
    }
    ShownRow line;
    line.row = row;
    line.text.reserve(kShownColumns);
    const render::DisplayRow& cells = m_subtitle_page.rows[static_cast<size_t>(row)];
    int box_start = -1, text_start = -1, text_end = -1;  // offsets into line.text
    // A box without text adds nothing. With a box over columns 5..14 and HELLO in 7..11, the entry
    // is (7, 12).
    const auto close_box = [&] {
      if (text_start >= 0) line.boxes.emplace_back(text_start, text_end);
      box_start = text_start = text_end = -1;
    };
    for (int column = 0; column < kShownColumns; ++column) {
      const render::DisplayCell& cell = cells[static_cast<size_t>(column)];
      // Counts UTF-16 units, not columns: a character above U+FFFF takes two, and the offsets
      // after it move on by one.
      const int offset = static_cast<int>(line.text.size());
      const bool shows = render::ShownOverPicture(cell);
      const char32_t character = shows ? render::TextCharacter(cell) : U' ';
      ui::AppendUtf16(line.text, character);
      if (cell.boxed && cell.size != render::CellSize::kCovered) {
        if (box_start < 0) box_start = offset;
      } else {
        close_box();
      }
      // Spaces neither start a run nor stretch a box, so the colour of a space cannot split the
      // text.
      if (character == U' ') continue;
      if (text_start < 0) text_start = offset;
      text_end = static_cast<int>(line.text.size());
      const Run run{offset, m_broadcast_colours ? cell.foreground : kSubtitleInk, IsDoubleHeight(cell)};
      if (line.runs.empty()) {
        // The first run starts at 0 and takes the leading spaces with it. Red text in columns 5..6
        // and green in 8..9 give a red run from 0 and a green one from 8.
        line.runs.push_back(Run{0, run.ink, run.double_height});
      } else if (line.runs.back().ink != run.ink || line.runs.back().double_height != run.double_height) {
        line.runs.push_back(run);
      }
      line.double_height = line.double_height || run.double_height;
    }
    close_box();
    // A blank row also gets its run at 0, so each row has at least one.
    if (line.runs.empty()) line.runs.push_back(Run{0, kSubtitleInk, false});
    under_double_height = line.double_height;
    shown.push_back(std::move(line));
  }
  return shown;
}

// Offsets are turned into x by measuring the text before them in the normal font, even for tall
// runs. That is why each step that selects another font puts the normal one back before x_of is
// called again.
void TForm5::DrawRow(ui::Canvas& canvas, const ShownRow& row, int top, const ui::Font& font) {
  const auto x_of = [&](int offset) {
    return 1 + (offset == 0 ? 0 : canvas.TextExtent(std::u16string_view(row.text).substr(0, static_cast<size_t>(offset))).width);
  };
  canvas.SetFont(font);
  if (m_background_box) {
    // The box reaches half a cell past the text on both sides and is filled first, so that the
    // glyphs lie on top.
    const int pad = m_cell_width / 2;
    const int height = m_cell_height * (row.double_height ? 2 : 1);
    for (const auto& [first, last] : row.boxes) {
      canvas.FillRect({x_of(first) - pad, top, x_of(last) + pad, top + height}, kBoxColour);
    }
  }
  // Double height: twice as high, as wide as the rest of the row.
  ui::Font tall = font;
  if (row.double_height) {
    const int height = canvas.TextExtent(u"MJ").height;
    // Fixing the width keeps the taller font from also growing wider.
    tall.width = canvas.AverageCharWidth();
    tall.SetHeight(2 * height);
    canvas.SetFont(tall);
    const int measured = canvas.TextExtent(u"MJ").height;
    // The measured height can differ from the one asked for, so the request is scaled once by the
    // error. With a height of 40 the aim is 80; if 100 is measured, 4 * 40 * 40 / 100 asks for 64.
    if (measured > 0 && measured != 2 * height) tall.SetHeight(std::max(1, 4 * height * height / measured));
    canvas.SetFont(font);
  }
  canvas.SetPen(m_broadcast_colours ? kColourOutline : kSubtitleOutline, 1);
  for (size_t i = 0; i < row.runs.size(); ++i) {
    const Run& run = row.runs[i];
    const size_t end = i + 1 < row.runs.size() ? static_cast<size_t>(row.runs[i + 1].column) : row.text.size();
    const int x = x_of(run.column);
    canvas.SetFont(run.double_height ? tall : font);
    canvas.SetBrush(run.ink);
    const ui::BackgroundMode previous = canvas.GetBackgroundMode();
    // In GDI, text put into a path in opaque mode adds its background box to it, and the fill
    // would then cover the area around the glyphs.
    canvas.SetBackgroundMode(ui::BackgroundMode::kTransparent);
    canvas.BeginPath();
    canvas.TextOutput(x, top, std::u16string_view(row.text).substr(static_cast<size_t>(run.column),
                                                                    end - static_cast<size_t>(run.column)));
    canvas.EndPath();
    canvas.StrokeAndFillPath();
    canvas.SetBackgroundMode(previous);
    canvas.SetFont(font);
  }
}

void TForm5::RenderSubtitle() {
  BuildSubtitlePage();

  ui::Bitmap& picture = SubtitleImage();
  ui::Canvas& canvas = picture.Canvas();
  // Measured in the font the previous render left: the window follows a
  // font change one render late.
  m_cell_width = canvas.TextExtent(u"M").width;
  m_cell_height = canvas.TextExtent(u"MJ").height;

  // Charset, name, size and style of the subtitle font; the colour stays.
  ui::Font font = canvas.GetFont();
  font.charset = m_subtitle_font.charset;
  font.name = m_subtitle_font.name;
  font.size = m_subtitle_font.size;
  font.height = m_subtitle_font.height;
  font.style = m_subtitle_font.style;

  Drawn next;
  next.valid = true;
  next.rows = ShownRows();
  // The first entry is the topmost row shown, at most 20.
  next.first_row = next.rows.front().row;
  next.colours = m_broadcast_colours;
  next.box = m_background_box;
  // Row 23 stays where it is with four rows; rows above grow the window
  // upwards, never past its display.
  const ui::Bounds area = HostMonitor().area;
  const int row_count = kLastSubtitleRow + 1 - next.first_row;
  next.bounds = m_form->GetBounds();
  next.bounds.left = m_anchor_left;
  next.bounds.width = kSubtitleColumns * (m_cell_width + 2);
  next.bounds.height = row_count * m_cell_height;
  // Anchor 540, cell height 45 and first row 18 give top 540 - 2 * 45 = 450 and height 6 * 45 =
  // 270. The bottom is 720, the same as with four rows: 540 + 180.
  next.bounds.top = m_anchor_top - (kFirstSubtitleRow - next.first_row) * m_cell_height;
  if (area.height > 0 && next.bounds.height > area.height) next.bounds.height = area.height;
  // Only a window that has grown is held at the display's top; with four rows it stays where Place
  // put it.
  if (next.first_row < kFirstSubtitleRow && next.bounds.top < area.top) next.bounds.top = area.top;
  // This also puts the font on the canvas, even if the render then stops early. After a font
  // change one render draws in the new font with the old cells, and the next one measures the new
  // cells.
  next.font = FitToScreen(canvas, font);
  // The window and picture sizes as they are now take part in the comparison, so a change made to
  // them elsewhere forces a redraw.
  next.sized = m_form->GetBounds();
  next.picture_width = picture.Width();
  next.picture_height = picture.Height();
  if (next == m_drawn) return;  // the same pixels again

  m_form->SetBounds(next.bounds);
  const ui::Bounds sized = m_form->GetBounds();
  // What the picture gains is see-through.
  canvas.SetBrush(kSeeThrough);
  picture.SetSize(sized.width, sized.height);

  // Only the cell rectangles are cleared; what lies right of the last one
  // keeps what the picture held.
  const int clear_width = 2 * (picture.Width() / 80 + 1);
  // Cells of 46 by 45 in four rows make a picture of 1920 by 180 and rectangles of 2 * 25 = 50 by
  // 3 * 16 = 48. They overlap their neighbours, so no strip between cells is missed.
  const int clear_height = 3 * (picture.Height() / 12 + 1);
  for (int row = 0; row < row_count; ++row) {
    for (int column = 0; column < kSubtitleColumns; ++column) {
      const int left = column * m_cell_width;
      const int top = row * m_cell_height;
      canvas.FillRect({left, top, left + clear_width, top + clear_height}, kSeeThrough);
    }
  }

  // Drawn only after all the clearing, because a double height row reaches into the rectangles of
  // the row below.
  for (const ShownRow& row : next.rows) {
    DrawRow(canvas, row, (row.row - next.first_row) * m_cell_height, next.font);
  }
  m_image->Invalidate();
  // Replaces the values from before the drawing with those it left; otherwise the next render
  // would see a difference and draw the same picture again.
  next.sized = sized;
  next.picture_width = picture.Width();
  next.picture_height = picture.Height();
  m_drawn = next;
}

}  // namespace subtitles
