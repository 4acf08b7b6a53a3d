#include "ttxdump/srt.h"

#include <array>
#include <cstdio>

#include "render/enhancements.h"
#include "render/page_text.h"

namespace ttxdump {

std::wstring SubtitleText(const Transmission& transmission, const render::CharTables& tables) {
  std::array<std::uint8_t, teletext::kSlotSize> page{};
  std::array<std::uint8_t, teletext::kSlotSize> g2_marks{};
  std::copy(transmission.rows.begin(), transmission.rows.end(),
            page.begin() + kFirstSubtitleRow * 40);
  render::ActivePosition position;
  render::ApplyEnhancements(transmission.triplets, position, page, g2_marks);
  const auto rows = render::BuildExportRows(page, g2_marks, tables);

  std::wstring text;
  for (std::size_t r = 0; r < kSubtitleRows; ++r) {
    const std::wstring& row = rows[kFirstSubtitleRow + r];
    const std::size_t first = row.find_first_not_of(L' ');
    if (first == std::wstring::npos) continue;
    const std::size_t last = row.find_last_not_of(L' ');
    if (!text.empty()) text += L'\n';
    // Where the row is laid out matters on screen only: the blanks that
    // attributes leave between two boxes of text are one space here.
    for (std::size_t i = first; i <= last; ++i) {
      if (row[i] != L' ' || row[i - 1] != L' ') text += row[i];
    }
  }
  return text;
}

std::vector<Cue> BuildCues(std::span<const Transmission> transmissions, std::int64_t end_90k,
                           const render::CharTables& tables) {
  std::vector<Cue> cues;
  bool open = false;
  for (const Transmission& transmission : transmissions) {
    std::wstring text = SubtitleText(transmission, tables);
    if (open && text == cues.back().text) continue;
    if (open) {
      cues.back().end_90k = transmission.time_90k;
      open = false;
    }
    if (text.empty()) continue;
    cues.push_back({transmission.time_90k, transmission.time_90k, std::move(text)});
    open = true;
  }
  if (open) cues.back().end_90k = std::max(end_90k, cues.back().start_90k);
  return cues;
}

std::string SrtTime(std::int64_t ticks_90k) {
  const std::int64_t ms = ticks_90k < 0 ? 0 : ticks_90k / 90;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld",
                static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

std::string FormatSrt(std::span<const Cue> cues, std::int64_t origin_90k, Encoding encoding) {
  std::string out;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    out += std::to_string(i + 1) + "\n";
    out += SrtTime(cues[i].start_90k - origin_90k) + " --> " + SrtTime(cues[i].end_90k - origin_90k) +
           "\n";
    out += Encode(cues[i].text, encoding) + "\n\n";
  }
  return out;
}

}  // namespace ttxdump
