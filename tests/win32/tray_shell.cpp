// tray_shell.exe: plays the parts of the shell and of the user that
// tray_icon_starts.sh cannot play through X.
//   tray_shell.exe forget      the shell drops the plug-in's icon, as a shell that
//                              ends and starts again has lost it
//   tray_shell.exe announce    what a starting shell broadcasts: TaskbarCreated
//   tray_shell.exe close-host  closes the stand-in host's main window
// Exits with 0 when it found the window it needs.

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "ui/win32/tray_window.h"

namespace {

using ui::win32::kTrayIconId;
using ui::win32::kTrayWindowClassName;
constexpr wchar_t kHostWindowClass[] = L"OrvaneMdapiStandInHost";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* command = argv[1];
  if (std::strcmp(command, "close-host") == 0) {
    HWND host = FindWindowW(kHostWindowClass, nullptr);
    return host != nullptr && PostMessageW(host, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  HWND tray = FindWindowW(kTrayWindowClassName, nullptr);
  if (tray == nullptr) return 1;
  if (std::strcmp(command, "forget") == 0) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = tray;
    data.uID = kTrayIconId;
    return Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
  }
  if (std::strcmp(command, "announce") == 0) {
    return PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) ? 0 : 1;
  }
  return 2;
}
