// Reception under bit errors: the share of the cells of every page that the
// store holds right after a generated stream of 100 pages sent six times,
// clean and damaged, and the pages it holds that were never sent. The streams
// come from ttxgen's generator, the decoding is the filter callback's.
//
//   reception_bench [SEED]

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stream_feed.h"
#include "teletext/acquisition.h"
#include "ttxgen/description.h"
#include "ttxgen/generator.h"
#include "ttxgen/random.h"

namespace {

constexpr uint16_t kPid = 0x101;
constexpr int kPages = 100;
constexpr int kCycles = 6;
constexpr int kCellsPerPage = 24 * 40 + 24;  // rows 1..24 and the header text before the clock

// 100 pages over the eight magazines, every row 1..24 full of text.
std::string Description(uint64_t seed) {
  ttxgen::Random random(seed);
  constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-";
  std::string text = "service \"Reception\"\n  pid 0x101\n  units-per-frame 23\n";
  for (int index = 0; index < kPages; ++index) {
    const int magazine = 1 + index % 8;
    char number[8];
    std::snprintf(number, sizeof(number), "%d%02d", magazine, index / 8);
    text += std::string("page ") + number + "\n";
    for (int row = 1; row <= 24; ++row) {
      std::string line(40, ' ');
      for (char& c : line) c = kCharacters[random.Below(kCharacters.size())];
      text += "  row " + std::to_string(row) + " \"" + line + "\"\n";
    }
  }
  return text;
}

using Slots = std::map<std::pair<int, int>, std::array<uint8_t, teletext::kSlotSize>>;

// Every slot the stream leaves in the store.
Slots Receive(const std::vector<uint8_t>& stream) {
  auto acquisition = std::make_unique<teletext::Acquisition>();
  acquisition->SetActiveTeletextPid(kPid);
  acquisition->EnableStoring();
  test_support::FeedTransportStream(*acquisition, stream, kPid);
  Slots slots;
  std::array<uint8_t, teletext::kSlotSize> copy;
  for (int page = teletext::kFirstPage; page <= teletext::kLastStoredPage; ++page) {
    for (int slot = 0; slot < teletext::kSubpageSlots; ++slot) {
      acquisition->CopyPageSlot(page, slot, copy);
      if (std::any_of(copy.begin(), copy.end(), [](uint8_t b) { return b != 0; })) slots[{page, slot}] = copy;
    }
  }
  return slots;
}

struct Figures {
  double cells_right = 0;  // share of the sent pages' cells
  int pages_missing = 0;
  int pages_never_sent = 0;
};

Figures Compare(const Slots& sent, const Slots& received) {
  Figures figures;
  long right = 0;
  for (const auto& [where, clean] : sent) {
    const auto found = received.find(where);
    if (found == received.end()) {
      ++figures.pages_missing;
      continue;
    }
    const auto& got = found->second;
    for (size_t i = 8; i < 32; ++i) right += (got[i] & 0x7F) == (clean[i] & 0x7F);
    for (size_t i = 40; i < 1000; ++i) right += (got[i] & 0x7F) == (clean[i] & 0x7F);
  }
  for (const auto& [where, slot] : received) figures.pages_never_sent += sent.count(where) == 0;
  figures.cells_right = static_cast<double>(right) / (static_cast<double>(sent.size()) * kCellsPerPage);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  const ttxgen::Description description = ttxgen::ParseDescription(Description(seed));

  // Long enough for six whole cycles of the carousel.
  ttxgen::GenerateOptions probe;
  probe.frames = 25 * 600;
  probe.bare = true;
  const int64_t cycle = ttxgen::GenerateStream(description, probe).services.at(0).all_pages_frame + 1;

  struct Case {
    const char* name;
    double error_rate;
    ttxgen::UnitErrors unit_errors;
  };
  const Case kCases[] = {
      {"clean", 0, {}},
      {"one bit error in 30 % of the data units", 0, {1, 0.3}},
      {"three bit errors in every data unit", 0, {3, 1.0}},
      // These hit the units' id and length bytes too, which loses whole
      // units and with a header the rows after it land on the page before.
      {"bit error rate 1e-3, all 46 bytes", 1e-3, {}},
      {"bit error rate 1e-2, all 46 bytes", 1e-2, {}},
  };
  ttxgen::GenerateOptions options;
  options.bare = true;
  options.frames = cycle * kCycles;
  options.seed = seed;
  const Slots sent = Receive(ttxgen::GenerateStream(description, options).bytes);
  std::printf("%d pages sent %d times (%lld frames a cycle), %zu slots received from the clean stream\n",
              kPages, kCycles, static_cast<long long>(cycle), sent.size());
  std::printf("%-42s %12s %9s %16s\n", "stream", "cells right", "missing", "never sent");
  for (const Case& c : kCases) {
    options.error_rate = c.error_rate;
    options.unit_errors = c.unit_errors;
    const Figures figures = Compare(sent, Receive(ttxgen::GenerateStream(description, options).bytes));
    std::printf("%-42s %11.3f%% %9d %16d\n", c.name, 100 * figures.cells_right, figures.pages_missing,
                figures.pages_never_sent);
  }
  return 0;
}
