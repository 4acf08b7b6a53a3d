#include "ui/win32/win32_image.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

#include "ui/win32/dc_guards.h"
#include "ui/win32/win32_form.h"
#include "ui/win32/window_class.h"

namespace ui::win32 {

HCURSOR SystemCursor(Cursor cursor) {
  const auto* shape = cursor == Cursor::kHandPoint ? IDC_HAND : IDC_ARROW;
  return LoadCursorW(nullptr, shape);
}

void Win32Image::RegisterWindowClass(HINSTANCE instance) {
  if (!ui::win32::RegisterWindowClass({instance, kImageClassName, &WindowProcOf<Win32Image>, CS_DBLCLKS})) {
    throw std::runtime_error("RegisterClassExW failed");
  }
}

Win32Image::Win32Image(HINSTANCE instance, Win32Form& form, Rgb form_color, ImageEvents& events)
    : m_form(&form), m_form_color(form_color), m_events(events) {
  m_bounds = {0, 0, form.ClientWidth(), form.ClientHeight()};
  if (CreateWindowExW(0, kImageClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, m_bounds.left,
                      m_bounds.top, m_bounds.width, m_bounds.height, form.Handle(), nullptr, instance,
                      this) == nullptr) {
    throw std::runtime_error("CreateWindowExW failed");
  }
  form.AddImage(this);
}

Win32Image::~Win32Image() {
  if (m_form != nullptr) m_form->RemoveImage(this);
}

void Win32Image::DetachFromForm() {
  m_window.reset();
  m_form = nullptr;
}

void Win32Image::Invalidate() {
  if (m_window) InvalidateRect(m_window.get(), nullptr, FALSE);
}

void Win32Image::Invalidate(const Rect& area) {
  const RECT rect{area.left, area.top, area.right, area.bottom};
  if (m_window) InvalidateRect(m_window.get(), &rect, FALSE);
}

void Win32Image::SetAlign(ImageAlign align) {
  m_align = align;
  FollowClientArea();
}

void Win32Image::SetBounds(const Bounds& bounds) {
  if (m_align == ImageAlign::kClient) return;  // the form decides
  Place(bounds);
}

void Win32Image::FollowClientArea() {
  if (m_align == ImageAlign::kClient && m_form != nullptr) {
    Place({0, 0, m_form->ClientWidth(), m_form->ClientHeight()});
  }
}

void Win32Image::Place(const Bounds& bounds) {
  if (bounds == m_bounds || !m_window) return;
  m_bounds = bounds;
  MoveWindow(m_window.get(), bounds.left, bounds.top, bounds.width, bounds.height, TRUE);
}

void Win32Image::SetCursor(Cursor cursor) {
  if (cursor == m_cursor) return;
  m_cursor = cursor;
  POINT pointer{};
  if (m_form != nullptr && GetCursorPos(&pointer) && WindowFromPoint(pointer) == m_window.get()) {
    ::SetCursor(SystemCursor(cursor == Cursor::kDefault ? m_form->GetCursor() : cursor));
  }
}

void Win32Image::Paint(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  const int shown_width = std::min<int>(m_picture.Width(), client.right);
  const int shown_height = std::min<int>(m_picture.Height(), client.bottom);
  if (shown_width > 0 && shown_height > 0) {
    BitBlt(dc, 0, 0, shown_width, shown_height, m_picture.Dc(), 0, 0, SRCCOPY);
  }
  // Beyond the picture the form's colour shows.
  SetDCBrushColor(dc, ToColorRef(m_form_color));
  auto* brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  const int right = std::max(shown_width, 0);
  const int bottom = std::max(shown_height, 0);
  const RECT right_strip{right, 0, client.right, client.bottom};
  const RECT bottom_strip{0, bottom, right, client.bottom};
  if (right_strip.left < right_strip.right) ::FillRect(dc, &right_strip, brush);
  if (bottom_strip.top < bottom_strip.bottom) ::FillRect(dc, &bottom_strip, brush);
}

LRESULT Win32Image::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      const PaintDc paint(window);
      Paint(window, paint.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      m_events.ImageMouseMove(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_LBUTTONDOWN:
      m_pressed = true;
      SetCapture(window);
      return 0;
    case WM_LBUTTONUP: {
      const bool was_pressed = m_pressed;
      m_pressed = false;
      if (GetCapture() == window) ReleaseCapture();
      const int x = GET_X_LPARAM(lparam);
      const int y = GET_Y_LPARAM(lparam);
      if (was_pressed && x >= 0 && y >= 0 && x < m_bounds.width && y < m_bounds.height) {
        m_events.ImageClick(x, y);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      m_events.ImageDblClick(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_CAPTURECHANGED:
      m_pressed = false;
      break;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        const Cursor form_cursor = m_form != nullptr ? m_form->GetCursor() : Cursor::kDefault;
        ::SetCursor(SystemCursor(m_cursor == Cursor::kDefault ? form_cursor : m_cursor));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace ui::win32
