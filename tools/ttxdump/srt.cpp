#include "ttxdump/srt.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "render/display_page.h"
#include "render/page_text.h"
#include "ui/unicode.h"

namespace ttxdump {
namespace {

// The start box attribute (ETS 300 706 §12.2) as stored: its odd parity bit
// is clear.
constexpr std::uint8_t kStoredStartBox = 0x0B;

// Whether any cell of the transmission can be boxed: a start box code in its
// rows, or a triplet (the display attributes of X/26 box too).
bool MayShowBoxes(const Transmission& transmission) {
  const auto& rows = transmission.rows;
  const auto& triplets = transmission.triplets;
  return std::find(rows.begin(), rows.end(), kStoredStartBox) != rows.end() ||
         std::any_of(triplets.begin(), triplets.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace

std::vector<CueLine> SubtitleLines(const Transmission& transmission, const render::CharTables& tables) {
  // Only boxed text is shown: a page without boxes need not be built (most
  // of a subtitle page's transmissions clear it).
  if (!MayShowBoxes(transmission)) return {};
  render::PageSource source;
  std::copy(transmission.rows.begin(), transmission.rows.end(),
            source.rows.begin() + kFirstCueRow * teletext::kPageColumns);
  source.x26 = transmission.triplets;
  source.header.magazine = static_cast<std::uint8_t>(transmission.page / 100);
  source.header.page_tens = static_cast<std::uint8_t>(transmission.page / 10 % 10);
  source.header.page_units = static_cast<std::uint8_t>(transmission.page % 10);
  source.header.national_option = static_cast<std::uint8_t>(transmission.national_option & 7);
  source.header.intact = true;
  source.received = true;
  render::DisplayOptions options;
  options.tables = &tables;
  const render::DisplayPage page = render::BuildDisplayPage(source, options);

  std::vector<CueLine> lines;
  for (int r = kFirstCueRow; r < kFirstCueRow + static_cast<int>(kCueRows); ++r) {
    CueLine line;
    line.row = r;
    bool blank_pending = false;
    for (int column = 0; column < teletext::kPageColumns; ++column) {
      const render::DisplayCell& cell = page.At(r, column);
      // What a TV shows over the picture (the row under double height is
      // spaces already).
      const char32_t character = render::ShownOverPicture(cell) ? cell.character : U' ';
      if (character == U' ') {
        blank_pending = !line.spans.empty();
        continue;
      }
      // Where the row is laid out matters on screen only: the blanks that
      // attributes leave between two boxes of text are one space here.
      if (line.spans.empty()) line.first_column = column;
      if (line.spans.empty() || line.spans.back().colour != cell.foreground) {
        if (blank_pending) line.spans.back().text += L' ';
        line.spans.push_back(CueSpan{L"", cell.foreground});
      } else if (blank_pending) {
        line.spans.back().text += L' ';
      }
      blank_pending = false;
      ui::AppendWide(line.spans.back().text, character);
      line.last_column = column;
    }
    if (!line.spans.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

std::wstring PlainText(const std::vector<CueLine>& lines) {
  std::wstring text;
  for (const CueLine& line : lines) {
    if (!text.empty()) text += L'\n';
    for (const CueSpan& span : line.spans) text += span.text;
  }
  return text;
}

}  // namespace

std::optional<Cue> CueBuilder::Add(const Transmission& transmission, const render::CharTables& tables) {
  if (m_last && m_last->rows == transmission.rows && m_last->triplets == transmission.triplets &&
      m_last->national_option == transmission.national_option) {
    return std::nullopt;
  }
  m_last = transmission;
  std::vector<CueLine> lines = SubtitleLines(transmission, tables);
  std::wstring text = PlainText(lines);
  if (m_open && text == m_open->text && (m_plain || lines == m_open->lines)) return std::nullopt;  // a repeat
  std::optional<Cue> ended;
  if (m_open) {
    ended = std::move(m_open);
    ended->end_90k = transmission.time_90k;
    m_open.reset();
  }
  if (!text.empty()) m_open = Cue{transmission.time_90k, transmission.time_90k, std::move(text), std::move(lines)};
  return ended;
}

std::optional<Cue> CueBuilder::Finish(std::int64_t end_90k) {
  std::optional<Cue> ended = std::move(m_open);
  m_open.reset();
  if (ended) ended->end_90k = std::max(end_90k, ended->start_90k);
  return ended;
}

std::string_view SubtitleFileHeader(SubtitleFormat format) {
  return format == SubtitleFormat::kVtt ? "WEBVTT\n\n" : "";
}

std::string SrtTime(std::int64_t ticks_90k, char separator) {
  const std::int64_t ms = ticks_90k < 0 ? 0 : ticks_90k / 90;
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld",
                static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                static_cast<long long>(ms / 1000 % 60), separator, static_cast<long long>(ms % 1000));
  return text;
}

namespace {

struct VttClass {
  std::string_view name;
  ui::Rgb colour;
};
// The WebVTT default text colour classes.
constexpr std::array<VttClass, 8> kVttClasses{{
    {"white", {255, 255, 255}},
    {"lime", {0, 255, 0}},
    {"cyan", {0, 255, 255}},
    {"red", {255, 0, 0}},
    {"yellow", {255, 255, 0}},
    {"magenta", {255, 0, 255}},
    {"blue", {0, 0, 255}},
    {"black", {0, 0, 0}},
}};

constexpr ui::Rgb kWhite{255, 255, 255};

int Distance(ui::Rgb a, ui::Rgb b) {
  const auto d = [](int x, int y) { return (x - y) * (x - y); };
  return d(a.red, b.red) + d(a.green, b.green) + d(a.blue, b.blue);
}

// WebVTT cue text escapes these three.
std::wstring VttEscaped(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    if (c == L'&') {
      escaped += L"&amp;";
    } else if (c == L'<') {
      escaped += L"&lt;";
    } else if (c == L'>') {
      escaped += L"&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::wstring StyledText(const Cue& cue, SubtitleFormat format) {
  std::wstring text;
  for (const CueLine& line : cue.lines) {
    if (!text.empty()) text += L'\n';
    for (const CueSpan& span : line.spans) {
      if (format == SubtitleFormat::kVtt) {
        const std::string_view name = VttColourClass(span.colour);
        if (name == "white") {
          text += VttEscaped(span.text);
        } else {
          text += L"<c." + std::wstring(name.begin(), name.end()) + L">" + VttEscaped(span.text) + L"</c>";
        }
      } else if (span.colour == kWhite) {
        text += span.text;
      } else {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", span.colour.red, span.colour.green, span.colour.blue);
        text += L"<font color=\"" + std::wstring(colour, colour + 7) + L"\">" + span.text + L"</font>";
      }
    }
  }
  return text;
}

// Where the cue is on the 25 rows and how its lines sit on the 40 columns:
// centred when the middle of its text is within a column of the page's.
std::string VttSettings(const Cue& cue) {
  if (cue.lines.empty()) return "";
  int first = teletext::kPageColumns, last = 0;
  for (const CueLine& line : cue.lines) {
    first = std::min(first, line.first_column);
    last = std::max(last, line.last_column);
  }
  const int middle2 = first + last;  // twice the middle column
  const char* align = std::abs(middle2 - (teletext::kPageColumns - 1)) <= 2 ? "center"
                      : middle2 < teletext::kPageColumns - 1              ? "start"
                                                                           : "end";
  return " line:" + std::to_string(cue.lines.front().row * 4) + "% align:" + align;
}

}  // namespace

std::string_view VttColourClass(ui::Rgb colour) {
  const VttClass* nearest = &kVttClasses[0];
  for (const VttClass& c : kVttClasses) {
    if (Distance(colour, c.colour) < Distance(colour, nearest->colour)) nearest = &c;
  }
  return nearest->name;
}

std::string FormatCue(const Cue& cue, std::size_t number, std::int64_t origin_90k, SubtitleFormat format,
                      Encoding encoding, bool plain) {
  const char separator = format == SubtitleFormat::kVtt ? '.' : ',';
  const bool styled = !plain && !cue.lines.empty();
  const std::string settings = styled && format == SubtitleFormat::kVtt ? VttSettings(cue) : "";
  return std::to_string(number) + "\n" + SrtTime(cue.start_90k - origin_90k, separator) + " --> " +
         SrtTime(cue.end_90k - origin_90k, separator) + settings + "\n" +
         Encode(styled ? StyledText(cue, format) : cue.text, encoding) + "\n\n";
}

}  // namespace ttxdump
