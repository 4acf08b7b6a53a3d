#pragma once
// A page as text: the step from a stored cell to its character, and the 25
// rows of 40 characters that the viewer's text export, the subtitle window
// and ttxdump write.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/charsets.h"
#include "render/enhancements.h"
#include "teletext/page_store.h"
#include "ui/platform.h"

namespace render {

inline constexpr size_t kExportRows = 25;
inline constexpr size_t kExportColumns = 40;

// A stored byte's character: the parity bit cleared, codes below 0x20
// (spacing attributes) shown as a space, through G2Map where the cell's
// G2Marks byte is kG2Mark and G0Map elsewhere.
inline char16_t CellCharacter(uint8_t stored, uint8_t g2_mark, const CharTables& tables) {
  uint8_t code = stored & 0x7F;
  if (code < kFirstCharCode) code = kFirstCharCode;
  const CharMap& map = g2_mark == kG2Mark ? tables.G2Map : tables.G0Map;
  return static_cast<char16_t>(map[code - kFirstCharCode]);
}

// The 25 rows of 40 characters of a page through the character tables.
std::array<std::wstring, kExportRows> BuildExportRows(
    std::span<const uint8_t, teletext::kSlotSize> display_buffer,
    std::span<const uint8_t, teletext::kSlotSize> g2_marks, const CharTables& tables);

// The text file's bytes: rows 0..23 left to right, or for "ARA" rows 0..24
// each reversed; each line in the ANSI code page, ended by CR LF.
std::vector<uint8_t> ExportText(const std::array<std::wstring, kExportRows>& rows,
                                std::string_view language_code, const ui::Platform& platform);

}  // namespace render
