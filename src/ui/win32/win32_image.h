#pragma once
// The picture control: a child window that copies its bitmap to the screen
// and passes the mouse on.

#include <windows.h>

#include "ui/image.h"
#include "ui/win32/win32_canvas.h"
#include "ui/win32/window_class.h"

namespace ui::win32 {

class Win32Form;

inline constexpr wchar_t kImageClassName[] = L"OrvaneImage";

class Win32Image final : public Image {
 public:
  Win32Image(HINSTANCE instance, Win32Form& form, Rgb form_color, ImageEvents& events);
  ~Win32Image() override;
  Win32Image(const Win32Image&) = delete;
  Win32Image& operator=(const Win32Image&) = delete;

  ui::Bitmap& Picture() override { return m_picture; }
  void Invalidate() override;
  void Invalidate(const Rect& area) override;
  void SetAlign(ImageAlign align) override;
  ImageAlign Align() const override { return m_align; }
  Bounds GetBounds() const override { return m_bounds; }
  void SetBounds(const Bounds& bounds) override;
  void SetCursor(Cursor cursor) override;
  Cursor GetCursor() const override { return m_cursor; }

  // The form's client area has a new size.
  void FollowClientArea();
  HWND Handle() const { return m_window.get(); }
  // The form is going first: the window goes now, nothing is left to do.
  void DetachFromForm();

  static void RegisterWindowClass(HINSTANCE instance);
  // The window's side of WindowProcOf<Win32Image>.
  void AttachWindow(HWND window) noexcept { m_window.reset(window); }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void WindowDestroyed() noexcept { m_window.release(); }

 private:
  // WM_PAINT and WM_PRINTCLIENT: the picture, and the form's colour beyond it.
  void Paint(HWND window, HDC dc);
  void Place(const Bounds& bounds);

  Win32Form* m_form;
  Rgb m_form_color;
  ImageEvents& m_events;
  Win32Bitmap m_picture;
  ImageAlign m_align = ImageAlign::kClient;
  Bounds m_bounds;
  Cursor m_cursor = Cursor::kDefault;
  bool m_pressed = false;  // a click needs the button to go down on the image
  OwnedWindow m_window;
};

// The system cursor of a shape, for WM_SETCURSOR.
HCURSOR SystemCursor(Cursor cursor);

}  // namespace ui::win32
