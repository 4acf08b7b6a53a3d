#pragma once
// The stored pages as one JSON document: for each page and subpage its
// number, subcode, control bits by name, language and rows as shown.

#include <span>
#include <string>
#include <string_view>

#include "ttxdump/dump.h"

namespace ttxdump {

// The header fields a stored row 0 keeps in its eight coded bytes.
struct HeaderFields {
  int subcode = 0;  // S4 S3 S2 S1, 13 bits
  bool erase_page = false;             // C4
  bool newsflash = false;              // C5
  bool subtitle = false;               // C6
  bool suppress_header = false;        // C7
  bool update_indicator = false;       // C8
  bool interrupted_sequence = false;   // C9
  bool inhibit_display = false;        // C10
  bool magazine_serial = false;        // C11
  int national_option = 0;             // C12 C13 C14
};
HeaderFields ReadHeaderFields(std::span<const std::uint8_t> row0);

std::string JsonDump(const teletext::Acquisition& acquisition, std::span<const PageSlot> slots,
                     const render::CharTables& tables, std::string_view language);

// A JSON string literal.
std::string JsonString(std::string_view utf8);

}  // namespace ttxdump
