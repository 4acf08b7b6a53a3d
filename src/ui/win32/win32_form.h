#pragma once
// A form: a top-level Win32 window of its own class, named after the form
// class. Its images and controls are child windows; the controls'
// notifications come to the form, which hands them on.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/win32/window_class.h"

namespace ui::win32 {

class Win32Image;
class Win32Control;

class Win32Form final : public Form {
 public:
  Win32Form(HINSTANCE instance, const FormOptions& options, FormEvents& events);
  ~Win32Form() override;

  void Show() override;
  void Hide() override;
  void Close() override;
  bool Showing() const override;
  Bounds GetBounds() const override;
  void SetBounds(const Bounds& bounds) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetStayOnTop(bool on_top) override;
  WindowState GetWindowState() const override;
  void SetWindowState(WindowState state) override;
  void BringToFront() override;
  void SetBorderStyle(BorderStyle border) override;
  BorderStyle GetBorderStyle() const override { return m_border; }
  std::wstring Caption() const override;
  void Post(uint32_t code) override;
  std::unique_ptr<Image> CreateImage(ImageEvents& events) override;
  void SetTimer(uint32_t timer_id, uint32_t interval_ms) override;
  void KillTimer(uint32_t timer_id) override;
  void SetCursor(Cursor cursor) override;
  Cursor GetCursor() const override { return m_cursor; }
  std::unique_ptr<Label> CreateLabel(int left, int top, const std::wstring& caption) override;
  std::unique_ptr<Button> CreateButton(const Bounds& bounds, const std::wstring& caption) override;
  std::unique_ptr<ComboBox> CreateComboBox(const Bounds& bounds) override;
  std::unique_ptr<Panel> CreatePanel(const Bounds& bounds) override;
  void SetPopupMenu(PopupMenu* menu) override { m_popup_menu = menu; }

  HWND Handle() const { return m_window.get(); }
  HINSTANCE Instance() const { return m_instance; }
  void AddImage(Win32Image* image) { m_images.push_back(image); }
  void RemoveImage(Win32Image* image) { std::erase(m_images, image); }
  void AddControl(Win32Control* control) { m_controls.push_back(control); }
  void RemoveControl(Win32Control* control) { std::erase(m_controls, control); }

  // The window's side of WindowProcOf<Win32Form>.
  void AttachWindow(HWND window) noexcept { m_window.reset(window); }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void WindowDestroyed() noexcept { m_window.release(); }

 private:
  Win32Control* ControlOf(HWND window) const;
  // WM_SETCURSOR over the form or one of its controls; false: the default.
  bool SetCursorFor(HWND window, HWND under, WORD hit);
  // WM_CTLCOLORSTATIC: the brush behind a static control's text, or null.
  HBRUSH ColorStatic(HWND control_window, HDC dc);
  HBRUSH Background();  // the form's colour
  // WM_PAINT and WM_PRINTCLIENT: the form's colour; the images and the
  // controls are windows of their own and paint themselves.
  void Paint(HWND window, HDC dc);

  HINSTANCE m_instance;
  FormOptions m_options;
  // The events go nowhere until the constructor has returned: whoever
  // handles them is still waiting for its form then. The window's own
  // messages are handled from its first.
  struct NoEvents final : FormEvents {} m_no_events;
  FormEvents* m_events = &m_no_events;
  BorderStyle m_border;
  Cursor m_cursor = Cursor::kDefault;
  std::vector<Win32Image*> m_images;
  std::vector<Win32Control*> m_controls;
  PopupMenu* m_popup_menu = nullptr;
  UniqueBrush m_background;  // the form's colour, behind the static controls' text too
  OwnedWindow m_window;
};

}  // namespace ui::win32
