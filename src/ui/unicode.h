#pragma once
// Unicode text in the encodings the project writes: UTF-8 (ttxdump's files,
// command lines, messages) and UTF-16 (the canvases, the Win32 API, wchar_t
// under Windows). The one place for the encoding rules: a code point beyond
// U+10FFFF, or a surrogate that is not half of a pair, becomes U+FFFD.
// Header-only, so that the Win32 kit uses it without linking the ui layer.

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The code point of a surrogate pair.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

inline void AppendUtf8(std::string& out, char32_t code_point) {
  uint32_t code = code_point;
  if (IsSurrogate(code) || code > 0x10FFFF) code = kReplacementCharacter;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 2);
  } else if (code < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[] = {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                          static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 4);
  }
}

// One unit, or a surrogate pair beyond U+FFFF. Unit is char16_t or a 16-bit
// wchar_t.
template <typename Unit>
void AppendUtf16(std::basic_string<Unit>& out, char32_t code_point) {
  if (code_point > 0xFFFF && code_point <= 0x10FFFF) {
    const char32_t offset = code_point - 0x10000;
    out += static_cast<Unit>(0xD800 + (offset >> 10));
    out += static_cast<Unit>(0xDC00 + (offset & 0x3FF));
  } else {
    out += static_cast<Unit>(code_point > 0xFFFF ? kReplacementCharacter : code_point);
  }
}

// wchar_t is UTF-16 under Windows and a code point elsewhere.
inline void AppendWide(std::wstring& out, char32_t code_point) {
  if constexpr (sizeof(wchar_t) >= 4) {
    out += static_cast<wchar_t>(code_point);
  } else {
    AppendUtf16(out, code_point);
  }
}

// UTF-16 or UTF-32 (whichever wchar_t holds) as UTF-8: a surrogate pair is
// one code point, a lone surrogate U+FFFD.
inline std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<char32_t>(text[i]);
    if (IsHighSurrogate(code) && i + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
      code = CombineSurrogates(code, static_cast<char32_t>(text[++i]));
    }
    AppendUtf8(out, code);
  }
  return out;
}

inline std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace ui
