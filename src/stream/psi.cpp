/*
 * Finds teletext services in a capture by two independent routes. ScanServiceTables goes over the
 * packets twice: the PAT and SDT give program numbers, PMT PIDs and names, and only then is it
 * known which PIDs to collect PMTs from. Sections pass through SectionCollector and SectionBody,
 * so the parsers get whole ones with a good CRC, yet they still check the lengths inside against
 * the bytes there are. FindTeletextPids needs no tables and goes by how PES packets begin.
 */
#include "stream/psi.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "stream/pes.h"
#include "stream/sections.h"

namespace stream {
namespace {

constexpr std::uint16_t kPatPid = 0x0000;
constexpr std::uint16_t kSdtPid = 0x0011;
constexpr std::uint16_t kNullPid = 0x1FFF;
constexpr std::uint8_t kPatTableId = 0x00;
constexpr std::uint8_t kPmtTableId = 0x02;
constexpr std::uint8_t kSdtActualTableId = 0x42;
constexpr std::uint8_t kTeletextDescriptor = 0x56;
constexpr std::uint8_t kServiceDescriptor = 0x48;
constexpr std::uint8_t kPrivateStream1 = 0xBD;

// The range is not checked here: offset must have 188 bytes after it. The view's payload points
// into bytes and is valid no longer than they are.
PacketView ViewAt(Bytes bytes, std::size_t offset) {
  return ViewPacket(bytes.subspan(offset).first<kPacketSize>());
}

struct ProgramStreams {
  std::vector<std::pair<std::uint16_t, std::vector<TeletextEntry>>> teletext;
};

std::vector<TeletextEntry> ParseTeletextDescriptor(Bytes body) {
  std::vector<TeletextEntry> entries;
  for (std::size_t at = 0; at + 5 <= body.size(); at += 5) {
    TeletextEntry entry;
    entry.language.assign(reinterpret_cast<const char*>(body.data() + at), 3);
    entry.type = static_cast<std::uint8_t>(body[at + 3] >> 3);
    const int magazine = body[at + 3] & 0x07;
    // Magazine 8 is sent as 0: the bytes 0x10 0x88 give type 2 (0x10 >> 3) and page 0x888.
    entry.page = static_cast<std::uint16_t>(((magazine == 0 ? 8 : magazine) << 8) | body[at + 4]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

ProgramStreams ParsePmt(Bytes body) {
  ProgramStreams streams;
  if (body.size() < 4) return streams;
  // Skips the program's own descriptors, whose length is in bytes 2 and 3. A length past the end
  // puts at beyond the body, and the loop finds no streams.
  std::size_t at = 4 + std::size_t{Read12(body, 2)};
  while (at + 5 <= body.size()) {
    const std::uint16_t pid = Read13(body, at + 1);
    const std::size_t info_length = Read12(body, at + 3);
    at += 5;
    // After an overrunning length the next entry can't be located; the streams before it are kept.
    if (at + info_length > body.size()) break;
    bool teletext = false;
    std::vector<TeletextEntry> entries;
    ForEachDescriptor(body.subspan(at, info_length), [&](std::uint8_t tag, Bytes descriptor) {
      if (tag != kTeletextDescriptor) return;
      // Kept apart from entries, so that a descriptor too short for one entry still marks the PID.
      teletext = true;
      auto more = ParseTeletextDescriptor(descriptor);
      entries.insert(entries.end(), more.begin(), more.end());
    });
    if (teletext) streams.teletext.emplace_back(pid, std::move(entries));
    at += info_length;
  }
  return streams;
}

void ParseSdt(Bytes body, std::map<std::uint16_t, std::string>& names) {
  std::size_t at = 3;  // original_network_id and a reserved byte
  while (at + 5 <= body.size()) {
    const std::uint16_t service_id = Read16(body, at);
    const std::size_t loop_length = Read12(body, at + 3);
    at += 5;
    if (at + loop_length > body.size()) break;
    ForEachDescriptor(body.subspan(at, loop_length), [&](std::uint8_t tag, Bytes descriptor) {
      if (tag != kServiceDescriptor || descriptor.size() < 2) return;
      const std::size_t provider_length = descriptor[1];
      // The name's length byte follows the provider's name: after a 3-byte provider it is at 5 and
      // the name starts at 6.
      const std::size_t name_at = 2 + provider_length;
      if (name_at >= descriptor.size()) return;
      const std::size_t name_length = descriptor[name_at];
      if (name_at + 1 + name_length > descriptor.size()) return;
      std::string name = DvbTextToString(descriptor.subspan(name_at + 1, name_length));
      // An empty name neither replaces one read earlier nor blocks the fallback to "Service" and
      // the number.
      if (!name.empty()) names[service_id] = std::move(name);
    });
    at += loop_length;
  }
}

}  // namespace

ServiceTables ScanServiceTables(Bytes bytes, std::span<const std::size_t> packets) {
  ServiceTables tables;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> programs;  // number, PMT PID
  std::map<std::uint16_t, std::string> names;
  bool sdt_seen = false;
  SectionCollector pat;
  SectionCollector sdt;
  for (const std::size_t offset : packets) {
    const PacketView packet = ViewAt(bytes, offset);
    if (packet.error) continue;
    if (packet.pid == kPatPid) {
      pat.Feed(packet, [&](Bytes section) {
        const auto body = SectionBody(section, kPatTableId);
        if (!body) return;
        tables.pat_seen = true;
        for (std::size_t at = 0; at + 4 <= body->size(); at += 4) {
          const std::uint16_t number = Read16(*body, at);
          const std::uint16_t pmt_pid = Read13(*body, at + 2);
          if (number == 0) continue;  // the NIT
          // PAT sections repeat, so a number already known only has its PMT PID renewed. Numbers
          // thus stay unique, which the comparison of sizes further down relies on.
          auto known = std::find_if(programs.begin(), programs.end(),
                                    [&](const auto& p) { return p.first == number; });
          if (known == programs.end()) {
            programs.emplace_back(number, pmt_pid);
          } else {
            known->second = pmt_pid;
          }
        }
      });
    } else if (packet.pid == kSdtPid) {
      sdt.Feed(packet, [&](Bytes section) {
        if (const auto body = SectionBody(section, kSdtActualTableId)) {
          sdt_seen = true;
          ParseSdt(*body, names);
        }
      });
    }
  }
  // Without programs both completeness flags stay false, even if the SDT was seen.
  if (programs.empty()) return tables;

  std::map<std::uint16_t, SectionCollector> pmt_collectors;
  // Programs on the same PMT PID share one collector, since continuity and unfinished sections
  // belong to the PID.
  for (const auto& program : programs) pmt_collectors[program.second];
  std::map<std::uint16_t, ProgramStreams> streams;
  for (const std::size_t offset : packets) {
    const PacketView packet = ViewAt(bytes, offset);
    if (packet.error) continue;
    const auto collector = pmt_collectors.find(packet.pid);
    if (collector == pmt_collectors.end()) continue;
    collector->second.Feed(packet, [&](Bytes section) {
      const auto body = SectionBody(section, kPmtTableId);
      if (!body) return;
      const std::uint16_t number = Read16(section, 3);
      // Number and PID must both match, so a PMT for a program the PAT does not list, or on a PID
      // it gives to another, is not taken.
      const bool listed = std::any_of(programs.begin(), programs.end(), [&](const auto& p) {
        return p.first == number && p.second == packet.pid;
      });
      if (listed) streams[number] = ParsePmt(*body);
    });
  }

  // The keys of streams are listed numbers only, so equal sizes mean a PMT for each program.
  tables.programs_complete = streams.size() == programs.size();
  tables.complete = tables.programs_complete && sdt_seen;
  for (const auto& [number, pmt_pid] : programs) {
    const auto found = streams.find(number);
    if (found == streams.end()) continue;
    const auto name = names.find(number);
    std::string base = name != names.end() ? name->second : "Service " + std::to_string(number);
    const auto& teletext = found->second.teletext;
    for (const auto& [pid, entries] : teletext) {
      std::string service_name = base;
      // Tells apart the teletext PIDs of one program: "News" becomes "News (PID 101)".
      if (teletext.size() > 1) service_name += " (" + BarePidName(pid) + ")";
      tables.services.push_back({std::move(service_name), number, pid, entries});
    }
  }
  return tables;
}

bool CarriesTeletext(Bytes payload) {
  if (payload.size() < 4 || payload[3] != kPrivateStream1) return false;
  const auto data = PesDataOffset(payload);
  // Both bytes tested below must lie in this same payload: a header length byte of 36 puts them at
  // 45 and 46.
  if (!data || *data + 2 > payload.size()) return false;
  const std::uint8_t data_identifier = payload[*data];
  const std::uint8_t unit_id = payload[*data + 1];
  return data_identifier >= 0x10 && data_identifier <= 0x1F &&
         (unit_id == 0x02 || unit_id == 0x03 || unit_id == 0xFF);
}

TeletextPids FindTeletextPids(Bytes bytes, std::span<const std::size_t> packets) {
  // The set drops repeats and keeps the PIDs ascending; pes_starts counts the repeats too.
  std::set<std::uint16_t> pids;
  TeletextPids found;
  for (const std::size_t offset : packets) {
    const PacketView packet = ViewAt(bytes, offset);
    if (packet.error || !packet.unit_start || packet.pid == kNullPid) continue;
    if (!CarriesTeletext(packet.payload)) continue;
    pids.insert(packet.pid);
    ++found.pes_starts;
  }
  found.pids.assign(pids.begin(), pids.end());
  return found;
}

std::string DvbTextToString(std::span<const std::uint8_t> text) {
  std::size_t at = 0;
  if (!text.empty() && text[0] < 0x20) {
    // 0x10 names its table in the next two bytes, 0x1F in the next one.
    at = text[0] == 0x10 ? 3 : text[0] == 0x1F ? 2 : 1;
  }
  std::string out;
  // A selector cut short by the end of the text leaves at past it, and the result is empty.
  for (; at < text.size(); ++at) {
    const std::uint8_t c = text[at];
    if (c < 0x20 || (c >= 0x80 && c < 0xA0)) continue;  // control codes, emphasis marks
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string BarePidName(std::uint16_t pid) { return "PID " + std::to_string(pid); }

}  // namespace stream
