#include "render/page_text.h"

#include <algorithm>

#include "ui/unicode.h"

namespace render {
namespace {

// Reverses a line character by character: a surrogate pair keeps its order.
void ReverseCharacters(std::wstring& line) {
  std::reverse(line.begin(), line.end());
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (ui::IsLowSurrogate(static_cast<char32_t>(line[i])) && ui::IsHighSurrogate(static_cast<char32_t>(line[i + 1]))) {
      std::swap(line[i], line[i + 1]);
      ++i;
    }
  }
}

}  // namespace

ExportRows BuildExportRows(const DisplayPage& page) {
  ExportRows rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r].reserve(teletext::kPageColumns);
    for (const DisplayCell& cell : page.rows[r]) ui::AppendWide(rows[r], TextCharacter(cell));
  }
  return rows;
}

std::vector<uint8_t> ExportText(const ExportRows& rows, std::string_view language_code,
                                const ui::TextEncoder& encoder, bool with_row_24) {
  const bool right_to_left = language_code == "ARA";
  const size_t lines = right_to_left || with_row_24 ? teletext::kPageRows : teletext::kScreenRows;
  std::vector<uint8_t> bytes;
  std::wstring reversed;
  for (size_t r = 0; r < lines; ++r) {
    std::wstring_view line = rows[r];
    if (right_to_left) {
      reversed = rows[r];
      ReverseCharacters(reversed);
      line = reversed;
    }
    const std::string ansi = encoder.ToAnsi(line);  // an entry of U+0000 stays a zero byte
    bytes.insert(bytes.end(), ansi.begin(), ansi.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace render
