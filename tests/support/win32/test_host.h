#pragma once
// What the Win32 integration tests and bench/win32 play of the MD-API host:
// its main window, which answers the plug-in's filter requests and keeps
// them, the message pump, the folder of the running program and the channel
// record the host passes by value.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/win32/window_class.h"
#include "win32/mdapi_types.h"

namespace test_support {

inline constexpr WPARAM kFilterStart = plugin::kFilterStartWParam;
inline constexpr WPARAM kFilterStop = plugin::kFilterStopWParam;

struct FilterMessage {
  WPARAM wparam;
  LPARAM lparam;                         // the request's address, or the running filter id
  std::array<unsigned char, 48> request;  // a start's request as the host answered it
};

class TestHost {
 public:
  // first_running_id: what the host writes into the first start request,
  // counting up from there; 0 leaves the field as the plug-in wrote it.
  // paint draws the client area (a stand-in for the video); none leaves it blank.
  explicit TestHost(DWORD first_running_id = 0, std::function<void(HDC, const RECT&)> paint = {});
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  HWND window() const { return m_window.get(); }
  // The Callback field of the latest start request: the filter callback's address.
  DWORD callback() const { return m_callback; }
  mdapi::FilterCallbackFn Callback() const;
  int start_requests() const { return m_start_requests; }
  // Every WM_USER message from the plug-in since the last clear.
  std::vector<FilterMessage>& received() { return m_received; }
  DWORD next_running_id() const { return m_next_running_id; }

  // The window's side of ui::win32::WindowProcOf<TestHost>.
  void AttachWindow(HWND window) noexcept { m_window.reset(window); }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void WindowDestroyed() noexcept { m_window.release(); }

 private:
  void Paint(HWND window, HDC dc);

  ui::win32::OwnedWindow m_window;
  DWORD m_next_running_id;
  std::function<void(HDC, const RECT&)> m_paint;
  DWORD m_callback = 0;
  int m_start_requests = 0;
  std::vector<FilterMessage> m_received;
};

// Dispatches what is queued now; with a time, for that many milliseconds.
void Pump();
void Pump(int milliseconds);

// The folder of the running program, where the DLLs are built beside it.
std::string ExeFolder();
std::wstring ExeFolderW();

using host::win32::MakeChannelRecord;

}  // namespace test_support
