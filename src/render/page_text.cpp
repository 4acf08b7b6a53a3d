#include "render/page_text.h"

#include <algorithm>

namespace render {
namespace {

template <typename String>
void AppendUtf16(String& text, char32_t code_point) {
  using Unit = typename String::value_type;
  if (code_point > 0xFFFF && code_point <= 0x10FFFF) {
    const char32_t offset = code_point - 0x10000;
    text += static_cast<Unit>(0xD800 + (offset >> 10));
    text += static_cast<Unit>(0xDC00 + (offset & 0x3FF));
  } else {
    text += static_cast<Unit>(code_point > 0xFFFF ? 0xFFFD : code_point);
  }
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reverses a line character by character: a surrogate pair keeps its order.
void ReverseCharacters(std::wstring& line) {
  std::reverse(line.begin(), line.end());
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (IsLowSurrogate(line[i]) && IsHighSurrogate(line[i + 1])) {
      std::swap(line[i], line[i + 1]);
      ++i;
    }
  }
}

}  // namespace

void AppendCodePoint(std::wstring& text, char32_t code_point) {
  if constexpr (sizeof(wchar_t) >= 4) {
    text += static_cast<wchar_t>(code_point);
  } else {
    AppendUtf16(text, code_point);
  }
}

void AppendCodePoint(std::u16string& text, char32_t code_point) { AppendUtf16(text, code_point); }

ExportRows BuildExportRows(const DisplayPage& page) {
  ExportRows rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r].reserve(teletext::kPageColumns);
    for (const DisplayCell& cell : page.rows[r]) AppendCodePoint(rows[r], TextCharacter(cell));
  }
  return rows;
}

std::vector<uint8_t> ExportText(const ExportRows& rows, std::string_view language_code,
                                const ui::TextEncoder& encoder, bool with_row_24) {
  const bool right_to_left = language_code == "ARA";
  const size_t lines = right_to_left || with_row_24 ? teletext::kPageRows : teletext::kScreenRows;
  std::vector<uint8_t> bytes;
  for (size_t r = 0; r < lines; ++r) {
    std::wstring line = rows[r];
    if (right_to_left) ReverseCharacters(line);
    const std::string ansi = encoder.ToAnsi(line);  // an entry of U+0000 stays a zero byte
    bytes.insert(bytes.end(), ansi.begin(), ansi.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace render
