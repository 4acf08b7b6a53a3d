#pragma once
// Popup menus. A popup menu keeps its items as a tree and builds the system
// menu only while it is open, so the items may change at any time in between.

#include <windows.h>

#include <functional>

#include "ui/menu_tree.h"

namespace ui::win32 {

class Win32PopupMenu final : public PopupMenu {
 public:
  explicit Win32PopupMenu(HWND owner) : m_owner(owner) {}

  MenuItem& Items() override { return m_items; }
  // Modal; the chosen item's handler runs after the menu has closed.
  void Popup(int screen_x, int screen_y) override;
  bool AutoPopup() const override { return m_auto_popup; }
  void SetAutoPopup(bool on) override { m_auto_popup = on; }
  void SetKeyboardHome(std::function<uintptr_t()> window) override { m_keyboard_home = std::move(window); }

 private:
  // The menu itself, and the chosen item's handler.
  void OpenMenu(int screen_x, int screen_y);
  // Where the keyboard goes after the menu, previous having had it before.
  HWND KeyboardHome(HWND previous) const;

  HWND m_owner;  // receives the menu's messages; the foreground window while it is open
  MenuNode m_items;
  bool m_auto_popup = true;
  std::function<uintptr_t()> m_keyboard_home;
};

}  // namespace ui::win32
