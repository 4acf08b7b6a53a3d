#pragma once

// A stream description (the .ttx format of README.md) as parsed: services,
// their pages with text already turned into 7-bit codes, and the stream
// settings. ParseDescription reports the first fault with its line number.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/enhancement.h"
#include "encoder/links.h"
#include "encoder/top.h"
#include "encoder/psi.h"

namespace ttxgen {

constexpr int64_t kFramesPerSecond = 25;

class ParseError : public std::runtime_error {
 public:
  ParseError(int line, const std::string& message) : std::runtime_error(message), m_line(line) {}
  int Line() const { return m_line; }

 private:
  int m_line;
};

// Rows by packet number 1..24 (index 0 unused); codes, one per cell; empty
// rows are not sent.
using Rows = std::array<std::string, 25>;

struct Subpage {
  uint16_t subcode = 0x0000;
  Rows rows;
  // X/26: the accents of the rows' text, then the page's own triplets, in
  // description order (the encoder sorts them by place).
  std::vector<ttxenc::Enhancement> x26;
};

// One subtitle: rows 1..23 shown for `frames` frames. No rows clears the screen.
struct Cue {
  int64_t frames = 0;
  Rows rows;
  std::vector<ttxenc::Enhancement> x26;  // the accents of its rows
};

// The colour map and default character sets of a page (X/28/0 Format 1 and
// X/28/4) or of a magazine (M/29/0 and M/29/4).
struct ColourPackets {
  ttxenc::ColourAndCharsets data;
  bool send = false;           // packet /0: CLUTs 2 and 3, colours, sets
  bool send_cluts_0_1 = false;  // packet /4 too: CLUTs 0 and 1
};

struct PageDesc {
  int line = 0;  // where the page starts, for messages
  int magazine = 1;
  uint8_t page = 0x00;
  uint16_t control = 0;  // C4..C14 as the header sends them, national option included
  // X/28/0 Format 1 goes out with the page when its set is not one of the
  // Latin options C12..C14 select on their own, or when the page sets a
  // colour; X/28/4 when it sets an entry of CLUT 0 or 1.
  ColourPackets x28;
  std::string header;  // 24 codes; the clock fills the last 8 of the 32
  bool subtitle = false;
  // Subpage shown: frame / rotate_frames, cycling; 0 sends the next subpage
  // on each turn of the page instead.
  int64_t rotate_frames = 0;
  std::vector<Subpage> subpages;  // carousel pages
  std::vector<Cue> cues;          // subtitle pages
  // X/27/0, the Fastext links, sent with every subpage; row 24 shown.
  std::optional<ttxenc::FlofLinks> links;
  // The page's entry in the service's TOP tables (its page number and
  // subpage count filled in); the tables go out when a page has one.
  std::optional<ttxenc::TopEntry> top;
};

struct ServiceDesc {
  int line = 0;
  ttxenc::Service service;
  // Data units per frame, rounded up so the PES fills whole TS packets.
  int units_per_frame = 11;
  // Header text of the time-filling header of magazine m at [m - 1], 24 codes.
  std::array<std::string, 8> time_filling_headers;
  // M/29 of magazine m at [m - 1], sent with the first page of the magazine.
  std::array<ColourPackets, 8> m29;
  std::vector<PageDesc> pages;
};

struct Description {
  int64_t frames = 60 * kFramesPerSecond;
  int clock_start = 12 * 3600;  // seconds after midnight at frame 0
  double error_rate = 0.0;      // per bit of every data unit
  uint64_t seed = 1;
  int64_t table_interval_frames = kFramesPerSecond / 2;
  std::string provider = "Orvane";
  std::vector<ServiceDesc> services;
};

// Throws ParseError.
Description ParseDescription(std::string_view text);
// The whole word as a finite decimal number, or nothing.
std::optional<double> ToDouble(std::string_view word);
// Throws ParseError, or std::runtime_error if the file cannot be read.
Description LoadDescription(const std::string& path);

// The codes of one line of description text in a set: UTF-8 characters of
// the set, {escapes} for the rest. Throws std::invalid_argument with a
// message for the user.
std::string EncodeText(std::string_view text, std::string_view charset_name);

// A row's codes and the X/26 triplets its text needs.
struct RowText {
  std::string codes;
  std::vector<ttxenc::Enhancement> x26;
};

// As EncodeText, but a letter with a diacritical mark that the set lacks
// (È on an English page) is sent as the plain letter with an X/26 triplet
// putting the mark on it (modes 0x11..0x1F), and an @ the set lacks as *
// with the triplet that makes it @ (mode 0x10, code 0x2A).
RowText EncodeRowText(std::string_view text, std::string_view charset_name, int row);

}  // namespace ttxgen
