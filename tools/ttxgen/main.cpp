// ttxgen: writes the transport stream a page description (.ttx) describes.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ttxgen/description.h"
#include "ttxgen/generator.h"
#include "ttxgen/options.h"

namespace {

std::string Seconds(int64_t frames) {
  const int64_t tenths = frames * 10 / ttxgen::kFramesPerSecond;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace

int main(int argc, char** argv) {
  const ttxgen::ParsedOptions parsed = ttxgen::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "ttxgen: " << parsed.error << "\n\n" << ttxgen::Usage();
    return 1;
  }
  const ttxgen::Options& args = *parsed.options;
  if (args.help) {
    std::cout << ttxgen::Usage();
    return 0;
  }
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
    stream = ttxgen::GenerateStream(description, args.generate);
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
              << (args.generate.bare ? ", bare" : "") << "\n";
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
    if (args.generate.damage.Any()) {
      std::cout << "  damage: " << d.lost_packets << " packets lost, " << d.repeated_packets << " repeated, "
                << d.adaptation_fields << " adaptation fields, " << d.truncated_pes << " PES cut short\n";
    }
  }
  return 0;
}
