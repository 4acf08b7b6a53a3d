#include "ttxdump/dump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "render/page_text.h"
#include "ttxdump/json.h"
#include "ttxdump/pictures.h"
#include "ttxdump/side_by_side.h"
#include "ttxdump/srt.h"
#include "ttxdump/subtitle_tracks.h"

namespace ttxdump {
namespace {


std::string PidText(std::uint16_t pid) {
  char text[32];
  std::snprintf(text, sizeof text, "%u (0x%04X)", static_cast<unsigned>(pid), static_cast<unsigned>(pid));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// The subtitles of one input: cues are made as their transmissions end and
// written at once, to the one output or a file per page; only several pages
// to one output wait for the end, to come out page after page. The pages are
// followed on every PID chosen, each PID through its own decoder.
class SubtitleDump {
 public:
  SubtitleDump(const Options& options, Outputs& outputs, std::vector<SubtitlePid> pids,
               const render::CharTables& tables)
      : m_options(options), m_outputs(outputs), m_pids(std::move(pids)), m_tables(tables),
        m_format(options.vtt ? SubtitleFormat::kVtt : SubtitleFormat::kSrt),
        m_encoding(options.ansi ? Encoding::kAnsi : Encoding::kUtf8) {
    const bool flagged = std::any_of(m_pids.begin(), m_pids.end(), [](const SubtitlePid& p) { return p.tracks.empty(); });
    const std::size_t tracks = m_pids.empty() ? 0 : m_pids.front().tracks.size();
    m_one_output = !outputs.Folder() && !flagged && m_pids.size() == 1 && tracks == 1;
  }

  const std::vector<SubtitlePid>& pids() const { return m_pids; }
  static std::vector<int> ListedPages(const SubtitlePid& pid) {
    std::vector<int> pages;
    for (const SubtitleTrack& track : pid.tracks) pages.push_back(track.page);
    return pages;
  }

  void Add(const SubtitlePid& pid, const StreamDecoder& decoder, const Transmission& transmission) {
    const auto key = std::make_pair(pid.pid, transmission.page);
    const std::string code = FileLanguage(transmission);
    auto found = m_pages.find(key);
    if (found == m_pages.end()) {
      Page page;
      page.decoder = &decoder;
      page.builder = CueBuilder(m_options.plain);
      std::string language = pid.language;
      bool hard_of_hearing = false;
      for (const SubtitleTrack& track : pid.tracks) {
        if (track.page != transmission.page) continue;
        language = track.language;
        hard_of_hearing = track.hard_of_hearing;
      }
      if (language.empty()) language = Lower(code);
      page.label = SubtitleFileLabel(transmission.page, language, hard_of_hearing);
      // The same page in the same language on two PIDs: the later one's
      // files name its PID too.
      if (std::any_of(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.second.label == page.label; })) {
        page.label += '.';  // not "." + ...: GCC 12 sees a false overlap in that (-Wrestrict)
        page.label += std::to_string(pid.pid);
      }
      found = m_pages.emplace(key, std::move(page)).first;
    }
    Page& page = found->second;
    if (auto cue = page.builder.Add(transmission, m_tables)) Write(page, *cue);
  }

  // Ends the open cues; returns the exit code.
  int Finish(std::string& errors) {
    for (auto& [key, page] : m_pages) {
      if (auto cue = page.builder.Finish(page.decoder->last_time_90k())) Write(page, *cue);
    }
    if (!m_one_output && !m_outputs.Folder()) {
      for (auto& [key, page] : m_pages) {
        if (page.cues == 0) continue;
        std::string title = page.label;
        std::replace(title.begin(), title.end(), '.', ' ');
        Append("", "PAGE " + title + "\n" + page.buffered + "\n");
      }
    }
    if (!m_error.empty()) {
      errors += "ttxdump: " + m_error + "\n";
      return 1;
    }
    const auto seen = [&](int number) {
      return std::any_of(m_decoders.begin(), m_decoders.end(), [&](const StreamDecoder* d) { return d->seen(number); });
    };
    if (m_options.subtitle_page && !seen(*m_options.subtitle_page)) {
      errors += "ttxdump: page " + std::to_string(*m_options.subtitle_page) + " is not in the stream\n";
      return 1;
    }
    std::size_t cues = 0;
    for (const auto& [key, page] : m_pages) cues += page.cues;
    if (cues > 0) return 0;
    if (m_options.subtitle_page) {
      errors += "ttxdump: page " + std::to_string(*m_options.subtitle_page) +
                " shows no text in rows 20 to 23 anywhere in the stream\n";
      return 0;
    }
    // Without a page, finding no subtitles at all is a failure.
    const bool flagged = std::any_of(m_pids.begin(), m_pids.end(), [](const SubtitlePid& p) { return p.tracks.empty(); });
    std::string on = m_pids.size() > 1 ? " on any of the " + std::to_string(m_pids.size()) + " teletext PIDs" : "";
    if (m_pages.empty()) {
      errors += flagged ? "ttxdump: no subtitles: no page header carries the subtitle flag (C6)" + on + "\n"
                        : "ttxdump: no subtitles: the subtitle pages the stream names are not in it\n";
    } else {
      errors += "ttxdump: no subtitles: the subtitle pages show no text in rows 20 to 23 anywhere in the stream\n";
    }
    return 1;
  }

  void AddDecoder(const StreamDecoder& decoder) { m_decoders.push_back(&decoder); }

 private:
  struct Page {
    CueBuilder builder;
    const StreamDecoder* decoder = nullptr;
    std::size_t cues = 0;
    std::string label;  // "888.dan.sdh"
    std::string buffered;
  };

  // For a file's name only: the text goes through m_tables. The header's
  // national option in the western European region (7, which names none,
  // is English there).
  std::string FileLanguage(const Transmission& transmission) const {
    if (!m_options.language.empty()) return m_options.language;
    return render::PageCharTables(transmission.national_option & 7).TablesLanguage;
  }

  void Write(Page& page, const Cue& cue) {
    std::string text = page.cues == 0 ? std::string(SubtitleFileHeader(m_format)) : std::string();
    // Counted from the first packet, as subtitle files of a recording are:
    // of all the PIDs, those that began before the first cue ended.
    if (!m_origin) {
      for (const StreamDecoder* decoder : m_decoders) {
        if (decoder->payloads() == 0) continue;
        m_origin = std::min(m_origin.value_or(decoder->first_time_90k()), decoder->first_time_90k());
      }
    }
    text += FormatCue(cue, ++page.cues, m_origin.value_or(page.decoder->first_time_90k()), m_format, m_encoding, m_options.plain);
    if (m_one_output) {
      Append("", text);
    } else if (m_outputs.Folder()) {
      Append(page.label + (m_options.vtt ? ".vtt" : ".srt"), text);
    } else {
      page.buffered += text;
    }
  }

  void Append(const std::string& name, const std::string& text) {
    std::string error;
    if (!m_outputs.Append(name, text, error)) {
      if (m_error.empty()) m_error = error;
      return;
    }
    m_outputs.Flush(name);
  }

  const Options& m_options;
  Outputs& m_outputs;
  std::vector<SubtitlePid> m_pids;
  const render::CharTables& m_tables;
  SubtitleFormat m_format;
  Encoding m_encoding;
  bool m_one_output = false;
  std::vector<const StreamDecoder*> m_decoders;
  std::optional<std::int64_t> m_origin;  // of the cue times
  std::map<std::pair<std::uint16_t, int>, Page> m_pages;  // by PID and page
  std::string m_error;
};

std::string TextDump(const teletext::Acquisition& acquisition, std::span<const PageSlot> slots,
                     const render::CharTables& tables, std::string_view language, Encoding encoding) {
  const std::vector<std::string> pages = MakeSideBySide(slots.size(), [&](std::size_t i) {
    const PageSlot slot = slots[i];
    std::string page = "PAGE " + std::to_string(slot.page) + "/" + std::to_string(slot.slot + 1) + "\r\n";
    const auto text = ExportPage(ShowPage(acquisition, slot, tables), language, encoding);
    return page.append(text.begin(), text.end());
  });
  std::string output;
  for (const std::string& page : pages) output += page;
  return output;
}

// Outputs into strings.
class StringOutputs final : public Outputs {
 public:
  StringOutputs(DumpResult& result, bool folder) : m_result(result), m_folder(folder) {}
  bool Append(const std::string& name, std::string_view bytes, std::string&) override {
    (name.empty() ? m_result.output : m_result.files[name]).append(bytes);
    return true;
  }
  void Flush(const std::string&) override {}
  bool Folder() const override { return m_folder; }

 private:
  DumpResult& m_result;
  bool m_folder;
};

// Bytes in memory, handed over read_size at a time as a pipe would.
class MemorySource final : public stream::ByteSource {
 public:
  MemorySource(std::vector<std::uint8_t> bytes, std::size_t read_size)
      : m_bytes(std::move(bytes)), m_read_size(std::max<std::size_t>(read_size, 1)) {}
  std::ptrdiff_t Read(std::uint8_t* data, std::size_t size) override {
    const std::size_t n = std::min({size, m_read_size, m_bytes.size() - m_at});
    if (n > 0) std::memcpy(data, m_bytes.data() + m_at, n);
    m_at += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_read_size;
  std::size_t m_at = 0;
};

}  // namespace

std::vector<PageSlot> StoredSlots(const teletext::Acquisition& acquisition, int page,
                                  const std::vector<bool>* named) {
  std::vector<PageSlot> slots;
  std::array<std::uint8_t, teletext::kSlotSize> copy{};
  const int first = page != 0 ? page : teletext::kFirstPage;
  const int last = page != 0 ? page : teletext::kLastStoredPage;
  for (int p = first; p <= last; ++p) {
    for (int s = 0; s < teletext::kSubpageSlots; ++s) {
      if (named != nullptr && !(*named)[StreamDecoder::SlotIndex(p, s)]) continue;
      acquisition.CopyPageSlot(p, s, copy);
      // A received row is never all zeros: every byte has odd parity.
      if (std::any_of(copy.begin(), copy.begin() + teletext::kPageRowsSize, [](std::uint8_t b) { return b != 0; })) {
        slots.push_back({p, s});
      }
    }
  }
  return slots;
}

render::DisplayPage ShowPage(const teletext::Acquisition& acquisition, PageSlot slot,
                             const render::CharTables& tables, std::string_view label) {
  render::PageSource source;
  render::CopyPageSource(acquisition, slot.page, slot.slot, source);
  render::DisplayOptions options;
  options.tables = &tables;
  options.label = label;
  return render::BuildDisplayPage(source, options);
}

std::vector<std::uint8_t> ExportPage(const render::DisplayPage& page, std::string_view language,
                                     Encoding encoding) {
  const ExportEncoder encoder(encoding);
  return render::ExportText(render::BuildExportRows(page), language, encoder);
}

std::vector<std::uint8_t> ExportPage(const teletext::Acquisition& acquisition, PageSlot slot,
                                     const render::CharTables& tables, std::string_view language,
                                     Encoding encoding) {
  return ExportPage(ShowPage(acquisition, slot, tables), language, encoding);
}

int DumpStream(const Options& options, stream::ByteSource& source, std::string_view input_name,
               Outputs& outputs, std::string& errors, const ProgressFunction& progress,
               std::uint64_t input_size) {
  const std::string name(input_name);
  const auto fail = [&](const std::string& message) {
    errors += "ttxdump: " + message + "\n";
    return 1;
  };
  stream::ReaderOptions reader_options;
  reader_options.forced_pid = options.pid;
  if (options.t42) reader_options.format = stream::InputFormat::kT42;
  stream::StreamReader reader(source, reader_options);
  switch (const stream::ReadError error = reader.Open()) {
    case stream::ReadError::kNone:
      break;
    case stream::ReadError::kNotTransportStream:
      return fail(name + ": neither an MPEG transport stream nor a T42 file");
    case stream::ReadError::kReadFailed:
      return fail("cannot read " + name + source.ErrorText());
    default:
      return fail(name + ": " + std::string(stream::Describe(error)));
  }

  const auto& services = reader.services();
  // Subtitles are followed on every PID that has them; pages come from one.
  std::vector<SubtitlePid> subtitle_pids;
  std::vector<std::uint16_t> pids = {services.front().teletext_pid};
  if (options.subtitles) {
    subtitle_pids = ChooseSubtitlePids(options, services);
    pids.clear();
    for (const SubtitlePid& chosen : subtitle_pids) pids.push_back(chosen.pid);
    if (pids.empty()) return fail(name + ": " + std::string(stream::Describe(stream::ReadError::kNoTeletext)));
  }
  const std::uint16_t pid = pids.front();
  const bool chosen_by_descriptor = options.subtitles && !subtitle_pids.empty() &&
                                    !subtitle_pids.front().tracks.empty() && subtitle_pids.front().tracks.front().named;
  if (services.size() > 1 && pids.size() == 1 && !chosen_by_descriptor) {
    errors += "ttxdump: " + name + ": " + std::to_string(services.size()) +
              " teletext PIDs in the stream; decoding " + PidText(pid) + " (--pid chooses another)\n";
  }
  reader.Select(pids);  // the time-outs of transmissions go by the stream's time

  std::vector<std::unique_ptr<StreamDecoder>> decoders;
  for (std::size_t i = 0; i < pids.size(); ++i) decoders.push_back(std::make_unique<StreamDecoder>());
  StreamDecoder& decoder = *decoders.front();
  // Each page in its own national subset unless a language is forced.
  render::CharTables tables;
  if (options.language.empty()) {
    render::BuildAutomaticCharTables(tables);
  } else {
    render::BuildCharTables(tables, options.language);
  }
  std::unique_ptr<SubtitleDump> subtitles;
  if (options.subtitles) {
    subtitles = std::make_unique<SubtitleDump>(options, outputs, subtitle_pids, tables);
    for (std::size_t i = 0; i < pids.size(); ++i) {
      const SubtitlePid& chosen = subtitles->pids()[i];
      StreamDecoder& pid_decoder = *decoders[i];
      subtitles->AddDecoder(pid_decoder);
      pid_decoder.Follow(SubtitleDump::ListedPages(chosen), chosen.tracks.empty(),
                         [&, &chosen = chosen](const Transmission& t) { subtitles->Add(chosen, pid_decoder, t); });
    }
  }
  for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) {
    if (decoders.size() == 1) {
      decoder.Feed(batch);
    } else {
      // Each run of one PID's payloads to that PID's decoder, in stream order.
      for (std::size_t at = 0; at < batch.size();) {
        std::size_t end = at + 1;
        while (end < batch.size() && batch[end].pid == batch[at].pid) ++end;
        const std::size_t index = static_cast<std::size_t>(std::find(pids.begin(), pids.end(), batch[at].pid) - pids.begin());
        if (index < decoders.size()) decoders[index]->Feed(batch.subspan(at, end - at));
        at = end;
      }
    }
    if (progress) progress(reader.bytes_read(), input_size);
  }
  if (reader.read_failed()) return fail("cannot read " + name + source.ErrorText());
  if (const std::uint64_t cut = reader.truncated_bytes(); cut > 0) {
    errors += "ttxdump: " + name + ": truncated, the last " + std::to_string(cut) +
              " bytes are not a whole packet and were left out\n";
  }
  std::uint64_t payloads = 0;
  std::size_t headers = 0;
  for (const auto& pid_decoder : decoders) {
    pid_decoder->Finish();
    payloads += pid_decoder->payloads();
    headers += pid_decoder->headers();
  }
  std::string pid_names = PidText(pid);
  for (std::size_t i = 1; i < pids.size(); ++i) pid_names += (i + 1 == pids.size() ? " or " : ", ") + PidText(pids[i]);
  if (payloads == 0) return fail(name + ": no packets on PID " + pid_names);
  if (headers == 0) return fail(name + ": no teletext page headers on PID " + pid_names);
  if (subtitles) return subtitles->Finish(errors);

  const std::string_view language = options.language;
  const render::CharTables& page_tables = tables;
  const Encoding encoding = options.ansi ? Encoding::kAnsi : Encoding::kUtf8;

  const auto slots = StoredSlots(decoder.acquisition(), options.page.value_or(0), &decoder.named_slots());
  if (slots.empty()) {
    return fail(options.page ? "page " + std::to_string(*options.page) + " is not in the stream"
                             : "no pages stored");
  }
  std::string error;
  const auto append = [&](const std::string& output, std::string_view bytes) {
    if (outputs.Append(output, bytes, error)) return true;
    errors += "ttxdump: " + error + "\n";
    return false;
  };
  switch (options.format) {
    case Format::kText:
      if (!append("", TextDump(decoder.acquisition(), slots, page_tables, language, encoding))) return 1;
      break;
    case Format::kJson:
      if (!append("", JsonDump(decoder.acquisition(), slots, page_tables, language))) return 1;
      break;
    case Format::kHtml:
      if (!append("", HtmlDump(decoder.acquisition(), slots, page_tables,
                               std::filesystem::path(name).filename().string()))) {
        return 1;
      }
      break;
    case Format::kPng:
      for (const PageSlot& slot : slots) {
        char file[32];
        std::snprintf(file, sizeof file, "%03d-%02d.png", slot.page, slot.slot + 1);
        if (!append(file, PagePng(decoder.acquisition(), slot, page_tables))) return 1;
      }
      break;
  }
  outputs.Flush("");
  return 0;
}

DumpResult Dump(const Options& options, std::vector<std::uint8_t> input, std::string_view input_name,
                bool folder, std::size_t read_size) {
  DumpResult result;
  MemorySource source(std::move(input), read_size);
  StringOutputs outputs(result, folder);
  result.exit_code = DumpStream(options, source, input_name, outputs, result.errors);
  return result;
}

}  // namespace ttxdump
