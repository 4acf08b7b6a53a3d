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

namespace {

// A finite decimal number without trailing text, for seconds and speeds.
std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
  const auto seconds = ParseDecimal(text);
  return seconds && *seconds >= 0 ? seconds : std::nullopt;
}

// The --at actions: a word alone, or a prefix with a number up to a limit.
struct ActionWord {
  std::string_view word;
  ScriptedStep::Kind kind;
  std::uint64_t limit;  // 0: a word alone, no number
};

constexpr ActionWord kActions[] = {
    {"dblclick", ScriptedStep::Kind::kDoubleClick, 0},
    {"menu", ScriptedStep::Kind::kContextMenu, 0},
    {"tray", ScriptedStep::Kind::kTrayMenu, 0},
    {"input=", ScriptedStep::Kind::kInput, 0xFF},
    {"key=", ScriptedStep::Kind::kKey, 0xFF},
    {"command=", ScriptedStep::Kind::kCommand, 0xFFFFFFFFu},
};

// The action of a step, or nothing when it is none of kActions.
std::optional<ScriptedStep> ParseAction(std::string_view action) {
  for (const ActionWord& known : kActions) {
    ScriptedStep step;
    step.kind = known.kind;
    if (known.limit == 0) {
      if (action == known.word) return step;
      continue;
    }
    if (!action.starts_with(known.word)) continue;
    const auto number = ParseNumber(action.substr(known.word.size()));
    if (!number || *number > known.limit) return std::nullopt;
    step.value = static_cast<std::uint32_t>(*number);
    return step;
  }
  return std::nullopt;
}

ParsedOptions Fail(std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; }

// An option with its value; the error text, empty when it was taken.
std::string TakeOption(const std::string& arg, const std::string& value, HostOptions& options) {
  if (arg == "--speed") {
    const auto speed = ParseDecimal(value);
    if (!speed || !(*speed >= 0.01 && *speed <= 1000)) return "bad speed '" + value + "' (0.01 to 1000)";
    options.speed = *speed;
  } else if (arg == "--pid") {
    const auto pid = ParseNumber(value);
    if (!pid || *pid > 0x1FFF) return "bad PID '" + value + "' (0 to 8191)";
    options.pid = static_cast<std::uint16_t>(*pid);
  } else if (arg == "--command") {
    const auto command = ParseNumber(value);
    if (!command || *command > 0xFFFFFFFFu) return "bad command number '" + value + "'";
    options.commands.push_back(static_cast<std::uint32_t>(*command));
  } else if (arg == "--channel") {
    const auto channel = ParseNumber(value);
    if (!channel || *channel > 0xFFFF) return "bad channel index '" + value + "'";
    options.channel = static_cast<std::size_t>(*channel);
  } else if (arg == "--quit-after") {
    const auto seconds = ParseSeconds(value);
    if (!seconds) return "bad number of seconds '" + value + "'";
    options.quit_after_seconds = *seconds;
  }
  return {};
}

// A switch without a value; false when arg is none.
bool TakeSwitch(const std::string& arg, HostOptions& options) {
  if (arg == "--fast") {
    options.fast = true;
  } else if (arg == "--once") {
    options.once = true;
  } else if (arg == "--quiet") {
    options.quiet = true;
  } else if (arg == "--help" || arg == "-h" || arg == "/?") {
    options.help = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

ParsedOptions ParseHostOptions(const std::vector<std::string>& args) {
  HostOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--at") {
      if (i + 2 >= args.size()) return Fail("--at needs a time and an action");
      const std::string& when = args[++i];
      const std::string& action = args[++i];
      const auto seconds = ParseSeconds(when);
      if (!seconds) return Fail("bad number of seconds '" + when + "'");
      std::optional<ScriptedStep> step = ParseAction(action);
      if (!step) return Fail("bad action '" + action + "' (key=VK, dblclick, menu, tray, input=VK or command=N)");
      step->at_seconds = *seconds;
      options.steps.push_back(*step);
    } else if (arg == "--pid" || arg == "--command" || arg == "--channel" || arg == "--quit-after" ||
               arg == "--speed") {
      if (i + 1 >= args.size()) return Fail(arg + " needs a value");
      if (std::string error = TakeOption(arg, args[++i], options); !error.empty()) return Fail(error);
    } else if (TakeSwitch(arg, options)) {
      continue;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return Fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (options.help) return {options, {}};
  if (positional.size() < 2) return Fail("a plug-in DLL and a stream file are needed");
  if (positional.size() > 2) return Fail("unexpected argument " + positional[2]);
  options.plugin_path = positional[0];
  options.stream_path = positional[1];
  return {options, {}};
}

}  // namespace host
