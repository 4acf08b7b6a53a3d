#pragma once
// Window classes and their procedure. Every window of ours belongs to an
// object, its owner: the owner's address goes in as CreateWindowExW's last
// argument and is kept in GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY (the
// window's last message). WindowProcOf<Owner> gives the owner its window at
// WM_NCCREATE, before any message reaches it (Owner::AttachWindow), hands
// each message from then on to Owner::HandleMessage, and after WM_NCDESTROY
// lets go of the owner and tells it the window is gone
// (Owner::WindowDestroyed). What comes before WM_NCCREATE (an overlapped
// window's first WM_GETMINMAXINFO) carries no owner and gets the default.
//
// An owner keeps its window in an OwnedWindow: when the owner goes, the window
// is detached from it before it is destroyed, so that the messages of the
// destruction reach no owner that is going. Nothing may unwind into the
// system's code (the host's message loop, above all): an exception ends at
// the trampoline, with Owner::MessageFailed(what) when the owner has one.

#include <windows.h>

#include <exception>
#include <utility>

#include "ui/win32/unique_handle.h"

namespace ui::win32 {

// Ends the owner's hold on the window: its messages go to DefWindowProcW.
inline void DetachOwner(HWND window) { SetWindowLongPtrW(window, GWLP_USERDATA, 0); }

inline void DetachAndDestroyWindow(HWND window) {
  DetachOwner(window);
  DestroyWindow(window);
}

// The window of its owner object (a window of one of our classes).
using OwnedWindow = Unique<HWND, DetachAndDestroyWindow>;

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
  static_assert(noexcept(std::declval<Owner&>().AttachWindow(window)) &&
                    noexcept(std::declval<Owner&>().WindowDestroyed()),
                "the hand-over and the farewell run outside the owner's guard");
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* created_for = static_cast<Owner*>(create->lpCreateParams);
    if (created_for != nullptr) {
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created_for));
      created_for->AttachWindow(window);
    }
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  const LRESULT result = detail::HandOn(owner, window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    DetachOwner(window);
    owner->WindowDestroyed();
  }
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
