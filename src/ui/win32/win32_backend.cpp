#include "ui/win32/win32_backend.h"

#include <stdexcept>

#include "ui/win32/win32_canvas.h"
#include "ui/win32/win32_font.h"
#include "ui/win32/win32_form.h"
#include "ui/win32/win32_image.h"
#include "ui/win32/win32_menu.h"
#include "ui/win32/win32_tray_icon.h"
#include "ui/win32/window_class.h"

namespace ui::win32 {

Win32Backend::~Win32Backend() {
  for (const auto& entry : m_classes) UnregisterClassW(entry.first.c_str(), m_instance);
  if (m_image_class) UnregisterClassW(kImageClassName, m_instance);
  if (m_tray_class) UnregisterClassW(kTrayWindowClassName, m_instance);
}

void Win32Backend::RegisterFormClass(const FormOptions& options) {
  if (m_classes.contains(options.class_name)) return;
  UniqueBrush background(CreateSolidBrush(ToColorRef(options.color)));
  if (!RegisterWindowClass({m_instance, options.class_name.c_str(), &WindowProcOf<Win32Form>,
                            CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW), background.get()})) {
    throw std::runtime_error("RegisterClassExW failed");
  }
  m_classes.emplace(options.class_name, std::move(background));
}

std::unique_ptr<Form> Win32Backend::CreateForm(const FormOptions& options, FormEvents& events) {
  if (!m_image_class) {
    Win32Image::RegisterWindowClass(m_instance);
    m_image_class = true;
  }
  RegisterFormClass(options);
  return std::make_unique<Win32Form>(m_instance, options, events);
}

ScreenSize Win32Backend::Screen() const {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

Bounds BoundsOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Monitor MonitorInfoOf(HMONITOR handle) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (handle == nullptr || !GetMonitorInfoW(handle, &info)) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    return {{0, 0, width, height}, {0, 0, width, height}};
  }
  return {BoundsOf(info.rcMonitor), BoundsOf(info.rcWork)};
}

}  // namespace

Monitor Win32Backend::MonitorOf(const Form& form) const {
  const HWND window = static_cast<const Win32Form&>(form).Handle();
  return MonitorInfoOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

Monitor Win32Backend::MonitorOfWindow(uintptr_t window) const {
  const HWND handle = reinterpret_cast<HWND>(window);
  if (handle == nullptr || !IsWindow(handle)) {
    return MonitorInfoOf(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
  }
  return MonitorInfoOf(MonitorFromWindow(handle, MONITOR_DEFAULTTOPRIMARY));
}

int Win32Backend::PixelsPerInch() const { return ScreenDpi(); }

std::unique_ptr<Bitmap> Win32Backend::CreateBitmap() { return std::make_unique<Win32Bitmap>(); }

std::unique_ptr<PopupMenu> Win32Backend::CreatePopupMenu(Form& owner) {
  return std::make_unique<Win32PopupMenu>(static_cast<Win32Form&>(owner).Handle());
}

std::unique_ptr<TrayIcon> Win32Backend::CreateTrayIcon(Form& /*owner*/) {
  if (!m_tray_class) {
    Win32TrayIcon::RegisterWindowClass(m_instance);
    m_tray_class = true;
  }
  return std::make_unique<Win32TrayIcon>(m_instance);
}

bool Win32Backend::ChooseFontDialog(Form* owner, Font& font) {
  HWND window = owner != nullptr ? static_cast<Win32Form*>(owner)->Handle() : nullptr;
  return ChooseFontWithDialog(window, font);
}

}  // namespace ui::win32
