// mdapi-host.exe: loads an MD-API plug-in and plays a transport-stream capture
// into it, standing in for a DVB receiver application.

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "host/host_options.h"
#include "stream/ts_reader.h"
#include "host/win32/main_window.h"
#include "host/win32/plugin.h"
#include "host/win32/win_util.h"

namespace host::win32 {
namespace {

// Plays a capture into a plug-in behind a window and reports how that went. Run goes in order:
// parse the options, read the stream's start for its services, check the channel, load the
// plug-in, pump messages until the window is gone, then unload. Each step relies on the one
// before, and a failure is reported and returns 1. wWinMain turns escaped exceptions into the same
// result, while a crash exits with 3. g_quiet is shared by these paths, so Run sets it before
// anything there can fail.
bool g_quiet = false;

// A crash inside the plug-in ends the run with a message instead of a debugger.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  const auto* record = info->ExceptionRecord;
  wchar_t text[160];
  swprintf(text, 160, L"crashed: exception 0x%08lX at address %p", record->ExceptionCode,
           record->ExceptionAddress);
  std::wstring message = text;
  HMODULE module = nullptr;
  wchar_t module_path[MAX_PATH] = {};
  // The first flag makes the argument an address inside a module instead of a name; the second
  // leaves the module's reference count alone, so nothing has to be freed. An address in no
  // module, such as a call through a null pointer, is reported without " in ...".
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(record->ExceptionAddress), &module) &&
      GetModuleFileNameW(module, module_path, MAX_PATH)) {
    message += L" in ";
    message += module_path;
  }
  ReportError(g_quiet, message);
  ExitProcess(3);
}

struct Memory {
  std::size_t working_set_kib = 0;
  std::size_t peak_kib = 0;
};

// Bytes become whole KiB, rounded down: 10,000,000 bytes give 9765. If the query fails both
// figures are 0.
Memory ProcessMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return {};
  return {counters.WorkingSetSize / 1024, counters.PeakWorkingSetSize / 1024};
}

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  // Starts at 1 because entry 0 is the program itself. The strings and the array are one block, so
  // a single LocalFree releases them.
  for (int i = 1; i < count; ++i) args.push_back(WideToUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

bool WantsQuiet(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--quiet") return true;
  }
  return false;
}

int Run(HINSTANCE instance, int show) {
  const std::vector<std::string> args = Arguments();
  // Looked up in the raw arguments, ahead of the real parse, so that a parse error is already
  // reported in the wanted way.
  g_quiet = WantsQuiet(args);
  const ParsedOptions parsed = ParseHostOptions(args);
  if (!parsed.options) {
    TellCommandLine(g_quiet, true, "mdapi-host: " + parsed.error + "\n\n" + std::string(HostUsage()));
    return 1;
  }
  const HostOptions& options = *parsed.options;
  if (options.help) {
    TellCommandLine(g_quiet, false, HostUsage());
    return 0;
  }

  // The services and the format come from the stream's start; the feeder
  // reads the rest as it plays.
  const std::wstring stream_path = Utf8ToWide(options.stream_path);
  // Declared outside the block because it outlives the reader and the file, which are only needed
  // for this first look.
  StreamSummary summary_of_file;
  {
    FileByteSource file;
    std::wstring open_error;
    if (!file.Open(stream_path, open_error)) {
      ReportError(g_quiet, open_error);
      return 1;
    }
    StreamReader reader(file, {options.pid, std::nullopt});
    const ReadError read = reader.Open();
    if (read != ReadError::kNone) {
      ReportError(g_quiet, stream_path + L": " + Utf8ToWide(Describe(read)) + Utf8ToWide(file.ErrorText()));
      return 1;
    }
    summary_of_file = {reader.services(), reader.format(), reader.from_tables(), file.size()};
  }
  // Channels count from 0: with 3 services, 0 to 2 pass and 3 is refused. A stream without
  // services refuses even 0.
  if (options.channel >= summary_of_file.services.size()) {
    ReportError(g_quiet, L"--channel " + std::to_wstring(options.channel) + L": the stream has " +
                             std::to_wstring(summary_of_file.services.size()) + L" service(s), from 0");
    return 1;
  }

  std::wstring error;
  const Memory before_plugin = ProcessMemory();
  std::unique_ptr<Plugin> plugin = Plugin::Load(Utf8ToWide(options.plugin_path), error);
  if (!plugin) {
    ReportError(g_quiet, error);
    return 1;
  }

  const Memory with_plugin = ProcessMemory();
  int exit_code = 0;
  std::string summary;
  {
    // The window lives in this inner block so that it is destroyed before the plug-in is unloaded:
    // its feeder thread calls into the plug-in's code.
    StartupInfo info;
    info.options = options;
    info.stream_path = stream_path;
    info.file = std::move(summary_of_file);
    info.plugin = plugin.get();
    info.plugin_name = plugin->SendDllIdName();
    MainWindow window(std::move(info));
    if (!window.Create(instance, show, error)) {
      ReportError(g_quiet, error);
      return 1;
    }
    MSG message;
    BOOL got = 0;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, hence the test for more than 0. The
    // null window lets messages for any window of this thread through, the plug-in's included.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (got < 0) exit_code = 1;
    summary = window.Summary();
    const Memory at_end = ProcessMemory();
    summary += "working set: " + std::to_string(before_plugin.working_set_kib) + " KiB before the plug-in, " +
               std::to_string(with_plugin.working_set_kib) + " KiB with it loaded, " +
               std::to_string(at_end.working_set_kib) + " KiB at the end (peak " +
               std::to_string(at_end.peak_kib) + " KiB)\n";
  }
  plugin.reset();  // the plug-in's windows are gone with ours
  if (g_quiet) WriteStdout(summary);
  return exit_code;
}

}  // namespace
}  // namespace host::win32

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  SetUnhandledExceptionFilter(&host::win32::ReportCrash);
  try {
    return host::win32::Run(instance, show);
  } catch (const std::exception& e) {
    host::win32::ReportError(host::win32::g_quiet, L"error: " + host::win32::Utf8ToWide(e.what()));
  } catch (...) {
    host::win32::ReportError(host::win32::g_quiet, L"unknown error");
  }
  return 1;
}
