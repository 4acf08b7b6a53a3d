#pragma once
// Command line of the stand-in host, kept apart from Win32 so it can be tested
// natively.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A step of a scripted run, at a time after the start: a key to the
// plug-in's viewer window, a double click on its picture, its context menu,
// its tray icon's menu, a key pressed on the keyboard (for whatever has the focus, an open menu
// too), or a menu command.
struct ScriptedStep {
  enum class Kind { kKey, kDoubleClick, kContextMenu, kTrayMenu, kInput, kCommand };
  double at_seconds = 0;
  Kind kind = Kind::kKey;
  std::uint32_t value = 0;  // the virtual key or the command number
};

struct HostOptions {
  std::string plugin_path;  // UTF-8
  std::string stream_path;  // UTF-8
  std::optional<std::uint16_t> pid;
  bool fast = false;
  double speed = 1.0;  // times the stream clock, when not fast
  bool once = false;   // stop feeding at the end instead of starting over
  bool quiet = false;
  bool help = false;
  std::vector<std::uint32_t> commands;
  std::size_t channel = 0;
  std::optional<double> quit_after_seconds;
  std::vector<ScriptedStep> steps;
};

struct ParsedOptions {
  std::optional<HostOptions> options;  // empty on error
  std::string error;                   // what was wrong, for the usage message
};

// args: the arguments after the program name.
ParsedOptions ParseHostOptions(const std::vector<std::string>& args);

std::string_view HostUsage();

// Decimal or 0x-prefixed hex, without sign or trailing text.
std::optional<std::uint64_t> ParseNumber(std::string_view text);

}  // namespace host
