#include "host/win32/win_util.h"

#include <algorithm>
#include <limits>
#include <new>

namespace host::win32 {
namespace {

// A GUI program started from a console has no standard handles of its own.
HANDLE StdHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    AttachConsole(ATTACH_PARENT_PROCESS);
    handle = GetStdHandle(which);
  }
  return handle;
}

void WriteTo(DWORD which, std::string_view utf8) {
  const HANDLE handle = StdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

void ReportError(bool quiet, std::wstring_view text) {
  if (quiet) {
    WriteTo(STD_ERROR_HANDLE, "mdapi-host: " + WideToUtf8(text) + "\n");
  } else {
    MessageBoxW(nullptr, std::wstring(text).c_str(), kAppTitle, MB_OK | MB_ICONERROR);
  }
}

void WriteStdout(std::string_view utf8) { WriteTo(STD_OUTPUT_HANDLE, utf8); }

}  // namespace host::win32
