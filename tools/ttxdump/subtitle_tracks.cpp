#include "ttxdump/subtitle_tracks.h"

#include <algorithm>

namespace ttxdump {
namespace {

bool IsSubtitleType(std::uint8_t type) { return type == kSubtitleType || type == kHardOfHearingType; }

// Several programs may name the same PID: its entries are all of theirs.
std::vector<stream::TeletextEntry> EntriesOf(std::span<const stream::Service> services, std::uint16_t pid) {
  std::vector<stream::TeletextEntry> entries;
  for (const stream::Service& service : services) {
    if (service.teletext_pid == pid) entries.insert(entries.end(), service.entries.begin(), service.entries.end());
  }
  return entries;
}

SubtitlePid Describe(std::span<const stream::Service> services, std::uint16_t pid) {
  SubtitlePid described{pid, {}, {}};
  bool agree = true;
  for (const stream::TeletextEntry& entry : EntriesOf(services, pid)) {
    const std::string language = FileLanguage(entry.language);
    if (language.empty() || (!described.language.empty() && language != described.language)) agree = false;
    if (described.language.empty()) described.language = language;
  }
  if (!agree) described.language.clear();
  return described;
}

SubtitleTrack TrackOf(const stream::TeletextEntry& entry) {
  return {DescriptorPage(entry.page), FileLanguage(entry.language), entry.type == kHardOfHearingType, true};
}

}  // namespace

int DescriptorPage(std::uint16_t page) {
  const int tens = (page >> 4) & 0xF;
  const int units = page & 0xF;
  if (tens > 9 || units > 9) return 0;
  return (page >> 8) * 100 + tens * 10 + units;
}

std::string FileLanguage(std::string_view iso_639) {
  if (iso_639.size() != 3) return {};
  std::string code;
  for (const char c : iso_639) {
    if (c >= 'A' && c <= 'Z') {
      code.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (c >= 'a' && c <= 'z') {
      code.push_back(c);
    } else {
      return {};
    }
  }
  return code;
}

std::string SubtitleFileLabel(int page, std::string_view language, bool hard_of_hearing) {
  std::string label = std::to_string(page);
  if (!language.empty()) label.append(".").append(language);
  if (hard_of_hearing) label.append(".sdh");
  return label;
}

std::vector<SubtitlePid> ChooseSubtitlePids(const Options& options, std::span<const stream::Service> services) {
  std::vector<std::uint16_t> pids;
  for (const stream::Service& service : services) {
    if (std::find(pids.begin(), pids.end(), service.teletext_pid) == pids.end()) pids.push_back(service.teletext_pid);
  }
  std::vector<SubtitlePid> chosen;
  if (pids.empty()) return chosen;

  if (options.subtitle_page) {
    const int page = *options.subtitle_page;
    for (const std::uint16_t pid : pids) {
      for (const stream::TeletextEntry& entry : EntriesOf(services, pid)) {
        if (DescriptorPage(entry.page) != page) continue;
        SubtitlePid described = Describe(services, pid);
        described.tracks.push_back(TrackOf(entry));
        chosen.push_back(std::move(described));
        return chosen;
      }
    }
    SubtitlePid first = Describe(services, pids.front());
    first.tracks.push_back({page, {}, false, false});
    chosen.push_back(std::move(first));
    return chosen;
  }

  for (const std::uint16_t pid : pids) {
    SubtitlePid described = Describe(services, pid);
    for (const stream::TeletextEntry& entry : EntriesOf(services, pid)) {
      const int page = DescriptorPage(entry.page);
      if (!IsSubtitleType(entry.type) || page == 0) continue;
      const bool listed = std::any_of(described.tracks.begin(), described.tracks.end(),
                                      [&](const SubtitleTrack& t) { return t.page == page; });
      if (!listed) described.tracks.push_back(TrackOf(entry));
    }
    chosen.push_back(std::move(described));
  }
  const bool any_named = std::any_of(chosen.begin(), chosen.end(), [](const SubtitlePid& p) { return !p.tracks.empty(); });
  if (any_named) {
    std::erase_if(chosen, [](const SubtitlePid& p) { return p.tracks.empty(); });
  }
  return chosen;
}

}  // namespace ttxdump
