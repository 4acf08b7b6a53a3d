#pragma once
// Window classes and their procedure. Every window of ours belongs to an
// object: the object's address goes in as CreateWindowExW's last argument, is
// kept in GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY (the window's last
// message), and WindowProcOf<Owner> hands each message in between to
// Owner::HandleMessage. Nothing may unwind into the system's code (the host's
// message loop, above all): an exception ends at the trampoline, with
// Owner::MessageFailed(what) when the owner has one.

#include <windows.h>

#include <exception>

namespace ui::win32 {

namespace detail {

template <typename Owner>
LRESULT HandOn(Owner* owner, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  constexpr bool kReports = requires(Owner& o) { o.MessageFailed("what"); };
  try {
    return owner->HandleMessage(window, message, wparam, lparam);
  } catch (const std::exception& failure) {
    if constexpr (kReports) {
      owner->MessageFailed(failure.what());
      return 0;
    }
  } catch (...) {
    if constexpr (kReports) {
      owner->MessageFailed(nullptr);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace detail

template <typename Owner>
LRESULT CALLBACK WindowProcOf(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  const LRESULT result = detail::HandOn(owner, window, message, wparam, lparam);
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return result;
}

struct WindowClass {
  HINSTANCE instance = nullptr;
  const wchar_t* name = nullptr;
  WNDPROC procedure = nullptr;
  UINT style = 0;
  HCURSOR cursor = nullptr;      // null: WM_SETCURSOR decides
  HBRUSH background = nullptr;   // null: the paint routine covers every pixel
  HICON icon = nullptr;
};

// RegisterClassExW; false with GetLastError() set when the system refuses.
bool RegisterWindowClass(const WindowClass& window_class);

}  // namespace ui::win32
