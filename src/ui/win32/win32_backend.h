#pragma once
// The real backend: forms, bitmaps, menus and tray icons on Win32 and GDI.

#include <windows.h>

#include <map>
#include <string>

#include "ui/backend.h"
#include "ui/win32/unique_handle.h"

namespace ui::win32 {

class Win32Backend final : public Backend {
 public:
  explicit Win32Backend(HINSTANCE instance) : m_instance(instance) {}
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  std::unique_ptr<Form> CreateForm(const FormOptions& options, FormEvents& events) override;
  ScreenSize Screen() const override;
  Monitor MonitorOf(const Form& form) const override;
  Monitor MonitorOfWindow(uintptr_t window) const override;
  int PixelsPerInch() const override;
  std::unique_ptr<Bitmap> CreateBitmap() override;
  std::unique_ptr<PopupMenu> CreatePopupMenu(Form& owner) override;
  std::unique_ptr<TrayIcon> CreateTrayIcon(Form& owner) override;
  bool ChooseFontDialog(Form* owner, Font& font) override;

 private:
  void RegisterFormClass(const FormOptions& options);

  HINSTANCE m_instance;
  std::map<std::wstring, UniqueBrush> m_classes;  // registered class -> its background brush
  bool m_image_class = false;
  bool m_tray_class = false;
};

}  // namespace ui::win32
