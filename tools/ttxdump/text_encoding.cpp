#include "ttxdump/text_encoding.h"

#include <array>
#include <cstdint>

#ifdef _WIN32
#include "ui/win32/text_conversion.h"
#endif

namespace ttxdump {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page leaves the byte unused.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char Windows1252Byte(std::uint32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == code_point) {
      return static_cast<char>(0x80 + i);
    }
  }
  return '?';
}

}  // namespace

std::string ToWindows1252(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) out.push_back(Windows1252Byte(static_cast<std::uint32_t>(c)));
  return out;
}

std::string ToSystemAnsi(std::wstring_view text) {
#ifdef _WIN32
  return ui::win32::WideToAnsi(text);  // what the plug-in's export does
#else
  return ToWindows1252(text);
#endif
}

std::string Encode(std::wstring_view text, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? ui::ToUtf8(text) : ToSystemAnsi(text);
}

}  // namespace ttxdump
