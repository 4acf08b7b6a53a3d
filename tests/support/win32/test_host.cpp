#include "win32/test_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ui/win32/dc_guards.h"
#include "ui/win32/window_class.h"

namespace test_support {
namespace {

constexpr wchar_t kClassName[] = L"OrvaneTestHost";


}  // namespace

TestHost::TestHost(DWORD first_running_id, std::function<void(HDC, const RECT&)> paint)
    : m_next_running_id(first_running_id), m_paint(std::move(paint)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Several hosts in one program register the class once.
  ui::win32::RegisterWindowClass({instance, kClassName, &ui::win32::WindowProcOf<TestHost>, 0,
                                  LoadCursorW(nullptr, IDC_ARROW)});
  CreateWindowExW(0, kClassName, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                  instance, this);
}

mdapi::FilterCallbackFn TestHost::Callback() const {
  return reinterpret_cast<mdapi::FilterCallbackFn>(static_cast<uintptr_t>(m_callback));
}

LRESULT TestHost::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_USER: {
      FilterMessage received{wparam, lparam, {}};
      if (wparam == kFilterStart) {
        auto* request = reinterpret_cast<unsigned char*>(lparam);
        std::memcpy(&m_callback, request + offsetof(plugin::FilterRequest, callback), 4);
        ++m_start_requests;
        if (m_next_running_id != 0) {
          const DWORD running_id = m_next_running_id++;
          std::memcpy(request + offsetof(plugin::FilterRequest, running_filter_id), &running_id, 4);
        }
        std::memcpy(received.request.data(), request, received.request.size());
      }
      m_received.push_back(received);
      return 0;
    }
    case WM_PAINT: {
      const ui::win32::PaintDc paint(window);
      Paint(window, paint.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void TestHost::Paint(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  if (m_paint) {
    m_paint(dc, client);
  } else {
    FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    Sleep(10);
  }
}

std::wstring ExeFolderW() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring full(path);
  return full.substr(0, full.find_last_of(L"\\/"));
}

std::string ExeFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path);
  return full.substr(0, full.find_last_of("\\/"));
}

}  // namespace test_support
