#include "host/host_options.h"

#include <charconv>
#include <cmath>

namespace host {

std::string_view HostUsage() {
  return "usage: mdapi-host.exe [options] <plugin.dll> <stream.ts | packets.t42>\n"
         "\n"
         "  The stream is a transport-stream capture or a T42 file (42-byte teletext\n"
         "  packets, played at a nominal 800 packets a second).\n"
         "\n"
         "  --pid N           play PID N (decimal or 0x hex) as a bare teletext stream\n"
         "  --fast            feed as fast as possible instead of by the stream clock\n"
         "  --speed X         feed at X times the stream clock (0.01 to 1000)\n"
         "  --once            play the stream once instead of starting it over\n"
         "  --command N       after start, send command N to the plug-in (may repeat)\n"
         "  --at S ACTION     at S seconds: key=VK (a key to the viewer window),\n"
         "                    dblclick (on the viewer's page), menu (its context menu),\n"
         "                    tray (the right click on the plug-in's tray icon),\n"
         "                    input=VK (a key on the keyboard) or command=N (may repeat)\n"
         "  --channel K       start on service K of the stream (from 0; default 0)\n"
         "  --quit-after S    close by itself after S seconds\n"
         "  --quiet           report errors on stderr instead of in message boxes\n"
         "  --help            show this text\n";
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ParsedOptions ParseHostOptions(const std::vector<std::string>& args) {
  HostOptions options;
  std::vector<std::string> positional;
  const auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takes_value =
        arg == "--pid" || arg == "--command" || arg == "--channel" || arg == "--quit-after" || arg == "--speed";
    if (takes_value && i + 1 >= args.size()) return fail(arg + " needs a value");
    const std::string value = takes_value ? args[++i] : std::string();

    if (arg == "--at") {
      if (i + 2 >= args.size()) return fail("--at needs a time and an action");
      const std::string& when = args[++i];
      const std::string& action = args[++i];
      ScriptedStep step;
      const auto [end, error] = std::from_chars(when.data(), when.data() + when.size(), step.at_seconds);
      if (error != std::errc() || end != when.data() + when.size() || !std::isfinite(step.at_seconds) ||
          step.at_seconds < 0) {
        return fail("bad number of seconds '" + when + "'");
      }
      std::optional<std::uint64_t> number;
      if (action == "dblclick") {
        step.kind = ScriptedStep::Kind::DoubleClick;
      } else if (action == "menu") {
        step.kind = ScriptedStep::Kind::ContextMenu;
      } else if (action == "tray") {
        step.kind = ScriptedStep::Kind::TrayMenu;
      } else if (action.rfind("input=", 0) == 0 && (number = ParseNumber(action.substr(6))) && *number <= 0xFF) {
        step.kind = ScriptedStep::Kind::Input;
        step.value = static_cast<std::uint32_t>(*number);
      } else if (action.rfind("key=", 0) == 0 && (number = ParseNumber(action.substr(4))) && *number <= 0xFF) {
        step.kind = ScriptedStep::Kind::Key;
        step.value = static_cast<std::uint32_t>(*number);
      } else if (action.rfind("command=", 0) == 0 && (number = ParseNumber(action.substr(8))) &&
                 *number <= 0xFFFFFFFFu) {
        step.kind = ScriptedStep::Kind::Command;
        step.value = static_cast<std::uint32_t>(*number);
      } else {
        return fail("bad action '" + action + "' (key=VK, dblclick, menu, tray, input=VK or command=N)");
      }
      options.steps.push_back(step);
      continue;
    }

    if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--once") {
      options.once = true;
    } else if (arg == "--speed") {
      double speed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
      if (error != std::errc() || end != value.data() + value.size() || !(speed >= 0.01 && speed <= 1000)) {
        return fail("bad speed '" + value + "' (0.01 to 1000)");
      }
      options.speed = speed;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      options.help = true;
    } else if (arg == "--pid") {
      const auto pid = ParseNumber(value);
      if (!pid || *pid > 0x1FFF) return fail("bad PID '" + value + "' (0 to 8191)");
      options.pid = static_cast<std::uint16_t>(*pid);
    } else if (arg == "--command") {
      const auto command = ParseNumber(value);
      if (!command || *command > 0xFFFFFFFFu) return fail("bad command number '" + value + "'");
      options.commands.push_back(static_cast<std::uint32_t>(*command));
    } else if (arg == "--channel") {
      const auto channel = ParseNumber(value);
      if (!channel || *channel > 0xFFFF) return fail("bad channel index '" + value + "'");
      options.channel = static_cast<std::size_t>(*channel);
    } else if (arg == "--quit-after") {
      double seconds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
          seconds < 0) {
        return fail("bad number of seconds '" + value + "'");
      }
      options.quit_after_seconds = seconds;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (options.help) return {options, {}};
  if (positional.size() < 2) return fail("a plug-in DLL and a stream file are needed");
  if (positional.size() > 2) return fail("unexpected argument " + positional[2]);
  options.plugin_path = positional[0];
  options.stream_path = positional[1];
  return {options, {}};
}

}  // namespace host
