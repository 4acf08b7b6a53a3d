#include "ttxgen/options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ttxgen/damage.h"
#include "ttxgen/description.h"

namespace ttxgen {

std::string_view Usage() {
  return "usage: ttxgen [--bare] [--errors RATE] [--unit-errors N[:SHARE]] [--damage LIST]\n"
         "              [--damage-for SECONDS] [--seed N] [--duration SECONDS] DESCRIPTION.ttx -o OUT.ts\n"
         "\n"
         "Writes the teletext transport stream DESCRIPTION.ttx describes (see tools/ttxgen/README.md).\n"
         "\n"
         "  -o, --output FILE     the stream to write\n"
         "  --bare                only the teletext PIDs: no PAT, PMT or SDT\n"
         "  --errors RATE         flip each bit of every data unit with this probability (0..1)\n"
         "  --unit-errors N[:SHARE]  flip N distinct bits of the teletext packet (address and\n"
         "                        data, the last 42 bytes) of each data unit, or of this share of\n"
         "                        them (0..1): 3 for three in every unit, 1:0.3 for one in 30 %\n"
         "  --damage LIST         transport faults on the teletext PIDs, comma-separated:\n"
         "                        discontinuities (packets lost and repeated), adaptation\n"
         "                        (adaptation fields in the PES packets), truncated (PES cut short)\n"
         "  --damage-for SECONDS  bit errors and faults only in the first SECONDS, clean after\n"
         "  --seed N              seed of the bit errors and faults (default: the description's, else 1)\n"
         "  --duration SECONDS    length of the stream instead of the description's\n"
         "  -q, --quiet           no summary on standard output\n"
         "  -h, --help            this text\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  Options options;
  const auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help is shown as soon as it comes, whatever follows it.
    if (arg == "-h" || arg == "--help") {
      Options help;
      help.help = true;
      return {std::move(help), {}};
    }
    const bool takes_value = arg == "-o" || arg == "--output" || arg == "--errors" || arg == "--unit-errors" ||
                             arg == "--damage" || arg == "--damage-for" || arg == "--seed" || arg == "--duration";
    if (takes_value && i + 1 >= args.size()) return fail(arg + " needs a value");
    const std::string_view text = takes_value ? std::string_view(args[++i]) : std::string_view();

    if (arg == "--bare") {
      options.generate.bare = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      options.output = text;
    } else if (arg == "--errors") {
      const auto rate = ToDouble(text);
      if (!rate || *rate < 0 || *rate > 1) return fail("bad error rate '" + std::string(text) + "' (0..1)");
      options.generate.error_rate = *rate;
    } else if (arg == "--unit-errors") {
      const std::size_t colon = text.find(':');
      const auto bits = ToDouble(text.substr(0, colon));
      const auto share = colon == std::string_view::npos ? std::optional<double>(1.0) : ToDouble(text.substr(colon + 1));
      if (!bits || *bits < 1 || *bits > 336 || *bits != std::floor(*bits) || !share || *share < 0 || *share > 1) {
        return fail("bad unit errors '" + std::string(text) + "' (N from 1 to 336, then :SHARE from 0 to 1)");
      }
      options.generate.unit_errors = {static_cast<int>(*bits), *share};
    } else if (arg == "--damage") {
      const auto damage = ParseTransportDamage(text);
      if (!damage) return fail("bad damage '" + std::string(text) + "' (discontinuities, adaptation, truncated)");
      options.generate.damage = *damage;
    } else if (arg == "--damage-for") {
      const auto seconds = ToDouble(text);
      if (!seconds || *seconds < 0 || *seconds > 86400) return fail("bad duration '" + std::string(text) + "'");
      options.generate.damage_frames = std::llround(*seconds * static_cast<double>(kFramesPerSecond));
    } else if (arg == "--seed") {
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return fail("bad seed '" + std::string(text) + "'");
      }
      options.generate.seed = seed;
    } else if (arg == "--duration") {
      const auto seconds = ToDouble(text);
      if (!seconds || *seconds <= 0 || *seconds > 86400) return fail("bad duration '" + std::string(text) + "'");
      options.generate.frames =
          std::max<std::int64_t>(1, std::llround(*seconds * static_cast<double>(kFramesPerSecond)));
    } else if (!arg.empty() && arg[0] == '-') {
      return fail("unknown option '" + arg + "'");
    } else if (options.description.empty()) {
      options.description = arg;
    } else {
      return fail("more than one description");
    }
  }
  if (options.description.empty()) return fail("no description given");
  if (options.output.empty()) return fail("no output given (-o OUT.ts)");
  return {std::move(options), {}};
}

}  // namespace ttxgen
