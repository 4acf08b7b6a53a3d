/*
 * Loads an MD-API plug-in and calls its exported functions. Load hands out a Plugin only when all
 * nine exports are found, so the other methods call through the stored pointers without checking
 * them. Those pointers are valid only while the object holds the module. MakeChannelRecord packs a
 * channel's name and PID into the bytes that ChannelChange passes on.
 */
#include "host/win32/plugin.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace host::win32 {
namespace {

// Adds a name it can't find to the list instead of stopping there, so one attempt tells of every
// missing export. Only the name is checked: Fn must match the export's real signature and calling
// convention.
template <typename Fn>
bool FindExport(HMODULE module, const char* name, Fn& out, std::wstring& missing) {
  const FARPROC proc = GetProcAddress(module, name);
  if (proc == nullptr) {
    if (!missing.empty()) missing += L", ";
    missing += AnsiToWide(name);
    return false;
  }
  out = std::bit_cast<Fn>(proc);
  return true;
}

}  // namespace

ChannelRecord MakeChannelRecord(std::string_view name, std::uint16_t teletext_pid) {
  ChannelRecord record{};
  // A longer name is cut to the field and then has no terminator in it; a shorter one is followed
  // by the zeros set above.
  std::memcpy(record.bytes, name.data(), std::min(name.size(), plugin::kChannelNameSize));
  // Low byte first: PID 0x1234 is stored as 34 12.
  record.bytes[plugin::kTeletextPidOffset] = static_cast<unsigned char>(teletext_pid & 0xFF);
  record.bytes[plugin::kTeletextPidOffset + 1] = static_cast<unsigned char>(teletext_pid >> 8);
  return record;
}

std::unique_ptr<Plugin> Plugin::Load(const std::wstring& path, std::wstring& error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = L"plug-in not found: " + path;
    return nullptr;
  }
  // No "missing DLL" boxes from the loader: the failure is reported below.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(path.c_str());
  // Read before the error mode is restored, as a later call may overwrite it.
  const DWORD load_error = GetLastError();
  SetErrorMode(old_mode);
  if (module == nullptr) {
    std::wstring reason = SystemMessage(load_error);
    // Some system messages, such as the one for a wrong executable format, keep a %1 placeholder
    // for the file name.
    if (const auto at = reason.find(L"%1"); at != std::wstring::npos) reason.replace(at, 2, L"this file");
    error = L"cannot load plug-in " + path + L": " + reason;
    return nullptr;
  }

  std::unique_ptr<Plugin> plugin(new Plugin());
  plugin->m_path = path;
  // The object owns the module from here on, so returning early over missing exports also unloads
  // it.
  plugin->m_module.reset(module);
  std::wstring missing;
  FindExport(module, "On_Send_Dll_ID_Name", plugin->m_send_name, missing);
  FindExport(module, "On_Start", plugin->m_start, missing);
  FindExport(module, "On_Menu_Select", plugin->m_menu_select, missing);
  FindExport(module, "On_Channel_Change", plugin->m_channel_change, missing);
  FindExport(module, "On_Filter_Close", plugin->m_filter_close, missing);
  FindExport(module, "On_Exit", plugin->m_exit, missing);
  // These three must exist for the file to count as a plug-in, but the host doesn't call them, so
  // one variable takes each pointer in turn.
  NoArgumentFn never_called = nullptr;
  FindExport(module, "On_Hot_Key", never_called, missing);
  FindExport(module, "On_Osd_Key", never_called, missing);
  FindExport(module, "On_Rec_Play", never_called, missing);
  if (!missing.empty()) {
    error = path + L" is not an MD-API plug-in: it does not export " + missing;
    return nullptr;
  }
  return plugin;
}

std::string Plugin::SendDllIdName() {
  // Far more room than a name needs, so a careless plug-in cannot overrun it.
  std::array<char, 1024> name{};
  m_send_name(name.data());
  name.back() = '\0';
  return std::string(name.data());
}

int Plugin::Start(HINSTANCE instance, HWND host_window, int plugin_id) {
  // Not read by plug-ins, but they outlive the call in case one keeps them.
  static std::array<char, 256> unused_a{};
  static std::array<char, 256> unused_b{};
  // Stays -1 if the plug-in writes nothing, and the status area then shows that.
  int out = -1;
  m_start(instance, host_window, FALSE, plugin_id, unused_a.data(), unused_b.data(), &out);
  return out;
}

void Plugin::MenuSelect(UINT command) { m_menu_select(command); }

void Plugin::ChannelChange(const ChannelRecord& record) {
  const ChannelExtra extra{};
  m_channel_change(record, extra);
}

void Plugin::FilterClose() { m_filter_close(); }
void Plugin::Exit() { m_exit(); }

}  // namespace host::win32
