#include "ui/win32/text_conversion.h"

#include "ui/unicode.h"

namespace ui::win32 {
namespace {

std::wstring ToWide(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, out.data(), length);
  return out;
}

std::string FromWide(UINT code_page, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

// A surrogate pair is one character, which no ANSI code page but UTF-8
// holds; WideCharToMultiByte would give a default character for each half.
std::wstring OneCharacterPerPair(std::wstring_view text) {
  std::wstring out(text);
  if (GetACP() == CP_UTF8) return out;
  size_t kept = 0;
  for (size_t i = 0; i < out.size(); ++i, ++kept) {
    const bool pair = IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1]);
    out[kept] = pair ? static_cast<wchar_t>(kReplacementCharacter) : out[i];
    if (pair) ++i;
  }
  out.resize(kept);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(std::wstring_view text) { return ToUtf8(text); }
std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_ACP, text); }
std::string WideToAnsi(std::wstring_view text) { return FromWide(CP_ACP, OneCharacterPerPair(text)); }

std::wstring SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length)
                                                      : L"Error " + std::to_wstring(code) + L".";
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace ui::win32
