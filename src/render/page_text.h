#pragma once
// The page as shown, as text: the character each cell shows, and the 25 rows
// of 40 characters that the viewer's text export, the subtitle window and
// ttxdump write. Everything is read from the DisplayPage; nothing here
// decodes stored bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/charsets.h"
#include "render/display_page.h"
#include "teletext/page_geometry.h"
#include "ui/platform.h"

namespace render {

// What a cell shows as text: its character, a space where a neighbour's
// double size covers it. Concealed and flashing cells keep their character:
// a text is a record of what was sent.
inline char32_t TextCharacter(const DisplayCell& cell) {
  return cell.size == CellSize::kCovered ? U' ' : cell.character;
}

// A cell a TV shows over the picture of a subtitle or newsflash page:
// boxed, not concealed, not the lower or right part of a larger neighbour.
inline bool ShownOverPicture(const DisplayCell& cell) {
  return cell.boxed && !cell.conceal && cell.size != CellSize::kCovered;
}

using ExportRows = std::array<std::wstring, teletext::kPageRows>;

// The 25 rows of 40 characters of the page as shown.
ExportRows BuildExportRows(const DisplayPage& page);

// The text file's bytes: rows 0..23 left to right (0..24 with_row_24, for a
// page that shows it), or for "ARA" rows 0..24 each reversed (by character,
// a surrogate pair staying whole); each line in the ANSI code page, ended by
// CR LF.
std::vector<uint8_t> ExportText(const ExportRows& rows, std::string_view language_code,
                                const ui::TextEncoder& encoder, bool with_row_24 = false);

}  // namespace render
