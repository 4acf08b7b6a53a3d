#include "ui/win32/win32_platform.h"

#include <windows.h>
#include <shellapi.h>

#include "ui/win32/text_conversion.h"
#include "ui/win32/unique_handle.h"

namespace ui::win32 {
namespace {

std::wstring LocaleText(LCTYPE item, const wchar_t* fallback) {
  wchar_t buffer[32] = {};
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 32) > 1 ? std::wstring(buffer)
                                                                    : std::wstring(fallback);
}

}  // namespace

std::wstring Win32Platform::ExecutableFolder() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
}

bool Win32Platform::FolderExists(const std::wstring& path) const {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Platform::CreateFolder(const std::wstring& path, std::wstring& error) {
  if (CreateDirectoryW(path.c_str(), nullptr) || FolderExists(path)) return true;
  error = SystemMessage(GetLastError());
  return false;
}

bool Win32Platform::WriteFile(const std::wstring& path, const std::vector<uint8_t>& bytes,
                              std::wstring& error) {
  UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    error = SystemMessage(GetLastError());
    return false;
  }
  DWORD written = 0;
  if (!bytes.empty() && (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                      &written, nullptr) ||
                         written != bytes.size())) {
    error = SystemMessage(GetLastError());
    return false;
  }
  return true;
}

LocalDateTime Win32Platform::Now() const {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
          time.wMilliseconds};
}

bool Win32Platform::SetLocalTime(const LocalDateTime& time) {
  SYSTEMTIME system_time{};
  system_time.wYear = static_cast<WORD>(time.year);
  system_time.wMonth = static_cast<WORD>(time.month);
  system_time.wDay = static_cast<WORD>(time.day);
  system_time.wHour = static_cast<WORD>(time.hour);
  system_time.wMinute = static_cast<WORD>(time.minute);
  system_time.wSecond = static_cast<WORD>(time.second);
  system_time.wMilliseconds = static_cast<WORD>(time.millisecond);
  return ::SetLocalTime(&system_time) != FALSE;
}

TimeFormat Win32Platform::LocaleTimeFormat() const {
  return {LocaleText(LOCALE_STIME, L":"), LocaleText(LOCALE_S1159, L"AM"),
          LocaleText(LOCALE_S2359, L"PM")};
}

std::string Win32Platform::ToAnsi(std::wstring_view text) const { return WideToAnsi(text); }

std::wstring Win32Platform::FromAnsi(std::string_view text) const { return AnsiToWide(text); }

void Win32Platform::ShowMessage(const std::wstring& text) {
  MessageBoxW(GetActiveWindow(), text.c_str(), L"Orvane-Teletext", MB_OK | MB_TASKMODAL);
}

bool Win32Platform::TopLevelWindowExists(const std::wstring& class_name) const {
  return FindWindowW(class_name.c_str(), nullptr) != nullptr;
}

void Win32Platform::Sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

void Win32Platform::ShellOpen(const std::wstring& target) {
  ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace ui::win32
