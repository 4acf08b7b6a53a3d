#pragma once
// The host's main window: menus (File, Channels, the plug-in's own), the
// plug-in's filter requests and a status area.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "stream/ts_reader.h"
#include "host/win32/feeder.h"
#include "host/win32/plugin.h"
#include "ui/win32/window_class.h"

namespace host::win32 {

// Filter requests the plug-in sends to the host window as WM_USER.
inline constexpr WPARAM kStartFilter = plugin::kFilterStartWParam;
inline constexpr WPARAM kStopFilter = plugin::kFilterStopWParam;
inline constexpr int kPluginId = 0x00010007;

// What the host knows of a capture file from its start, before playing it.
struct StreamSummary {
  std::vector<Service> services;
  InputFormat format = InputFormat::kTransportStream;
  bool from_tables = false;
  std::uint64_t file_size = 0;
};

struct StartupInfo {
  HostOptions options;
  std::wstring stream_path;  // played in chunks as it is read, unless stream is given
  StreamSummary file;
  TransportStream* stream = nullptr;  // a stream held in memory instead
  Plugin* plugin = nullptr;
  std::string plugin_name;
};

class MainWindow {
 public:
  explicit MainWindow(StartupInfo info);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  // Creates and shows the window, starts the plug-in, tunes the first channel.
  bool Create(HINSTANCE instance, int show, std::wstring& error);
  std::string Summary() const;  // one line for scripted runs
  std::uint32_t PlayedLoops() const;  // times the stream was played to its end
  HWND window() const { return m_window.get(); }

  // The window's side of ui::win32::WindowProcOf<MainWindow>; a failure
  // inside it becomes the status area's note.
  void AttachWindow(HWND window) noexcept { m_window.reset(window); }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void MessageFailed(const char* what);
  void WindowDestroyed() noexcept { m_window.release(); }

 private:
  void RunStep(const ScriptedStep& step);
  struct FilterState {
    bool requested = false;
    bool running = false;
    std::uint16_t pid = 0;
    std::uint16_t number = 0;
    std::string name;
    DWORD running_id = 0;
    std::uint64_t bytes_fed = 0;
    std::uint32_t loops = 0;
  };


  HMENU BuildMenuBar();
  void Tune(std::size_t channel);
  void OnCommand(UINT id);
  LRESULT OnStartFilter(LPARAM request);
  LRESULT OnStopFilter(LPARAM running_id);
  void StopFeeder();
  void Close();
  void Paint(HDC dc);  // WM_PAINT and WM_PRINTCLIENT
  std::wstring StatusText() const;
  std::wstring PaceText() const;
  void Note(std::wstring text);
  void RefreshStatus();
  const std::vector<Service>& Services() const;

  StartupInfo m_info;
  ui::win32::OwnedWindow m_window;
  std::unique_ptr<Feeder> m_feeder;
  FilterState m_filter;
  std::size_t m_channel = 0;
  std::deque<std::uint32_t> m_pending_commands;
  DWORD m_next_running_id = 0x00A10001;
  int m_start_result = 0;
  bool m_closing = false;
  bool m_plugin_menu = false;
  std::wstring m_note;
  std::wstring m_painted;
};

}  // namespace host::win32
