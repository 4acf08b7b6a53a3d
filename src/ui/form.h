#pragma once
// The small component layer the plug-in's windows are built on. A form is a
// top-level window created hidden; its owner receives the events. The real
// backend is ui/win32, the test backend ui/headless.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/types.h"

namespace ui {

class Label;
class Button;
class ComboBox;
class Panel;
class PopupMenu;

enum class BorderStyle : uint8_t { kSizeable, kToolWindow, kNone };

enum class Placement : uint8_t { kDefault, kScreenCenter, kDesigned };

// Minimised and maximised are the user's (or the window manager's); a form
// in either keeps the bounds it had before as the ones it returns to.
enum class WindowState : uint8_t { kNormal, kMinimized, kMaximized };

inline Font DefaultFormFont() {
  Font font;
  font.name = L"Tahoma";
  font.SetSize(8);
  return font;
}

struct FormOptions {
  std::wstring class_name;  // the window class, named after the form class
  std::wstring caption;
  int client_width = 0;
  int client_height = 0;
  int left = 0;  // used with Placement::kDesigned
  int top = 0;
  int min_width = 0;
  int min_height = 0;
  BorderStyle border = BorderStyle::kSizeable;
  Placement placement = Placement::kDefault;
  bool stay_on_top = false;
  bool transparent_black = false;  // black pixels are see-through (colour key)
  bool takes_input = true;
  Rgb color{240, 240, 240};
  Font font = DefaultFormFont();  // what its controls start with
};

// What a form tells its owner. Every handler runs on the user-interface thread.
class FormEvents {
 public:
  virtual void FormShow() {}
  virtual void FormHide() {}
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}
  virtual void FormResize() {}
  // The window has moved, by the user or by code.
  virtual void FormMove() {}
  virtual void FormPaint() {}
  virtual void FormKeyDown(int /*virtual_key*/) {}
  // A character typed, as the keyboard layout gives it (after the key-down).
  virtual void FormKeyPress(char16_t /*character*/) {}
  // A Post() of the form has arrived on the user-interface thread.
  virtual void FormPosted(uint32_t /*code*/) {}
  // A message timer of the form has run out.
  virtual void FormTimer(uint32_t /*timer_id*/) {}

 protected:
  ~FormEvents() = default;
};

class Form {
 public:
  virtual ~Form() = default;

  virtual void Show() = 0;   // runs FormShow when it becomes visible
  virtual void Hide() = 0;   // runs FormHide when it becomes hidden
  virtual void Close() = 0;  // FormCloseQuery, then FormClose and hide
  virtual bool Showing() const = 0;

  virtual Bounds GetBounds() const = 0;  // outer geometry
  virtual void SetBounds(const Bounds& bounds) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void SetStayOnTop(bool on_top) = 0;
  virtual WindowState GetWindowState() const = 0;
  // Normal restores a minimised or maximised window.
  virtual void SetWindowState(WindowState state) = 0;
  // Into the foreground, with the keyboard focus.
  virtual void BringToFront() = 0;
  virtual void SetBorderStyle(BorderStyle border) = 0;
  virtual BorderStyle GetBorderStyle() const = 0;
  virtual std::wstring Caption() const = 0;

  // Safe from any thread: FormPosted(code) runs later on the user-interface
  // thread, in the order of the posts.
  virtual void Post(uint32_t code) = 0;

  // A picture control in the client area, aligned to fill it; it must be
  // destroyed before the form.
  virtual std::unique_ptr<Image> CreateImage(ImageEvents& events) = 0;

  // Message timers: FormTimer(timer_id) every interval until KillTimer.
  // Setting a running timer again starts its interval anew.
  virtual void SetTimer(uint32_t timer_id, uint32_t interval_ms) = 0;
  virtual void KillTimer(uint32_t timer_id) = 0;

  // The pointer shape over the client area and over images that show the default.
  virtual void SetCursor(Cursor cursor) = 0;
  virtual Cursor GetCursor() const = 0;

  // Child controls in the client area, in the form's font, visible with the
  // form. Like images, they must be destroyed before the form.
  // A label sizes itself to its text from (left, top).
  virtual std::unique_ptr<Label> CreateLabel(int left, int top, const std::wstring& caption) = 0;
  virtual std::unique_ptr<Button> CreateButton(const Bounds& bounds, const std::wstring& caption) = 0;
  virtual std::unique_ptr<ComboBox> CreateComboBox(const Bounds& bounds) = 0;
  virtual std::unique_ptr<Panel> CreatePanel(const Bounds& bounds) = 0;

  // The context menu: a right click in the client area (images included)
  // opens it at the pointer while its auto-popup switch is on. Null: none.
  // The menu must outlive the form or be unset first.
  virtual void SetPopupMenu(PopupMenu* menu) = 0;
};

}  // namespace ui
