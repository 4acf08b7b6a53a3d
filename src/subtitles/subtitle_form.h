#pragma once
// TForm5, the borderless see-through window the subtitles are drawn in, and
// RenderSubtitle: what a TV shows of the subtitle page over the picture, the
// boxed text of rows 1..23 (ETS 300 706 §12.2: on a subtitle page only the
// boxed areas are shown), each row at its place and height, as outlined text.
// Row 23 stays where the window's bottom row is; rows above 20 that hold text
// grow the window upwards. Concealed text stays hidden.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/filter_control.h"
#include "render/charsets.h"
#include "render/display_page.h"
#include "teletext/acquisition.h"
#include "ui/backend.h"

namespace subtitles {

inline constexpr int kFirstSubtitleRow = 20;  // the rows the window always holds: 20..23
inline constexpr int kSubtitleRowCount = 4;
inline constexpr int kFirstBoxedRow = 1;      // boxed text above row 20 is shown too
inline constexpr int kLastSubtitleRow = 23;
inline constexpr int kSubtitleColumns = teletext::kPageColumns;
inline constexpr int kShownColumns = 39;  // column 39 of the page rows is not shown
inline constexpr ui::Rgb kSubtitleInk{255, 251, 240};      // cream glyphs
inline constexpr ui::Rgb kSubtitleOutline{128, 0, 0};      // maroon outline
inline constexpr ui::Rgb kSeeThrough{0, 0, 0};             // the window's colour key
// The broadcast colours' outline, and the box behind the text: as dark as can
// be without being the colour key.
inline constexpr ui::Rgb kColourOutline{16, 16, 16};
inline constexpr ui::Rgb kBoxColour{1, 1, 1};

class TForm5 final : public ui::FormEvents {
 public:
  // The tables and the font belong to the plug-in and are read at every
  // render.
  TForm5(ui::Backend& backend, const teletext::Acquisition& acquisition,
         const shared::FilterControl& filter, const render::CharTables& char_tables,
         const ui::Font& subtitle_font);
  ~TForm5();
  TForm5(const TForm5&) = delete;
  TForm5& operator=(const TForm5&) = delete;

  ui::Form& Window() { return *m_form; }
  ui::Image& Image1() { return *m_image; }
  // The bitmap of Image1 that every render draws into.
  ui::Bitmap& SubtitleImage() { return m_image->Picture(); }

  void RenderSubtitle();
  // The viewer's Timer3 tick: the subtitle page setting becomes the active
  // page, and a page in 100..999 is drawn.
  void Timer3Tick(int subtitle_page);
  // The subtitle-on and -off sequences: the page (0 while subtitles are
  // off) at subpage 0, drawn at the next render.
  void SetActiveSubtitlePage(int page);
  int ActiveSubtitlePage() const { return m_active_subtitle_page; }
  // The subtitle page as shown at the last render; all spaces when nothing
  // was read.
  const render::DisplayPage& SubtitlePage() const { return m_subtitle_page; }
  int SubtitleCellWidth() const { return m_cell_width; }
  int SubtitleCellHeight() const { return m_cell_height; }
  // The tray's options, for as long as the plug-in is loaded: each character
  // in its teletext colour (off: cream), a box behind the text. Each toggle
  // returns the option's new state.
  bool ToggleBroadcastColours() { return m_broadcast_colours = !m_broadcast_colours; }
  bool ToggleBackgroundBox() { return m_background_box = !m_background_box; }
  // The subtitle-on sequence's preparation of the image: the image
  // control's size, then the subtitle font at the given size in points.
  void PrepareSubtitleImage(int font_size);
  // Where the window's top left is with rows 20..23 only; more rows grow it
  // upwards from there.
  void Place(int left, int top);
  // The display of the host's window (the primary one without it): the
  // subtitles show there.
  ui::Monitor HostMonitor() const;
  // font, or the largest size of it whose 40 cells fit the host's display;
  // it becomes the canvas's font.
  ui::Font FitToScreen(ui::Canvas& canvas, ui::Font font) const;

  // A stretch of a shown row drawn in one call: from `column` up to the next
  // run, in one colour and height.
  struct Run {
    int column = 0;
    ui::Rgb ink;
    bool double_height = false;
    friend bool operator==(const Run&, const Run&) = default;
  };
  struct ShownRow {
    int row = 0;          // page row
    std::u16string text;  // 39 characters; what is not shown is a space
    std::vector<Run> runs;
    // Columns [first, last) of each box that holds text, trimmed to it.
    std::vector<std::pair<int, int>> boxes;
    bool double_height = false;  // the row below is its lower half
    friend bool operator==(const ShownRow&, const ShownRow&) = default;
  };
  // Rows first..23 of SubtitlePage as the window shows them, first at most 20;
  // the row under a double height row is left out.
  std::vector<ShownRow> ShownRows() const;

 private:
  void BuildSubtitlePage();
  void DrawRow(ui::Canvas& canvas, const ShownRow& row, int top, const ui::Font& font);

  // What the picture shows since the last render that drew; a render that
  // would draw the same draws nothing.
  struct Drawn {
    bool valid = false;
    std::vector<ShownRow> rows;
    int first_row = kFirstSubtitleRow;
    bool colours = false, box = false;
    ui::Font font;
    ui::Bounds bounds;  // asked for
    ui::Bounds sized;   // what the window then had
    int picture_width = 0, picture_height = 0;
    friend bool operator==(const Drawn&, const Drawn&) = default;
  };

  ui::Backend& m_backend;
  const teletext::Acquisition& m_acquisition;
  const shared::FilterControl& m_filter;
  const render::CharTables& m_char_tables;
  const ui::Font& m_subtitle_font;
  render::PageSource m_source;  // what the store holds for the page
  int m_active_subtitle_page = 0;  // 0 while subtitles are off
  int m_active_subtitle_subpage = 0;
  render::DisplayPage m_subtitle_page;
  int m_cell_width = 0;
  int m_cell_height = 0;
  bool m_broadcast_colours = false;
  bool m_background_box = false;
  int m_anchor_left = 0, m_anchor_top = 0;
  std::unique_ptr<ui::Form> m_form;
  std::unique_ptr<ui::Image> m_image;  // after the form: it goes first
  Drawn m_drawn;
};

}  // namespace subtitles
