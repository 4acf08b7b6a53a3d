#pragma once
// Subtitle cues from the transmissions of a subtitle page, made as the
// stream goes, and their SRT or WebVTT text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/types.h"

#include "render/charsets.h"
#include "ttxdump/decoder.h"
#include "ttxdump/text_encoding.h"

namespace ttxdump {

// A stretch of a cue's line in one colour.
struct CueSpan {
  std::wstring text;
  ui::Rgb colour{255, 255, 255};
  friend bool operator==(const CueSpan&, const CueSpan&) = default;
};

struct CueLine {
  int row = 0;                 // page row
  int first_column = 0;        // of its first and last characters
  int last_column = 0;
  std::vector<CueSpan> spans;  // their texts joined: the line's text
  friend bool operator==(const CueLine&, const CueLine&) = default;
};

struct Cue {
  std::int64_t start_90k = 0;
  std::int64_t end_90k = 0;
  std::wstring text;  // lines joined by '\n'
  std::vector<CueLine> lines;
};

// What a transmission shows over the picture: the boxed text of rows 1..23
// of the page as shown (its X/26 characters; with automatic tables, its
// header's national subset); text outside the boxes, concealed text,
// spacing attributes and the row under double height are blanks. Each row is
// trimmed and its runs of blanks made one; empty rows are left out.
std::vector<CueLine> SubtitleLines(const Transmission& transmission, const render::CharTables& tables);

// A cue for each run of transmissions showing the same text, from the first
// of them to the next that changes it. Transmissions without text end a cue
// and start none. Plain: only the text counts, not its colours or place.
class CueBuilder {
 public:
  explicit CueBuilder(bool plain = false) : m_plain(plain) {}
  // The cue this transmission ends, if it ends one.
  std::optional<Cue> Add(const Transmission& transmission, const render::CharTables& tables);
  // The cue still open, ended at end_90k (the end of the stream).
  std::optional<Cue> Finish(std::int64_t end_90k);

 private:
  bool m_plain;
  std::optional<Cue> m_open;
  // The rows and triplets of the last transmission: a page sent again as it
  // was shows the same text, without working it out again.
  std::optional<Transmission> m_last;
};

enum class SubtitleFormat { kSrt, kVtt };

// What a file of the format starts with.
std::string_view SubtitleFileHeader(SubtitleFormat format);

// One cue numbered from 1, times counted from origin_90k, LF line ends.
// Plain: the text alone. Otherwise SRT marks colours other than white with
// <font color="#rrggbb">; WebVTT marks them with its default colour classes
// and places the cue at its first row (line:, as a percentage of the 25
// rows) and its alignment.
std::string FormatCue(const Cue& cue, std::size_t number, std::int64_t origin_90k, SubtitleFormat format,
                      Encoding encoding, bool plain = false);

// The WebVTT default colour class nearest to a colour ("white", "lime", ...).
std::string_view VttColourClass(ui::Rgb colour);

// "hh:mm:ss,mmm" (SRT) or "hh:mm:ss.mmm" (WebVTT); negative times read as 0.
std::string SrtTime(std::int64_t ticks_90k, char separator = ',');

}  // namespace ttxdump
