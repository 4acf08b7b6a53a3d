#pragma once
// A loaded MD-API plug-in DLL: its exports, called with the C calling convention.

#include <windows.h>

#include <memory>
#include <string>

#include "host/win32/win_util.h"
#include "plugin/filter.h"

namespace host::win32 {

// The plug-in interface as a host calls it: the records passed by value to
// On_Channel_Change (the layout is the plug-in's own) and the entry points'
// types, all with the C calling convention.
struct ChannelRecord {
  unsigned char bytes[plugin::kChannelRecordSize];  // the name at 0, the teletext PID at 114
};
struct ChannelExtra {
  unsigned char bytes[plugin::kChannelExtraSize];  // passed in a 40-byte stack slot
};

using SendNameFn = void(__cdecl*)(char*);
using StartFn = void(__cdecl*)(HINSTANCE, HWND, BOOL, int, char*, char*, int*);
using MenuSelectFn = void(__cdecl*)(UINT);
using ChannelChangeFn = void(__cdecl*)(ChannelRecord, ChannelExtra);
using NoArgumentFn = void(__cdecl*)();
using FilterCallbackFn = void(__cdecl*)(DWORD, int, const unsigned char*);

// The name (at most 30 characters) and the teletext PID, the rest zero.
ChannelRecord MakeChannelRecord(std::string_view name, std::uint16_t teletext_pid);

class Plugin {
 public:
  // Loads the DLL and finds all nine exports; on failure returns null and says why.
  // This host has no hot key, OSD key or recording: those three are only required.
  static std::unique_ptr<Plugin> Load(const std::wstring& path, std::wstring& error);

  const std::wstring& path() const { return m_path; }
  HMODULE module() const { return m_module.get(); }

  std::string SendDllIdName();
  int Start(HINSTANCE instance, HWND host_window, int plugin_id);  // what the plug-in wrote
  void MenuSelect(UINT command);
  void ChannelChange(const ChannelRecord& record);
  void FilterClose();
  void Exit();

 private:
  Plugin() = default;

  std::wstring m_path;
  UniqueModule m_module;
  SendNameFn m_send_name = nullptr;
  StartFn m_start = nullptr;
  MenuSelectFn m_menu_select = nullptr;
  ChannelChangeFn m_channel_change = nullptr;
  NoArgumentFn m_filter_close = nullptr;
  NoArgumentFn m_exit = nullptr;
};

}  // namespace host::win32
