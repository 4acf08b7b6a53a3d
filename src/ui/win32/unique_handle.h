#pragma once
// One owner per Win32 handle, for the plug-in and the stand-in host alike: a
// move-only wrapper that frees the handle with the matching call. Copying is
// deleted. Handles that need more than a close (a DC to release, a paint to
// end, an object to select back) have their guards in dc_guards.h.

#include <windows.h>

#include <utility>

namespace ui::win32 {

template <typename Handle, auto Close, Handle Invalid = Handle{}>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : m_handle(handle) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : m_handle(std::exchange(other.m_handle, Invalid)) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_handle, Invalid));
    return *this;
  }
  ~Unique() { reset(); }

  Handle get() const { return m_handle; }
  explicit operator bool() const { return m_handle != Invalid; }
  Handle release() { return std::exchange(m_handle, Invalid); }
  void reset(Handle handle = Invalid) {
    const Handle old = std::exchange(m_handle, handle);
    if (old != Invalid) Close(old);
  }

 private:
  Handle m_handle = Invalid;
};

inline void CloseWindowHandle(HWND window) { DestroyWindow(window); }
inline void CloseMenuHandle(HMENU menu) { DestroyMenu(menu); }
template <typename GdiHandle>
inline void CloseGdiObject(GdiHandle object) { DeleteObject(object); }
inline void CloseIconHandle(HICON icon) { DestroyIcon(icon); }
inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }
inline void CloseMemoryDc(HDC dc) { DeleteDC(dc); }
inline void CloseModuleHandle(HMODULE module) { FreeLibrary(module); }

using UniqueWindow = Unique<HWND, CloseWindowHandle>;
using UniqueMenu = Unique<HMENU, CloseMenuHandle>;
using UniqueIcon = Unique<HICON, CloseIconHandle>;
using UniqueBrush = Unique<HBRUSH, CloseGdiObject<HBRUSH>>;
using UniqueFont = Unique<HFONT, CloseGdiObject<HFONT>>;
using UniqueBitmap = Unique<HBITMAP, CloseGdiObject<HBITMAP>>;
using UniquePen = Unique<HPEN, CloseGdiObject<HPEN>>;
using UniqueMemoryDc = Unique<HDC, CloseMemoryDc>;
using UniqueModule = Unique<HMODULE, CloseModuleHandle>;
// Threads, events, files. CreateFileW fails with INVALID_HANDLE_VALUE, which
// is no constant expression: check it before the handle is owned.
using UniqueKernelHandle = Unique<HANDLE, CloseKernelHandle>;

}  // namespace ui::win32
