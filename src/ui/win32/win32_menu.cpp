#include "ui/win32/win32_menu.h"

#include <vector>

#include "ui/win32/unique_handle.h"

namespace ui::win32 {
namespace {

// A leaf as the open menu knows it: its place in the tree and its caption,
// found again after the menu has closed, because the tree may have changed
// while the menu's loop dispatched other messages.
struct Command {
  std::vector<size_t> path;
  std::wstring caption;
};

void AppendItems(HMENU menu, const MenuNode& node, std::vector<size_t>& path,
                 std::vector<Command>& commands) {
  for (size_t i = 0; i < node.Count(); ++i) {
    const MenuNode& child = node.Child(i);
    path.push_back(i);
    UINT flags = MF_STRING;
    if (child.Checked()) flags |= MF_CHECKED;
    if (!child.Enabled()) flags |= MF_GRAYED;
    if (child.Count() > 0) {
      UniqueMenu submenu(CreatePopupMenu());
      if (submenu) {
        AppendItems(submenu.get(), child, path, commands);
        if (AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()),
                        child.Caption().c_str())) {
          submenu.release();  // destroyed with its parent
        }
      }
    } else {
      commands.push_back({path, child.Caption()});
      AppendMenuW(menu, flags, commands.size(), child.Caption().c_str());
    }
    path.pop_back();
  }
}

MenuNode* Find(MenuNode& root, const Command& command) {
  MenuNode* node = &root;
  for (size_t index : command.path) {
    if (index >= node->Count()) return nullptr;
    node = &node->Child(index);
  }
  return node->Caption() == command.caption && node->Count() == 0 ? node : nullptr;
}

bool OfThisProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

// A window of this process that takes the keyboard.
bool TakesKeyboard(HWND window, HWND owner) {
  if (window == owner || !IsWindowVisible(window) || !IsWindowEnabled(window) || !OfThisProcess(window)) {
    return false;
  }
  return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) == 0;
}

struct TopWindowSearch {
  HWND owner;
  HWND found = nullptr;
};

BOOL CALLBACK FindTopWindow(HWND window, LPARAM lparam) {
  auto& search = *reinterpret_cast<TopWindowSearch*>(lparam);
  if (!TakesKeyboard(window, search.owner)) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

HWND Win32PopupMenu::KeyboardHome(HWND previous) const {
  if (previous != nullptr && previous != m_owner && IsWindow(previous) && OfThisProcess(previous)) {
    return previous;
  }
  // The menu came from the taskbar or the tray, another program's window:
  // the host's window, the one the filter messages go to, else the host's
  // window highest in the z-order, the one last active.
  if (m_keyboard_home) {
    const HWND host = GetAncestor(reinterpret_cast<HWND>(m_keyboard_home()), GA_ROOT);
    if (host != nullptr && IsWindow(host) && TakesKeyboard(host, m_owner)) return host;
  }
  TopWindowSearch search{m_owner};
  EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Win32PopupMenu::Popup(int screen_x, int screen_y) {
  // The menu takes the foreground for its owner, which for the tray menu is
  // a window that is never shown: the keyboard goes back to the host. A
  // command that opened a window of ours has given it the foreground.
  const HWND previous = GetForegroundWindow();
  OpenMenu(screen_x, screen_y);
  if (GetForegroundWindow() != m_owner || IsWindowVisible(m_owner)) return;
  if (const HWND home = KeyboardHome(previous)) {
    SetForegroundWindow(home);
    SetFocus(home);
  }
}

void Win32PopupMenu::OpenMenu(int screen_x, int screen_y) {
  std::vector<Command> commands;
  UINT chosen = 0;
  {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    std::vector<size_t> path;
    AppendItems(menu.get(), m_items, path, commands);
    // Without the foreground the menu would not close when the user clicks
    // elsewhere (a tray menu above all).
    SetForegroundWindow(m_owner);
    chosen = static_cast<UINT>(TrackPopupMenuEx(menu.get(),
                                                TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                screen_x, screen_y, m_owner, nullptr));
    // Lets the next menu open at the first click.
    PostMessageW(m_owner, WM_NULL, 0, 0);
  }
  if (chosen == 0 || chosen > commands.size()) return;
  if (MenuNode* item = Find(m_items, commands[chosen - 1])) item->Click();
}

}  // namespace ui::win32
