#include "ui/win32/window_class.h"

namespace ui::win32 {

bool RegisterWindowClass(const WindowClass& window_class) {
  WNDCLASSEXW description{};
  description.cbSize = sizeof(description);
  description.style = window_class.style;
  description.lpfnWndProc = window_class.procedure;
  description.hInstance = window_class.instance;
  description.hCursor = window_class.cursor;
  description.hbrBackground = window_class.background;
  description.hIcon = window_class.icon;
  description.lpszClassName = window_class.name;
  return RegisterClassExW(&description) != 0;
}

}  // namespace ui::win32
