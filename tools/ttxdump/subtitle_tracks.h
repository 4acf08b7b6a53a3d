#pragma once
// Which pages --srt and --vtt follow on which teletext PIDs, and how their
// files are named: from the PMT's teletext descriptors (EN 300 468 6.2.43),
// or, where they name no subtitle page, the pages whose headers carry C6.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stream/psi.h"
#include "ttxdump/options.h"

namespace ttxdump {

inline constexpr std::uint8_t kSubtitleType = 2;
inline constexpr std::uint8_t kHardOfHearingType = 5;

// A subtitle page the descriptor names.
struct SubtitleTrack {
  int page = 0;              // 100..899
  std::string language;      // ISO 639 code in small letters; empty when it gives none
  bool hard_of_hearing = false;  // teletext_type 5
  bool named = true;             // by the descriptor, not only by --srt N
};

struct SubtitlePid {
  std::uint16_t pid = 0;
  std::vector<SubtitleTrack> tracks;  // empty: the pages flagged C6
  // The language of every entry the PID's descriptor has, when they agree:
  // that of pages found by their C6 flag.
  std::string language;
};

// What to follow, by the options: --srt N, page N on the PID whose
// descriptor names it (else the first); --srt alone, the subtitle pages of
// every PID that names any, or, when none does, the C6 pages of every PID.
std::vector<SubtitlePid> ChooseSubtitlePids(const Options& options, std::span<const stream::Service> services);

// A descriptor's ISO 639 code as it may go into a file name: three letters,
// made small; empty for anything else.
std::string FileLanguage(std::string_view iso_639);

// The part of a subtitle file's name between the input's name and the
// extension: "888.dan", "888.dan.sdh". language: empty for none.
std::string SubtitleFileLabel(int page, std::string_view language, bool hard_of_hearing);

// A descriptor's page (magazine and page in hex digits) as the store numbers
// it; 0 for one with hex digits, which the store does not keep.
int DescriptorPage(std::uint16_t page);

}  // namespace ttxdump
