#pragma once
// What the forms need from the operating system beyond their own windows.

#include <cstdint>
#include <memory>

#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/menu.h"

namespace ui {

struct ScreenSize {
  int width = 0, height = 0;
};

// A display in virtual-screen pixels: all of it, and the part that the
// taskbar and the docks leave to windows.
struct Monitor {
  Bounds area;
  Bounds work_area;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<Form> CreateForm(const FormOptions& options, FormEvents& events) = 0;
  virtual ScreenSize Screen() const = 0;  // the primary display
  // The display that holds most of the form (the nearest one when none does).
  virtual Monitor MonitorOf(const Form& form) const = 0;
  // The same for another program's window, given by its handle; the primary
  // display for no window.
  virtual Monitor MonitorOfWindow(uintptr_t window) const = 0;
  // The screen's dots per inch, which turn font points into pixels.
  virtual int PixelsPerInch() const = 0;
  // A bitmap of no form, 0 x 0 until sized.
  virtual std::unique_ptr<Bitmap> CreateBitmap() = 0;

  // Menus and tray icons belong to a form, whose window receives their
  // messages; they must be destroyed before it.
  virtual std::unique_ptr<PopupMenu> CreatePopupMenu(Form& owner) = 0;
  // Created hidden, with the plug-in's own icon.
  virtual std::unique_ptr<TrayIcon> CreateTrayIcon(Form& owner) = 0;

  // The standard font dialog, modal, opened with font. When the user
  // confirms, font takes every attribute of the choice and the result is
  // true; a cancel leaves font alone. owner may be null.
  virtual bool ChooseFontDialog(Form* owner, Font& font) = 0;
};

}  // namespace ui
