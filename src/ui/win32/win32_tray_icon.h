#pragma once
// The notification-area icon: Shell_NotifyIconW on a hidden window of its
// own, which receives the shell's messages about the icon and adds it again
// when the shell comes back.

#include <windows.h>

#include <string>

#include "ui/menu.h"
#include "ui/win32/tray_window.h"
#include "ui/win32/window_class.h"

namespace ui::win32 {

class Win32TrayIcon final : public TrayIcon {
 public:
  explicit Win32TrayIcon(HINSTANCE instance);
  ~Win32TrayIcon() override;
  Win32TrayIcon(const Win32TrayIcon&) = delete;
  Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

  void SetVisible(bool visible) override;
  bool Visible() const override { return m_visible; }
  void SetPopupMenu(PopupMenu* menu) override { m_menu = menu; }
  void SetHint(const std::wstring& hint) override;

  static void RegisterWindowClass(HINSTANCE instance);
  // The window's side of WindowProcOf<Win32TrayIcon>.
  void AttachWindow(HWND window) noexcept { m_window.reset(window); }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void WindowDestroyed() noexcept { m_window.release(); }

 private:
  bool Notify(DWORD action);
  void Publish();
  void Remove();

  UniqueIcon m_icon;
  std::wstring m_hint;
  PopupMenu* m_menu = nullptr;
  bool m_visible = false;        // wanted in the notification area
  bool m_added = false;          // and the shell has it
  bool m_in_shell_call = false;  // a Shell_NotifyIconW of ours has not returned yet
  UINT m_taskbar_created = 0;    // the shell came back: icons must be added again
  OwnedWindow m_window;
};

}  // namespace ui::win32
