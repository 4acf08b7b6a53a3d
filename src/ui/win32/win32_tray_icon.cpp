#include "ui/win32/win32_tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace ui::win32 {
namespace {

// Posted to the tray window: show the icon in the notification area.
constexpr UINT kTrayPublishMessage = WM_APP + 3;

// Our own icon: a white "T" on a black screen under the four teletext
// colour bars, 16 x 16 pixels.
HICON CreateTeletextIcon() {
  constexpr int kSize = 16;
  // Blue, green, red; the fourth byte stays 0 so the mask decides.
  std::array<uint32_t, kSize * kSize> pixels{};
  const std::array<uint32_t, 4> bars{0xFF0000u, 0x00FF00u, 0xFFFF00u, 0x00FFFFu};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint32_t color = 0x000000u;
      if (y < 3) color = bars[static_cast<size_t>(x / 4)];
      const bool bar = y >= 5 && y <= 6 && x >= 3 && x <= 12;
      const bool stem = y >= 7 && y <= 14 && x >= 7 && x <= 8;
      if (bar || stem) color = 0xFFFFFFu;
      pixels[static_cast<size_t>(y * kSize + x)] = color;
    }
  }
  UniqueBitmap color(CreateBitmap(kSize, kSize, 1, 32, pixels.data()));
  const std::array<uint8_t, kSize * 2> opaque{};  // 1 bit a pixel, rows of 2 bytes: all shown
  UniqueBitmap mask(CreateBitmap(kSize, kSize, 1, 1, opaque.data()));
  if (!color || !mask) return nullptr;
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color.get();
  info.hbmMask = mask.get();
  return CreateIconIndirect(&info);  // copies both bitmaps
}

}  // namespace

void Win32TrayIcon::RegisterWindowClass(HINSTANCE instance) {
  if (!ui::win32::RegisterWindowClass({instance, kTrayWindowClassName, &WindowProcOf<Win32TrayIcon>})) {
    throw std::runtime_error("RegisterClassExW failed");
  }
}

Win32TrayIcon::Win32TrayIcon(HINSTANCE instance)
    : m_icon(CreateTeletextIcon()), m_taskbar_created(RegisterWindowMessageW(L"TaskbarCreated")) {
  // A hidden window of its own receives the shell's messages about the icon.
  if (CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                      nullptr, instance, this) == nullptr) {
    throw std::runtime_error("CreateWindowExW failed for the tray icon");
  }
}

Win32TrayIcon::~Win32TrayIcon() { Remove(); }

bool Win32TrayIcon::Notify(DWORD action) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = m_window.get();
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = m_icon.get();
  const size_t length = std::min(m_hint.size(), std::size(data.szTip) - 1);
  std::memcpy(data.szTip, m_hint.data(), length * sizeof(wchar_t));
  return Shell_NotifyIconW(action, &data) != FALSE;
}

// Adds the icon, or modifies it where the shell has it already: an icon is
// never added twice. A failed add may still have reached the shell (it times
// out on a busy shell), which the modify then finds.
void Win32TrayIcon::Publish() {
  if (!m_visible || !m_window) return;
  if (m_in_shell_call) {
    // The shell called back while it handled our call: after it, not inside.
    PostMessageW(m_window.get(), kTrayPublishMessage, 0, 0);
    return;
  }
  m_in_shell_call = true;
  m_added = (m_added && Notify(NIM_MODIFY)) || Notify(NIM_ADD) || Notify(NIM_MODIFY);
  m_in_shell_call = false;
}

void Win32TrayIcon::Remove() {
  if (!m_added || !m_window) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = m_window.get();
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  m_added = false;
}

void Win32TrayIcon::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (!visible) {
    Remove();
    return;
  }
  // The add itself waits for the host's message loop. At load this runs under
  // the loader lock with four more windows still to come, and the shell's
  // docking of a new icon races the tray's own resizing: an icon docked while
  // the load goes on can end up blank and deaf to the mouse under an XEmbed
  // tray. If the shell is not running yet, TaskbarCreated brings the icon.
  PostMessageW(m_window.get(), kTrayPublishMessage, 0, 0);
}

void Win32TrayIcon::SetHint(const std::wstring& hint) {
  m_hint = hint;
  if (m_added) Notify(NIM_MODIFY);
}

LRESULT Win32TrayIcon::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTrayCallbackMessage) {
    if (static_cast<UINT>(lparam) == WM_RBUTTONUP && m_menu != nullptr && m_menu->AutoPopup()) {
      POINT pointer{};
      GetCursorPos(&pointer);
      m_menu->Popup(pointer.x, pointer.y);
    }
    return 0;
  }
  if (message == kTrayPublishMessage || (message == m_taskbar_created && m_taskbar_created != 0)) {
    Publish();
    return 0;
  }
  if (message == WM_DESTROY) {
    // The icon must not outlive its window in the notification area.
    Remove();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace ui::win32
