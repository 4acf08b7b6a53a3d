// ttxgen: writes the transport stream a page description (.ttx) describes.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "ttxgen/description.h"
#include "ttxgen/generator.h"

namespace {

constexpr const char* kUsage =
    "usage: ttxgen [--bare] [--errors RATE] [--unit-errors N[:SHARE]] [--damage LIST]\n"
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

struct Arguments {
  std::string description;
  std::string output;
  ttxgen::GenerateOptions options;
  bool quiet = false;
};

[[noreturn]] void Usage(const std::string& message) {
  std::cerr << "ttxgen: " << message << "\n\n" << kUsage;
  std::exit(1);
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

Arguments Parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--bare") {
      args.options.bare = true;
    } else if (arg == "-q" || arg == "--quiet") {
      args.quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      args.output = value();
    } else if (arg == "--errors") {
      const std::string_view text = value();
      const auto rate = Number(text);
      if (!rate || *rate < 0 || *rate > 1) Usage("bad error rate '" + std::string(text) + "' (0..1)");
      args.options.error_rate = *rate;
    } else if (arg == "--unit-errors") {
      const std::string_view text = value();
      const size_t colon = text.find(':');
      const auto bits = Number(text.substr(0, colon));
      const auto share = colon == std::string_view::npos ? std::optional<double>(1.0) : Number(text.substr(colon + 1));
      if (!bits || *bits < 1 || *bits > 336 || *bits != std::floor(*bits) || !share || *share < 0 || *share > 1) {
        Usage("bad unit errors '" + std::string(text) + "' (N from 1 to 336, then :SHARE from 0 to 1)");
      }
      args.options.unit_errors = {static_cast<int>(*bits), *share};
    } else if (arg == "--damage") {
      const std::string_view text = value();
      const auto damage = ttxgen::ParseTransportDamage(text);
      if (!damage) Usage("bad damage '" + std::string(text) + "' (discontinuities, adaptation, truncated)");
      args.options.damage = *damage;
    } else if (arg == "--damage-for") {
      const std::string_view text = value();
      const auto seconds = Number(text);
      if (!seconds || *seconds < 0 || *seconds > 86400) Usage("bad duration '" + std::string(text) + "'");
      args.options.damage_frames = std::llround(*seconds * static_cast<double>(ttxgen::kFramesPerSecond));
    } else if (arg == "--seed") {
      const std::string_view text = value();
      uint64_t seed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        Usage("bad seed '" + std::string(text) + "'");
      }
      args.options.seed = seed;
    } else if (arg == "--duration") {
      const std::string_view text = value();
      const auto seconds = Number(text);
      if (!seconds || *seconds <= 0 || *seconds > 86400) Usage("bad duration '" + std::string(text) + "'");
      args.options.frames =
          std::max<int64_t>(1, std::llround(*seconds * static_cast<double>(ttxgen::kFramesPerSecond)));
    } else if (!arg.empty() && arg[0] == '-') {
      Usage("unknown option '" + std::string(arg) + "'");
    } else if (args.description.empty()) {
      args.description = arg;
    } else {
      Usage("more than one description");
    }
  }
  if (args.description.empty()) Usage("no description given");
  if (args.output.empty()) Usage("no output given (-o OUT.ts)");
  return args;
}

std::string Seconds(int64_t frames) {
  const int64_t tenths = frames * 10 / ttxgen::kFramesPerSecond;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = Parse(argc, argv);
  ttxgen::Description description;
  try {
    description = ttxgen::LoadDescription(args.description);
  } catch (const ttxgen::ParseError& e) {
    std::cerr << args.description << ":" << e.Line() << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ttxgen: " << e.what() << "\n";
    return 1;
  }

  ttxgen::Stream stream;
  try {
    stream = ttxgen::GenerateStream(description, args.options);
  } catch (const std::exception& e) {
    std::cerr << "ttxgen: " << args.description << ": " << e.what() << "\n";
    return 1;
  }

  std::ofstream out(args.output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(stream.bytes.data()), static_cast<std::streamsize>(stream.bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "ttxgen: cannot write " << args.output << "\n";
    return 1;
  }

  if (!args.quiet) {
    std::cout << args.output << ": " << stream.bytes.size() << " bytes, " << Seconds(stream.frames)
              << (args.options.bare ? ", bare" : "") << "\n";
    for (const ttxgen::ServiceReport& s : stream.services) {
      std::cout << "  " << s.name << ": " << s.pages << " pages, " << s.subpages << " subpages, "
                << s.units_per_frame << " units per frame; every page by "
                << (s.all_pages_frame < 0 ? std::string("-") : Seconds(s.all_pages_frame + 1))
                << ", every subpage by "
                << (s.all_subpages_frame < 0 ? std::string("-") : Seconds(s.all_subpages_frame + 1)) << "\n";
    }
    if (stream.flipped_bits > 0) {
      std::cout << "  bit errors: " << stream.flipped_bits << " of " << stream.data_unit_bits << " bits\n";
    }
    const ttxgen::DamageReport& d = stream.damage;
    if (args.options.damage.Any()) {
      std::cout << "  damage: " << d.lost_packets << " packets lost, " << d.repeated_packets << " repeated, "
                << d.adaptation_fields << " adaptation fields, " << d.truncated_pes << " PES cut short\n";
    }
  }
  return 0;
}
