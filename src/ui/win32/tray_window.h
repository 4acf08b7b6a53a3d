#pragma once
// The tray icon's hidden window as the shell sees it: its class, the number
// of its one icon and the message the shell sends it about the icon. The
// stand-in host and the integration tests play the shell's part with them.

#include <windows.h>

namespace ui::win32 {

inline constexpr wchar_t kTrayWindowClassName[] = L"OrvaneTrayIcon";
inline constexpr UINT kTrayIconId = 1;
// lparam is the mouse message over the icon (WM_RBUTTONUP opens the menu).
inline constexpr UINT kTrayCallbackMessage = WM_APP + 2;

}  // namespace ui::win32
