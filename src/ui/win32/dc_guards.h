#pragma once
// Guards for the device-context pairs: BeginPaint/EndPaint, GetDC/ReleaseDC
// and an object selected into a DC, which must go back out before the DC is
// released or the object deleted.

#include <windows.h>

namespace ui::win32 {

// WM_PAINT's DC; the update region is validated when the guard goes.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : m_window(window), m_dc(BeginPaint(window, &m_paint)) {}
  ~PaintDc() { EndPaint(m_window, &m_paint); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;

  HDC get() const { return m_dc; }

 private:
  HWND m_window;
  PAINTSTRUCT m_paint{};
  HDC m_dc;
};

// A window's DC (the screen's for a null window), released with the guard.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~WindowDc() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HWND m_window;
  HDC m_dc;
};

// Selects objects into a DC and puts the one that was there first back when
// it goes. Select may be called again: the first one found is what returns.
class SelectedObject {
 public:
  SelectedObject() = default;
  SelectedObject(HDC dc, HGDIOBJ object) { Select(dc, object); }
  ~SelectedObject() { Restore(); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

  void Select(HDC dc, HGDIOBJ object) {
    const HGDIOBJ previous = SelectObject(dc, object);
    if (m_dc == nullptr) {
      m_dc = dc;
      m_original = previous;
    }
  }
  // The first object goes back in now; nothing is left to do afterwards.
  void Restore() {
    if (m_dc != nullptr && m_original != nullptr) SelectObject(m_dc, m_original);
    m_dc = nullptr;
    m_original = nullptr;
  }

 private:
  HDC m_dc = nullptr;
  HGDIOBJ m_original = nullptr;
};

}  // namespace ui::win32
