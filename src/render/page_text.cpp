#include "render/page_text.h"

#include <algorithm>

namespace render {

std::array<std::wstring, kExportRows> BuildExportRows(
    std::span<const uint8_t, teletext::kSlotSize> display_buffer,
    std::span<const uint8_t, teletext::kSlotSize> g2_marks, const CharTables& tables) {
  std::array<std::wstring, kExportRows> rows;
  for (size_t r = 0; r < kExportRows; ++r) {
    rows[r].resize(kExportColumns);
    for (size_t c = 0; c < kExportColumns; ++c) {
      const size_t cell = r * kExportColumns + c;
      rows[r][c] = static_cast<wchar_t>(CellCharacter(display_buffer[cell], g2_marks[cell], tables));
    }
  }
  return rows;
}

std::vector<uint8_t> ExportText(const std::array<std::wstring, kExportRows>& rows,
                                std::string_view language_code, const ui::Platform& platform) {
  const bool right_to_left = language_code == "ARA";
  const size_t lines = right_to_left ? 25 : 24;
  std::vector<uint8_t> bytes;
  for (size_t r = 0; r < lines; ++r) {
    std::wstring line = rows[r];
    if (right_to_left) std::reverse(line.begin(), line.end());
    const std::string ansi = platform.ToAnsi(line);  // an entry of U+0000 stays a zero byte
    bytes.insert(bytes.end(), ansi.begin(), ansi.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace render
