#pragma once
// Text between the system's UTF-16 and the 8-bit encodings: UTF-8 (command
// lines, error texts, standard output) and the ANSI code page (names from
// broadcasts and plug-ins, exported page text). Characters the ANSI code page
// lacks become its default character.

#include <windows.h>

#include <string>
#include <string_view>

namespace ui::win32 {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// The system's words for a Win32 error code, without the trailing line break.
std::wstring SystemMessage(DWORD code);

}  // namespace ui::win32
