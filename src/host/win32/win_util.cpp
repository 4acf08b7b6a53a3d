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

FileRead ReadWholeFile(const std::wstring& path) {
  const HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    return {std::nullopt, L"cannot open " + path + L": " + SystemMessage(GetLastError())};
  }
  const UniqueKernelHandle file(raw);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) {
    return {std::nullopt, L"cannot read " + path + L": " + SystemMessage(GetLastError())};
  }
  // A 32-bit process holds the whole capture in memory.
  if (size.QuadPart > std::numeric_limits<std::int32_t>::max()) {
    return {std::nullopt, path + L": the file is too large to load"};
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return {std::nullopt, path + L": not enough memory to load the file"};
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr)) {
      return {std::nullopt, L"cannot read " + path + L": " + SystemMessage(GetLastError())};
    }
    if (got == 0) break;  // the file shrank while being read
    done += got;
  }
  bytes.resize(done);
  return {std::move(bytes), {}};
}

}  // namespace host::win32
