// ttxdump on a capture under a command line the input picks: every output
// format (text, ANSI text, JSON, HTML, PNG pictures, SRT and WebVTT, plain
// cues), on arbitrary bytes or on a stream built from them with correct
// tables and several teletext PIDs (built_stream.h). The words added to the
// command line go through ttxdump's parser and ttxgen's too.
// Input: byte 0 picks the command line (bit 7: build the stream; 126 and 127
// draw pictures, which no seed does, for time), byte 1 how
// many words to add (0 to 3), the next three the words; the rest is the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "built_stream.h"
#include "ttxdump/dump.h"
#include "ttxdump/options.h"
#include "ttxgen/options.h"

namespace {

constexpr std::size_t kControlBytes = 5;
constexpr std::size_t kBuiltLimit = 192 << 10;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Each with a page but two: a dump of every page exports each.
const std::vector<std::vector<std::string>>& CommandLines() {
  static const std::vector<std::vector<std::string>> lines = {
      {"--page", "100"},
      {"--srt", "888"},
      {"--srt", "889", "--language", "FRA"},
      {"--page", "152", "--ansi", "--language", "ARA"},
      {"--pid", "0x101", "--page", "101"},
      {"--t42", "--page", "100", "--language", "RUS"},
      {"--format", "json", "--page", "502"},
      {"--vtt"},
      {"--vtt", "--plain", "--ansi"},
      {"--srt", "--pid", "0x102"},
      {"--format", "json"},
      {"--ansi"},
  };
  return lines;
}

// A picture takes a tenth of a second (PNG's deflate, mostly): two values of
// the first byte's 128 pick these.
const std::vector<std::vector<std::string>>& PictureLines() {
  static const std::vector<std::vector<std::string>> lines = {
      {"--format", "html", "--page", "100"},
      {"--format", "png", "--page", "100", "-o", "out"},
  };
  return lines;
}

// Options and values of both programs, right and wrong.
constexpr std::array<std::string_view, 64> kWords = {
    "--page", "100", "101", "152", "502", "888", "899", "99", "900", "1000",
    "--srt", "--vtt", "--plain", "--ansi", "--format", "text", "json", "html", "png", "pdf",
    "--language", "FRA", "ara", "DEU", "RUS", "xx", "--pid", "0x101", "0x102", "257",
    "8192", "0x", "-o", "out", "--t42", "-", "in.ts", "--help", "", "--pages",
    "--bare", "--errors", "0.5", "2", "nan", "--unit-errors", "3:0.5", "337", "1:", "--damage",
    "adaptation,truncated", "lost", "--damage-for", "1e9", "--seed", "-1", "--duration", "0", "-q", "-h",
    "demo.ttx", "--output", "8.", "888/",
};

// In a single-byte code page every exported line is 40 bytes and CR LF,
// whatever the page's characters: after each "PAGE" line, lines of them.
bool WholeAnsiLines(const std::string& dump, std::size_t lines) {
  std::size_t at = 0;
  while (at < dump.size()) {
    if (dump.compare(at, 5, "PAGE ") != 0) return false;
    const std::size_t end = dump.find("\r\n", at);
    if (end == std::string::npos) return false;
    at = end + 2;
    for (std::size_t line = 0; line < lines; ++line, at += 42) {
      if (at + 42 > dump.size() || dump.compare(at + 40, 2, "\r\n") != 0) return false;
    }
  }
  return true;
}

// Both parsers on the words: a fault is always named, and what they accept
// is whole.
void CheckParsers(const std::vector<std::string>& words) {
  const ttxdump::ParsedOptions dump = ttxdump::ParseOptions(words);
  Check(dump.options ? dump.error.empty() : !dump.error.empty());
  if (dump.options && !dump.options->help) {
    Check(!dump.options->inputs.empty());
    Check(!dump.options->page || (*dump.options->page >= 100 && *dump.options->page <= 899));
    Check(!(dump.options->page && dump.options->subtitles));
  }
  const ttxgen::ParsedOptions gen = ttxgen::ParseOptions(words);
  Check(gen.options ? gen.error.empty() : !gen.error.empty());
  if (gen.options && !gen.options->help) Check(!gen.options->description.empty() && !gen.options->output.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kControlBytes) return 0;
  const std::size_t line = data[0] & 0x7F;
  const std::vector<std::string>& base =
      line >= 126 ? PictureLines()[line - 126] : CommandLines()[line % CommandLines().size()];
  std::vector<std::string> words = base;
  for (std::size_t i = 0; i < data[1] % 4u; ++i) words.emplace_back(kWords[data[2 + i] % kWords.size()]);
  CheckParsers(words);
  CheckParsers(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(base.size()), words.end()));

  // The words added when both parsers take them as one input, else the base.
  ttxdump::ParsedOptions parsed = ttxdump::ParseOptions(words);
  if (!parsed.options || parsed.options->help || parsed.options->inputs.size() != 1) {
    parsed = ttxdump::ParseOptions(base);
  }
  Check(parsed.options.has_value());
  const ttxdump::Options& options = *parsed.options;

  std::vector<std::uint8_t> file(data + kControlBytes, data + size);
  if (data[0] & 0x80) {
    fuzz::FuzzBytes in(file.data(), file.size());
    file = fuzz::BuildStream(in, kBuiltLimit);
  }
  const bool folder = !options.output.empty();
  const ttxdump::DumpResult result = ttxdump::Dump(options, std::move(file), "fuzz.ts", folder);
  // Every failure says why; a page's dump in the text format starts with that page.
  Check(result.exit_code == 0 || !result.errors.empty());
  if (result.exit_code != 0) return 0;
  if (options.page && options.format == ttxdump::Format::kText) {
    Check(result.output.starts_with("PAGE " + std::to_string(*options.page) + "/"));
  }
  if (options.format == ttxdump::Format::kText && options.ansi && !options.subtitles) {
    Check(WholeAnsiLines(result.output, options.language == "ARA" ? 25 : 24));
  }
  if (options.format == ttxdump::Format::kPng) {
    for (const auto& [name, bytes] : result.files) Check(bytes.starts_with("\x89PNG"));
  }
  return 0;
}
