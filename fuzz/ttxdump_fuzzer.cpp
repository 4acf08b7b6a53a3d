// Arbitrary bytes as ttxdump's input file, under one of a few command lines.
// Input: byte 0 picks the command line; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ttxdump/dump.h"
#include "ttxdump/options.h"

namespace {

// Through the parser, as the program gets them.
ttxdump::Options Parsed(const std::vector<std::string>& line) {
  const ttxdump::ParsedOptions result = ttxdump::ParseOptions(line);
  if (!result.options) std::abort();
  return *result.options;
}

// Each with a page: a dump of every page scans all 40,000 slots of the store,
// a quarter of a second here, and runs the same export as --page.
const std::vector<ttxdump::Options>& CommandLines() {
  static const std::vector<ttxdump::Options> lines = {
      Parsed({"--page", "100"}),
      Parsed({"--srt", "888"}),
      Parsed({"--srt", "889", "--language", "FRA"}),
      Parsed({"--page", "152", "--ansi", "--language", "ARA"}),
      Parsed({"--pid", "0x101", "--page", "101"}),
      Parsed({"--t42", "--page", "100", "--language", "RUS"}),
      Parsed({"--format", "json", "--page", "502"}),
      Parsed({"--vtt"}),
  };
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& lines = CommandLines();
  const ttxdump::Options& options = lines[data[0] % lines.size()];
  const ttxdump::DumpResult result =
      ttxdump::Dump(options, std::vector<uint8_t>(data + 1, data + size), "fuzz.ts");
  // Every failure says why; a page's dump in the text format starts with that page.
  if (result.exit_code != 0 && result.errors.empty()) std::abort();
  if (result.exit_code == 0 && options.page && options.format == ttxdump::Format::kText &&
      !result.output.starts_with("PAGE " + std::to_string(*options.page) + "/")) {
    std::abort();
  }
  return 0;
}
