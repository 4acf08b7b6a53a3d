#pragma once
// Command line of ttxgen, apart from the program so the tests and the fuzzer
// can drive it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ttxgen/generator.h"

namespace ttxgen {

struct Options {
  std::string description;
  std::string output;
  GenerateOptions generate;
  bool quiet = false;
  bool help = false;  // -h came before any fault: nothing else is filled in
};

struct ParsedOptions {
  std::optional<Options> options;  // empty on error
  std::string error;
};

// args: the arguments after the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

std::string_view Usage();

}  // namespace ttxgen
