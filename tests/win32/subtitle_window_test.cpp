// The tray menu, the subtitle window and the About window of the real
// OrvaneTTX.dll under a real Win32: the tray menu is opened as the shell
// opens it and driven with the keyboard, a stream with subtitles on page 888
// is fed through the filter callback, and the subtitle window's pixels are
// read back.
//
// ORVANE_HOLD_SECONDS=n keeps the subtitles and the About window on screen
// for n seconds each, for screenshots.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "ui/win32/dc_guards.h"
#include "ui/win32/tray_window.h"
#include "ui/win32/unique_handle.h"
#include "win32/test_host.h"

namespace {

using namespace mdapi;
using test_support::Pump;

using ui::win32::kTrayCallbackMessage;  // what the shell sends the tray window
constexpr UINT kMenuGetHmenu = 0x01E1;             // MN_GETHMENU
constexpr uint16_t kTeletextPid = 0x0234;

// Shown only for screenshots: a stand-in for the video, sky over a field.
void PaintVideo(HDC dc, const RECT& client) {
  for (int y = 0; y < client.bottom; y += 8) {
    const int shade = y * 255 / std::max<int>(client.bottom, 1);
    const COLORREF color = y < client.bottom * 2 / 3 ? RGB(60 + shade / 3, 110 + shade / 4, 200)
                                                     : RGB(40, 90 + shade / 5, 40);
    const ui::win32::UniqueBrush brush(CreateSolidBrush(color));
    const RECT band{0, y, client.right, y + 8};
    FillRect(dc, &band, brush.get());
  }
}

std::wstring MenuText(HMENU menu, UINT index) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, index, text, 256, MF_BYPOSITION);
  return text;
}

struct OpenedMenu {
  std::vector<std::wstring> captions;
  std::vector<int> submenu_sizes;  // -1: no submenu
};

class Plugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_host = std::make_unique<test_support::TestHost>(0, &PaintVideo);
    s_dll = LoadLibraryA("OrvaneTTX.dll");
    ASSERT_NE(s_dll, nullptr);
    int result = 1;
    reinterpret_cast<StartFn>(Get("On_Start"))(nullptr, s_host->window(), TRUE, 3, nullptr, nullptr, &result);
    reinterpret_cast<ChannelChangeFn>(Get("On_Channel_Change"))(
        test_support::MakeChannelRecord("Orvane One", kTeletextPid), ChannelExtra{});
  }
  static void TearDownTestSuite() {
    if (s_dll != nullptr) FreeLibrary(s_dll);
    s_host.reset();
  }
  static void* Get(const char* name) { return reinterpret_cast<void*>(GetProcAddress(s_dll, name)); }
  static void MenuSelect(UINT command) { reinterpret_cast<MenuSelectFn>(Get("On_Menu_Select"))(command); }

  // Right click on the tray icon as the shell reports it; while the menu is
  // open, another thread reads it and types keys into it.
  static OpenedMenu UseTrayMenu(std::vector<WPARAM> keys) {
    HWND tray = FindWindowW(ui::win32::kTrayWindowClassName, nullptr);
    EXPECT_NE(tray, nullptr);
    OpenedMenu opened;
    std::thread user([&] {
      HWND menu_window = nullptr;
      for (int i = 0; i < 500 && menu_window == nullptr; ++i) {
        HWND found = FindWindowW(L"#32768", nullptr);
        if (found != nullptr && IsWindowVisible(found)) menu_window = found;
        else Sleep(10);
      }
      if (menu_window == nullptr) return;
      auto* menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, kMenuGetHmenu, 0, 0));
      const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
      for (int i = 0; i < count; ++i) {
        opened.captions.push_back(MenuText(menu, static_cast<UINT>(i)));
        HMENU submenu = GetSubMenu(menu, i);
        opened.submenu_sizes.push_back(submenu != nullptr ? GetMenuItemCount(submenu) : -1);
      }
      for (WPARAM key : keys) {
        PostMessageW(menu_window, WM_KEYDOWN, key, 0);
        Sleep(60);
      }
    });
    // Returns when the menu has closed.
    SendMessageW(tray, kTrayCallbackMessage, ui::win32::kTrayIconId, WM_RBUTTONUP);
    user.join();
    Pump(100);
    return opened;
  }

  static std::vector<WPARAM> Down(int times, std::vector<WPARAM> then) {
    std::vector<WPARAM> keys(static_cast<size_t>(times), VK_DOWN);
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
  }

  static void Hold() {
    const char* seconds = std::getenv("ORVANE_HOLD_SECONDS");
    if (seconds == nullptr) return;
    SetWindowPos(s_host->window(), HWND_BOTTOM, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Pump(std::atoi(seconds) * 1000);
    ShowWindow(s_host->window(), SW_HIDE);
  }

  static inline std::unique_ptr<test_support::TestHost> s_host;
  static inline HMODULE s_dll = nullptr;
};

TEST_F(Plugin, TrayMenuItemsInOrder) {
  const OpenedMenu opened = UseTrayMenu({VK_ESCAPE});
  EXPECT_EQ(opened.captions,
            (std::vector<std::wstring>{L"Show Teletext", L"Select language", L"Teletext Font",
                                       L"Subtitle font", L"Enable subtitles", L"Disable subtitles",
                                       L"Select subtitle page", L"Subtitle colours as broadcast",
                                       L"Subtitle background box"}));
  ASSERT_EQ(opened.submenu_sizes.size(), 9u);
  EXPECT_EQ(opened.submenu_sizes[1], 20);  // the 19 languages and Automatic
  EXPECT_EQ(opened.submenu_sizes[6], -1);  // no page discovered yet
}

// Subtitle page 888 with four rows of text, its header flagged as subtitles.
std::vector<unsigned char> SubtitlePayload() {
  std::vector<ttxenc::DataUnit> units{
      ttxenc::EncodeHeader({8, 0x88, 0, ttxenc::kC6Subtitle, "ORVANE ONE"})};
  // Boxed (start box twice), the first row's second half yellow.
  const char* rows[] = {"\x0B\x0BSubtitles over\x03the video", "\x0B\x0B" "cream with a maroon edge",
                        "\x0B\x0BMMMMMMMMMMMMMMMMMMMM", "\x0B\x0BWWWWWWWWWWWWWWWWWWWW"};
  for (int r = 0; r < 4; ++r) units.push_back(ttxenc::EncodeRow(8, 20 + r, rows[r]));
  units.push_back(ttxenc::EncodeRow(8, 5, "  NOT SHOWN: NOT BOXED"));
  std::vector<unsigned char> payload;
  for (const auto& unit : units) {
    unsigned char block[184];
    std::memset(block, 0xFF, sizeof(block));
    std::memcpy(block, unit.data(), unit.size());
    payload.insert(payload.end(), block, block + 184);
  }
  return payload;
}

TEST_F(Plugin, SubtitlesOfAFedStreamShowCreamAndMaroonOverBlack) {
  // Enable subtitles: the fifth item.
  UseTrayMenu(Down(5, {VK_RETURN}));
  ASSERT_EQ(s_host->start_requests(), 1);
  ASSERT_NE(s_host->callback(), 0u);
  HWND window = FindWindowW(L"TForm5", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_TRUE(ex_style & WS_EX_TOPMOST);
  EXPECT_TRUE(ex_style & WS_EX_LAYERED);
  COLORREF key = 0xFFFFFFFF;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(window, &key, &alpha, &flags));
  EXPECT_EQ(key, RGB(0, 0, 0));
  EXPECT_TRUE(flags & LWA_COLORKEY);

  // The host's thread delivers the page.
  const std::vector<unsigned char> payload = SubtitlePayload();
  std::thread host_thread([&payload, callback = s_host->Callback()] {
    callback(0, static_cast<int>(payload.size()), payload.data());
  });
  host_thread.join();
  Pump(200);  // the discovery reaches the menu

  // "Select subtitle page", then its only item "Page: 888".
  const OpenedMenu opened = UseTrayMenu(Down(7, {VK_RIGHT, VK_RETURN}));
  ASSERT_EQ(opened.submenu_sizes.size(), 9u);
  EXPECT_EQ(opened.submenu_sizes[6], 1);
  Pump(1500);  // Timer3 takes the page and draws it

  RECT bounds{};
  GetWindowRect(window, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, GetSystemMetrics(SM_CYSCREEN) / 2);
  EXPECT_EQ(width % 40, 0);
  EXPECT_LE(width, GetSystemMetrics(SM_CXSCREEN));
  ASSERT_GT(height, 0);

  struct Counts {
    int cream = 0, maroon = 0, yellow = 0, box = 0, black = 0, other = 0;
    int cream_rows[4] = {};
  };
  const auto count = [&] {
    Counts counts;
    const ui::win32::WindowDc window_dc(window);
    const ui::win32::UniqueMemoryDc memory_dc(CreateCompatibleDC(window_dc.get()));
    const HDC memory = memory_dc.get();
    const ui::win32::UniqueBitmap copy(CreateCompatibleBitmap(window_dc.get(), width, height));
    const ui::win32::SelectedObject selected(memory, copy.get());
    BitBlt(memory, 0, 0, width, height, window_dc.get(), 0, 0, SRCCOPY);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const COLORREF pixel = GetPixel(memory, x, y);
        if (pixel == RGB(255, 251, 240)) {
          ++counts.cream;
          ++counts.cream_rows[std::min(3, y * 4 / height)];
        } else if (pixel == RGB(128, 0, 0)) {
          ++counts.maroon;
        } else if (pixel == RGB(255, 255, 0)) {
          ++counts.yellow;
        } else if (pixel == RGB(1, 1, 1)) {
          ++counts.box;
        } else if (pixel == RGB(0, 0, 0)) {
          ++counts.black;
        } else {
          ++counts.other;
        }
      }
    }
    std::printf("subtitle window %dx%d: cream %d, maroon %d, yellow %d, box %d, black %d, other %d\n",
                width, height, counts.cream, counts.maroon, counts.yellow, counts.box, counts.black,
                counts.other);
    return counts;
  };
  const Counts plain = count();
  EXPECT_GT(plain.cream, 500);
  EXPECT_GT(plain.maroon, 500);
  EXPECT_EQ(plain.yellow, 0);
  EXPECT_EQ(plain.box, 0);
  EXPECT_GT(plain.black, (width * height) / 2);  // mostly see-through
  for (int row = 0; row < 4; ++row) EXPECT_GT(plain.cream_rows[row], 50) << "row " << 20 + row;

  // "Subtitle colours as broadcast", then "Subtitle background box": drawn
  // at the command.
  UseTrayMenu(Down(8, {VK_RETURN}));
  UseTrayMenu(Down(9, {VK_RETURN}));
  Pump(100);
  const Counts optioned = count();
  EXPECT_GT(optioned.yellow, 100);
  EXPECT_EQ(optioned.maroon, 0);
  EXPECT_GT(optioned.box, 2000);
  EXPECT_GT(optioned.black, (width * height) / 4);  // see-through around the boxes
  UseTrayMenu(Down(8, {VK_RETURN}));
  UseTrayMenu(Down(9, {VK_RETURN}));
  Hold();

  // Disable subtitles: the sixth item.
  UseTrayMenu(Down(6, {VK_RETURN}));
  EXPECT_FALSE(IsWindowVisible(window));
}

// The tray menu takes the foreground for the settings window, which is never
// shown; after the command the keyboard is the host's again.
TEST_F(Plugin, AfterATrayCommandTheHostHasTheKeyboardAgain) {
  ShowWindow(s_host->window(), SW_SHOW);
  SetForegroundWindow(s_host->window());
  Pump(100);
  ASSERT_EQ(GetForegroundWindow(), s_host->window());
  struct Choice {
    const char* what;
    std::vector<WPARAM> keys;
  };
  const Choice choices[] = {
      {"Disable subtitles while they are off", Down(6, {VK_RETURN})},
      {"English from Select language", Down(2, {VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN})},
      {"no choice", {VK_ESCAPE}},
  };
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.what);
    UseTrayMenu(choice.keys);
    EXPECT_EQ(GetForegroundWindow(), s_host->window());
    EXPECT_EQ(GetFocus(), s_host->window());
  }

  // The menu opened from the tray, another program's window in front (the
  // taskbar; here the desktop window, explorer's): the keyboard goes to the
  // host's window, not back to that one.
  SetForegroundWindow(GetDesktopWindow());
  Pump(100);
  const HWND front = GetForegroundWindow();
  DWORD process = 0;
  if (front != nullptr) GetWindowThreadProcessId(front, &process);
  if (front == nullptr || process == GetCurrentProcessId()) {
    std::printf("no other program's window could take the foreground: that case is not run\n");
  } else {
    UseTrayMenu(Down(6, {VK_RETURN}));
    EXPECT_EQ(GetForegroundWindow(), s_host->window());
    EXPECT_EQ(GetFocus(), s_host->window());
  }
  ShowWindow(s_host->window(), SW_HIDE);
}

TEST_F(Plugin, SelectFontOpensTheFontDialogWithTheTeletextFont) {
  std::wstring face;
  bool seen = false;
  std::thread user([&] {
    for (int i = 0; i < 500 && !seen; ++i) {
      HWND dialog = FindWindowW(L"#32770", nullptr);
      if (dialog == nullptr || !IsWindowVisible(dialog)) {
        Sleep(10);
        continue;
      }
      seen = true;
      Sleep(200);
      wchar_t text[64] = {};
      GetDlgItemTextW(dialog, 0x470, text, 64);  // the face name box
      face = text;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  MenuSelect(40501);  // returns when the dialog has closed
  user.join();
  EXPECT_TRUE(seen);
  EXPECT_EQ(face, L"Courier New");
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
  wchar_t text[256] = {};
  GetWindowTextW(child, text, 256);
  reinterpret_cast<std::set<std::wstring>*>(texts)->insert(text);
  return TRUE;
}

TEST_F(Plugin, AboutShowsItsTextsAndHidesOnClose) {
  MenuSelect(40502);
  MenuSelect(40502);
  HWND about = FindWindowW(L"TForm01", L"About");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(IsWindowVisible(about));
  EXPECT_TRUE(GetWindowLongPtrW(about, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(about, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT client{};
  GetClientRect(about, &client);
  EXPECT_EQ(client.right, 516);
  EXPECT_EQ(client.bottom, 281);
  std::set<std::wstring> texts;
  EnumChildWindows(about, CollectText, reinterpret_cast<LPARAM>(&texts));
  for (const wchar_t* expected :
       {L"Orvane-Teletext 1.30",
        L"-This is MD-API plugin to show teletext and TTX subtitles with DVB applications.",
        L"-It supports level 1 and 1.5.",
        L"-level 1 (G0 Primary Sets and Latin National Option Sub-sets)",
        L" Level 1.5 (G2 Supplementary Sets).",
        L"-Unicode is supported, including continues characters(Arabic for example)for both of "
        L"win9x and winnt.",
        L"-Save all teletext pages in memory for fast navigation.", L"-Can save current page as bmp.",
        L"-Can use any font as long as it supports the desired language(Unicode) and or teletext "
        L"fonts.",
        L"With my Best wishes", L"Orvane-Teletext developers"}) {
    EXPECT_TRUE(texts.contains(expected)) << std::string(expected, expected + wcslen(expected));
  }
  Pump(200);
  Hold();
  SendMessageW(about, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(about));
}

}  // namespace
