#include "ttxdump/dump.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/ts_reader.h"
#include "render/enhancements.h"
#include "render/page_text.h"
#include "ttxdump/srt.h"

namespace ttxdump {
namespace {

constexpr std::size_t kRowBytes = 25 * 40;  // what a slot holds of rows 0..24
constexpr std::size_t kClockColumn = 32;

std::string PidText(std::uint16_t pid) {
  char text[32];
  std::snprintf(text, sizeof text, "%u (0x%04X)", static_cast<unsigned>(pid), static_cast<unsigned>(pid));
  return text;
}

DumpResult Failure(std::string message) { return {1, {}, "ttxdump: " + std::move(message) + "\n"}; }

}  // namespace

std::vector<PageSlot> StoredSlots(const teletext::Acquisition& acquisition, int page) {
  std::vector<PageSlot> slots;
  std::array<std::uint8_t, teletext::kSlotSize> copy{};
  const int first = page != 0 ? page : teletext::kFirstPage;
  const int last = page != 0 ? page : teletext::kLastStoredPage;
  for (int p = first; p <= last; ++p) {
    for (int s = 0; s < teletext::kSubpageSlots; ++s) {
      acquisition.CopyPageSlot(p, s, copy);
      // A received row is never all zeros: every byte has odd parity.
      if (std::any_of(copy.begin(), copy.begin() + kRowBytes, [](std::uint8_t b) { return b != 0; })) {
        slots.push_back({p, s});
      }
    }
  }
  return slots;
}

std::vector<std::uint8_t> ExportPage(const teletext::Acquisition& acquisition, PageSlot slot,
                                     const render::CharTables& tables, std::string_view language,
                                     Encoding encoding) {
  std::array<std::uint8_t, teletext::kSlotSize> display{};
  std::array<std::uint8_t, teletext::kSlotSize> g2_marks{};
  std::array<std::uint8_t, teletext::kEnhancementSlotSize> triplets{};
  acquisition.CopyPageSlot(slot.page, slot.slot, display);
  acquisition.CopyEnhancementSlot(slot.page, slot.slot, triplets);
  const auto clock = acquisition.HeaderClock();
  std::copy(clock.begin(), clock.end(), display.begin() + kClockColumn);
  // The viewer carries its active position from page to page; a dump must
  // not depend on which page came before, so each starts at row 0, column 0.
  render::ActivePosition position;
  render::ApplyEnhancements(triplets, position, display, g2_marks);
  const ExportPlatform platform(encoding);
  return render::ExportText(render::BuildExportRows(display, g2_marks, tables), language, platform);
}

DumpResult Dump(const Options& options, std::vector<std::uint8_t> input, std::string_view input_name,
                const ProgressFunction& progress) {
  const std::string name(input_name);
  const auto format = options.t42 ? std::optional(host::InputFormat::kT42) : std::nullopt;
  const host::TransportStream stream = host::TransportStream::Read(std::move(input), options.pid, format);
  switch (stream.error()) {
    case host::ReadError::kNone:
      break;
    case host::ReadError::kNotTransportStream:
      return Failure(name + ": neither an MPEG transport stream nor a T42 file");
    default:
      return Failure(name + ": " + std::string(host::Describe(stream.error())));
  }

  DumpResult result;
  const auto& services = stream.services();
  const std::uint16_t pid = services.front().teletext_pid;
  if (services.size() > 1) {
    result.errors += "ttxdump: " + std::to_string(services.size()) +
                     " teletext PIDs in the stream; decoding " + PidText(pid) +
                     " (--pid chooses another)\n";
  }
  const auto payloads = stream.Payloads(pid);
  if (payloads.empty()) return Failure(name + ": no packets on PID " + PidText(pid));

  StreamDecoder decoder(options.srt_page);
  decoder.Feed(payloads, progress);
  if (decoder.headers() == 0) {
    return Failure(name + ": no teletext page headers on PID " + PidText(pid));
  }

  std::string language = options.language;
  if (language.empty()) language = decoder.HeaderLanguage();
  if (language.empty()) language = "ENG";
  render::CharTables tables;
  render::BuildCharTables(tables, language);
  const Encoding encoding = options.ansi ? Encoding::kAnsi : Encoding::kUtf8;

  if (options.srt_page) {
    if (!decoder.subtitle_page_seen()) {
      result.exit_code = 1;
      result.errors += "ttxdump: page " + std::to_string(*options.srt_page) + " is not in the stream\n";
      return result;
    }
    const auto cues = BuildCues(decoder.transmissions(), decoder.last_time_90k(), tables);
    // Counted from the PID's first packet, as subtitle files of a recording are.
    result.output = FormatSrt(cues, decoder.first_time_90k(), encoding);
    if (cues.empty()) {
      result.errors += "ttxdump: page " + std::to_string(*options.srt_page) +
                       " shows no text in rows 20 to 23 anywhere in the stream\n";
    }
    return result;
  }

  const auto slots = StoredSlots(decoder.acquisition(), options.page.value_or(0));
  if (slots.empty()) {
    result.exit_code = 1;
    result.errors += options.page ? "ttxdump: page " + std::to_string(*options.page) + " is not in the stream\n"
                                  : "ttxdump: no pages stored\n";
    return result;
  }
  for (const PageSlot& slot : slots) {
    result.output += "PAGE " + std::to_string(slot.page) + "/" + std::to_string(slot.slot + 1) + "\r\n";
    const auto text = ExportPage(decoder.acquisition(), slot, tables, language, encoding);
    result.output.append(text.begin(), text.end());
  }
  return result;
}

}  // namespace ttxdump
