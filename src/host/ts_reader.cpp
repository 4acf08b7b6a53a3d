#include "host/ts_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include "teletext/hamming.h"

namespace host {
namespace {

constexpr std::uint8_t kSyncByte = 0x47;
// Consecutive sync bytes needed to trust a packet boundary: one 0x47 in junk is
// common, five at 188-byte steps are not.
constexpr std::size_t kSyncRun = 5;

constexpr std::uint16_t kPatPid = 0x0000;
constexpr std::uint16_t kSdtPid = 0x0011;
constexpr std::uint16_t kNullPid = 0x1FFF;
constexpr std::uint8_t kPatTableId = 0x00;
constexpr std::uint8_t kPmtTableId = 0x02;
constexpr std::uint8_t kSdtActualTableId = 0x42;
constexpr std::uint8_t kTeletextDescriptor = 0x56;
constexpr std::uint8_t kServiceDescriptor = 0x48;
constexpr std::uint8_t kPrivateStream1 = 0xBD;

constexpr std::int64_t kPtsModulus = std::int64_t{1} << 33;
// PTS steps beyond these are discontinuities, not time passing.
constexpr std::int64_t kMaxForwardStep = 10 * 90000;
constexpr std::int64_t kMaxBackwardStep = 90000;
constexpr std::int64_t kNominalPacketTicks = 90000 / 200;

// Data units made from T42 packets: EBU teletext, field parity 1 with the
// line left undefined (T42 does not keep it), the framing code.
constexpr std::uint8_t kUnitTeletext = 0x02;
constexpr std::uint8_t kUnitStuffing = 0xFF;
constexpr std::uint8_t kUnitLength = 0x2C;
constexpr std::uint8_t kFieldLine = 0xE0;
constexpr std::uint8_t kFramingCode = 0xE4;
constexpr std::size_t kUnitSize = 46;
constexpr std::size_t kUnitsPerPayload = kPayloadSize / kUnitSize;

// Hamming 8/4 code words in ETS bit order, for 0..15.
constexpr std::array<std::uint8_t, 16> kHamming84Codes = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73,
                                                          0x38, 0x2F, 0xD0, 0xC7, 0x8C, 0x9B,
                                                          0xA1, 0xB6, 0xFD, 0xEA};
static_assert(teletext::kHamming84[0x49] == 2 && teletext::kHamming84[0xB6] == 13);

bool IsHamming84Code(std::uint8_t byte) {
  return kHamming84Codes[teletext::kHamming84[byte]] == byte;
}

using Bytes = std::span<const std::uint8_t>;

std::uint16_t Read16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint16_t Read13(Bytes b, std::size_t at) { return Read16(b, at) & 0x1FFF; }
std::uint16_t Read12(Bytes b, std::size_t at) { return Read16(b, at) & 0x0FFF; }

struct PacketView {
  std::uint16_t pid = 0;
  bool error = false;
  bool unit_start = false;
  std::uint8_t continuity = 0;
  Bytes payload;  // after the adaptation field; empty when there is none
};

PacketView ViewPacket(Bytes packet) {
  PacketView view;
  view.error = (packet[1] & 0x80) != 0;
  view.unit_start = (packet[1] & 0x40) != 0;
  view.pid = Read13(packet, 1);
  view.continuity = packet[3] & 0x0F;
  view.payload = PacketPayload(packet.first<kPacketSize>());
  return view;
}

// Calls f(tag, body) for each well-formed descriptor; stops at the first one
// that overruns the loop.
template <typename F>
void ForEachDescriptor(Bytes loop, F&& f) {
  std::size_t at = 0;
  while (at + 2 <= loop.size()) {
    const std::uint8_t tag = loop[at];
    const std::size_t length = loop[at + 1];
    if (at + 2 + length > loop.size()) return;
    f(tag, loop.subspan(at + 2, length));
    at += 2 + length;
  }
}

// Reassembles the sections of one PID from its packets.
class SectionCollector {
 public:
  template <typename F>
  void Feed(const PacketView& packet, F&& on_section) {
    if (packet.payload.empty()) return;
    if (m_have_continuity) {
      if (packet.continuity == m_continuity) return;  // duplicate packet
      if (packet.continuity != ((m_continuity + 1) & 0x0F)) m_pending.clear();
    }
    m_have_continuity = true;
    m_continuity = packet.continuity;

    Bytes data = packet.payload;
    if (!packet.unit_start) {
      if (!m_pending.empty()) Continue(data, on_section);
      return;
    }
    const std::size_t pointer = data[0];
    data = data.subspan(1);
    if (pointer > data.size()) {
      m_pending.clear();
      return;
    }
    if (!m_pending.empty()) Continue(data.first(pointer), on_section);
    m_pending.clear();
    Start(data.subspan(pointer), on_section);
  }

 private:
  static std::size_t SectionSize(Bytes header) { return 3 + std::size_t{Read12(header, 1)}; }

  template <typename F>
  void Start(Bytes data, F&& on_section) {
    while (!data.empty() && data[0] != 0xFF) {  // 0xFF: stuffing to the packet end
      if (data.size() < 3) {
        m_pending.assign(data.begin(), data.end());
        return;
      }
      const std::size_t size = SectionSize(data);
      if (size > data.size()) {
        m_pending.assign(data.begin(), data.end());
        return;
      }
      on_section(data.first(size));
      data = data.subspan(size);
    }
  }

  template <typename F>
  void Continue(Bytes data, F&& on_section) {
    m_pending.insert(m_pending.end(), data.begin(), data.end());
    if (m_pending.size() < 3) return;
    const std::size_t size = SectionSize(m_pending);
    if (m_pending.size() < size) return;
    on_section(Bytes(m_pending).first(size));
    m_pending.clear();  // what follows in this packet is stuffing
  }

  std::vector<std::uint8_t> m_pending;
  std::uint8_t m_continuity = 0;
  bool m_have_continuity = false;
};

// A long-form section that is current and passes its CRC; the body lies
// between the 8-byte header and the CRC.
std::optional<Bytes> SectionBody(Bytes section, std::uint8_t table_id) {
  if (section.size() < 12 || section[0] != table_id) return std::nullopt;
  if ((section[1] & 0x80) == 0) return std::nullopt;  // short form
  if ((section[5] & 0x01) == 0) return std::nullopt;  // not yet applicable
  if (SectionCrc32(section) != 0) return std::nullopt;
  return section.subspan(8, section.size() - 12);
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
    entry.page = static_cast<std::uint16_t>(((magazine == 0 ? 8 : magazine) << 8) | body[at + 4]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

ProgramStreams ParsePmt(Bytes body) {
  ProgramStreams streams;
  if (body.size() < 4) return streams;
  std::size_t at = 4 + std::size_t{Read12(body, 2)};
  while (at + 5 <= body.size()) {
    const std::uint16_t pid = Read13(body, at + 1);
    const std::size_t info_length = Read12(body, at + 3);
    at += 5;
    if (at + info_length > body.size()) break;
    bool teletext = false;
    std::vector<TeletextEntry> entries;
    ForEachDescriptor(body.subspan(at, info_length), [&](std::uint8_t tag, Bytes descriptor) {
      if (tag != kTeletextDescriptor) return;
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
      const std::size_t name_at = 2 + provider_length;
      if (name_at >= descriptor.size()) return;
      const std::size_t name_length = descriptor[name_at];
      if (name_at + 1 + name_length > descriptor.size()) return;
      std::string name = DvbTextToString(descriptor.subspan(name_at + 1, name_length));
      if (!name.empty()) names[service_id] = std::move(name);
    });
    at += loop_length;
  }
}

// Where the PES packet in this payload starts its data, or nullopt when the
// payload does not start a PES packet with an optional header.
std::optional<std::size_t> PesDataOffset(Bytes payload) {
  if (payload.size() < 9 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1) {
    return std::nullopt;
  }
  return 9 + std::size_t{payload[8]};
}

bool CarriesTeletext(Bytes payload) {
  if (payload.size() < 4 || payload[3] != kPrivateStream1) return false;
  const auto data = PesDataOffset(payload);
  if (!data || *data + 2 > payload.size()) return false;
  const std::uint8_t data_identifier = payload[*data];
  const std::uint8_t unit_id = payload[*data + 1];
  return data_identifier >= 0x10 && data_identifier <= 0x1F &&
         (unit_id == 0x02 || unit_id == 0x03 || unit_id == 0xFF);
}

// Maps raw 33-bit PTS values onto a time line that never goes backwards.
class PtsTimeline {
 public:
  std::int64_t Next(std::int64_t pts) {
    if (!m_started) {
      m_started = true;
      m_last_pts = m_unwrapped = m_last_time = pts;
      return pts;
    }
    std::int64_t step = (pts - m_last_pts) % kPtsModulus;
    if (step < 0) step += kPtsModulus;
    if (step >= kPtsModulus / 2) step -= kPtsModulus;  // a step back, not a wrap
    m_last_pts = pts;
    m_unwrapped += step;
    // A jump is closed up; a small step back is jitter that time catches up with.
    if (step > kMaxForwardStep || step < -kMaxBackwardStep) m_offset -= step;
    m_last_time = std::max(m_last_time, m_unwrapped + m_offset);
    return m_last_time;
  }

 private:
  std::int64_t m_last_pts = 0;
  std::int64_t m_unwrapped = 0;
  std::int64_t m_offset = 0;
  std::int64_t m_last_time = 0;
  bool m_started = false;
};

}  // namespace

std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t, kPacketSize> packet) {
  const int adaptation = (packet[3] >> 4) & 0x03;
  std::size_t start = 4;
  if (adaptation & 0x02) start += 1 + std::size_t{packet[4]};
  if ((adaptation & 0x01) && start < kPacketSize) return packet.subspan(start);
  return {};
}

std::optional<std::int64_t> ReadPesPts(std::span<const std::uint8_t> payload) {
  if (!PesDataOffset(payload) || payload.size() < 14) return std::nullopt;
  switch (payload[3]) {  // stream ids without the optional PES header
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
      return std::nullopt;
    default:
      break;
  }
  if ((payload[6] & 0xC0) != 0x80 || (payload[7] & 0x80) == 0 || payload[8] < 5) {
    return std::nullopt;
  }
  const std::int64_t high = (payload[9] >> 1) & 0x07;
  const std::int64_t middle = Read16(payload, 10) >> 1;
  const std::int64_t low = Read16(payload, 12) >> 1;
  return (high << 30) | (middle << 15) | low;
}

std::string_view Describe(ReadError error) {
  switch (error) {
    case ReadError::kNone: return "no error";
    case ReadError::kEmptyFile: return "the file is empty";
    case ReadError::kNotTransportStream: return "not an MPEG transport stream";
    case ReadError::kNoTeletext: return "no teletext found in the stream";
  }
  return "unknown error";
}

std::uint32_t SectionCrc32(std::span<const std::uint8_t> data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t crc = i << 24;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
      t[i] = crc;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : data) crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  return crc;
}

std::string DvbTextToString(std::span<const std::uint8_t> text) {
  std::size_t at = 0;
  if (!text.empty() && text[0] < 0x20) {
    // 0x10 names its table in the next two bytes, 0x1F in the next one.
    at = text[0] == 0x10 ? 3 : text[0] == 0x1F ? 2 : 1;
  }
  std::string out;
  for (; at < text.size(); ++at) {
    const std::uint8_t c = text[at];
    if (c < 0x20 || (c >= 0x80 && c < 0xA0)) continue;  // control codes, emphasis marks
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string BarePidName(std::uint16_t pid) { return "PID " + std::to_string(pid); }

bool LooksLikeT42(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() % kT42PacketSize != 0) return false;
  // Reception errors leave a few addresses damaged; text or noise has
  // hardly any code-word pairs at all.
  std::size_t good = 0;
  const std::size_t packets = bytes.size() / kT42PacketSize;
  for (std::size_t at = 0; at < bytes.size(); at += kT42PacketSize) {
    if (IsHamming84Code(bytes[at]) && IsHamming84Code(bytes[at + 1])) ++good;
  }
  return good * 10 >= packets * 9;
}

std::vector<std::uint8_t> T42ToPayloads(std::span<const std::uint8_t> t42) {
  const std::size_t packets = t42.size() / kT42PacketSize;
  const std::size_t payloads = (packets + kUnitsPerPayload - 1) / kUnitsPerPayload;
  std::vector<std::uint8_t> out(payloads * kPayloadSize, 0xFF);  // stuffing but for the ids
  for (std::size_t unit = 0; unit < payloads * kUnitsPerPayload; ++unit) {
    std::uint8_t* data_unit = out.data() + unit / kUnitsPerPayload * kPayloadSize +
                              unit % kUnitsPerPayload * kUnitSize;
    data_unit[1] = kUnitLength;
    if (unit >= packets) {
      data_unit[0] = kUnitStuffing;
      continue;
    }
    data_unit[0] = kUnitTeletext;
    data_unit[2] = kFieldLine;
    data_unit[3] = kFramingCode;
    teletext::ReverseBitsOfEachByte(t42.data() + unit * kT42PacketSize, data_unit + 4,
                                    kT42PacketSize);
  }
  return out;
}

TransportStream TransportStream::Read(std::vector<std::uint8_t> bytes,
                                      std::optional<std::uint16_t> forced_pid,
                                      std::optional<InputFormat> format) {
  TransportStream ts;
  ts.m_bytes = std::move(bytes);
  ts.m_file_size = ts.m_bytes.size();
  if (ts.m_bytes.empty()) {
    ts.m_error = ReadError::kEmptyFile;
    return ts;
  }
  if (format == InputFormat::kT42) {
    ts.ReadT42(forced_pid.value_or(kT42Pid));
    return ts;
  }
  ts.FindPackets();
  if (ts.m_packets.empty()) {
    if (!format && LooksLikeT42(ts.m_bytes)) {
      ts.m_skipped_bytes = 0;
      ts.ReadT42(forced_pid.value_or(kT42Pid));
    } else {
      ts.m_error = ReadError::kNotTransportStream;
    }
    return ts;
  }
  if (forced_pid) {
    ts.m_services.push_back({BarePidName(*forced_pid), 0, *forced_pid, {}});
    return ts;
  }
  ts.ReadTables();
  if (ts.m_services.empty()) {
    for (const std::uint16_t pid : ts.FindTeletextPids()) {
      ts.m_services.push_back({BarePidName(pid), 0, pid, {}});
    }
  }
  if (ts.m_services.empty()) ts.m_error = ReadError::kNoTeletext;
  return ts;
}

// The T42 packets become the payloads of a bare PID, so everything after
// this reads them as it reads a capture.
void TransportStream::ReadT42(std::uint16_t pid) {
  m_format = InputFormat::kT42;
  m_truncated_bytes = m_bytes.size() % kT42PacketSize;
  const std::vector<std::uint8_t> payloads = T42ToPayloads(m_bytes);
  std::vector<std::uint8_t> packets;
  packets.reserve(payloads.size() / kPayloadSize * kPacketSize);
  std::uint8_t continuity = 0;
  for (std::size_t at = 0; at < payloads.size(); at += kPayloadSize) {
    m_packets.push_back(packets.size());
    packets.insert(packets.end(), {kSyncByte, static_cast<std::uint8_t>(pid >> 8),
                                   static_cast<std::uint8_t>(pid & 0xFF),
                                   static_cast<std::uint8_t>(0x10 | continuity)});
    packets.insert(packets.end(), payloads.begin() + static_cast<std::ptrdiff_t>(at),
                   payloads.begin() + static_cast<std::ptrdiff_t>(at + kPayloadSize));
    continuity = static_cast<std::uint8_t>((continuity + 1) & 0x0F);
  }
  m_bytes = std::move(packets);
  m_services.push_back({"T42", 0, pid, {}});
  if (m_packets.empty()) m_error = ReadError::kNoTeletext;  // not even one whole packet
}

void TransportStream::FindPackets() {
  const std::size_t size = m_bytes.size();
  // Only a file too small for a full run may have a shorter one, all of it;
  // after junk near the end, the few packets left are given up.
  const auto synced_at = [&](std::size_t at) {
    if (size - at < kPacketSize) return false;
    const std::size_t left = (size - at + kPacketSize - 1) / kPacketSize;  // a partial one too
    if (left < kSyncRun && at != 0) return false;
    const std::size_t needed = std::min(kSyncRun, left);
    for (std::size_t i = 0; i < needed; ++i) {
      if (m_bytes[at + i * kPacketSize] != kSyncByte) return false;
    }
    return true;
  };

  // Locked on, a packet is taken when the next one starts with a sync byte too,
  // so a torn packet is skipped rather than delivered.
  std::size_t at = 0;
  bool locked = false;
  while (at < size) {
    if (locked) {
      const bool sync = m_bytes[at] == kSyncByte;
      if (sync && size - at < kPacketSize) {
        m_truncated_bytes = size - at;
        return;
      }
      const std::size_t next = at + kPacketSize;
      if (sync && (next >= size || m_bytes[next] == kSyncByte)) {
        m_packets.push_back(at);
        at = next;
        continue;
      }
      locked = false;
    }
    const std::size_t search_from = at;
    while (at < size && !synced_at(at)) ++at;
    m_skipped_bytes += at - search_from;
    if (at < size) {
      m_packets.push_back(at);
      at += kPacketSize;
      locked = true;
    }
  }
}

void TransportStream::ReadTables() {
  // First PAT and SDT, then the PMTs the PAT names: a PMT may come before the
  // first PAT in the file.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> programs;  // number, PMT PID
  std::map<std::uint16_t, std::string> names;
  SectionCollector pat;
  SectionCollector sdt;
  for (const std::size_t offset : m_packets) {
    const PacketView packet = ViewPacket(Bytes(m_bytes).subspan(offset, kPacketSize));
    if (packet.error) continue;
    if (packet.pid == kPatPid) {
      pat.Feed(packet, [&](Bytes section) {
        const auto body = SectionBody(section, kPatTableId);
        if (!body) return;
        for (std::size_t at = 0; at + 4 <= body->size(); at += 4) {
          const std::uint16_t number = Read16(*body, at);
          const std::uint16_t pmt_pid = Read13(*body, at + 2);
          if (number == 0) continue;  // the NIT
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
        if (const auto body = SectionBody(section, kSdtActualTableId)) ParseSdt(*body, names);
      });
    }
  }
  if (programs.empty()) return;

  std::map<std::uint16_t, SectionCollector> pmt_collectors;
  for (const auto& program : programs) pmt_collectors[program.second];
  std::map<std::uint16_t, ProgramStreams> streams;
  for (const std::size_t offset : m_packets) {
    const PacketView packet = ViewPacket(Bytes(m_bytes).subspan(offset, kPacketSize));
    if (packet.error) continue;
    const auto collector = pmt_collectors.find(packet.pid);
    if (collector == pmt_collectors.end()) continue;
    collector->second.Feed(packet, [&](Bytes section) {
      const auto body = SectionBody(section, kPmtTableId);
      if (!body) return;
      const std::uint16_t number = Read16(section, 3);
      const bool listed = std::any_of(programs.begin(), programs.end(), [&](const auto& p) {
        return p.first == number && p.second == packet.pid;
      });
      if (listed) streams[number] = ParsePmt(*body);
    });
  }

  for (const auto& [number, pmt_pid] : programs) {
    const auto found = streams.find(number);
    if (found == streams.end()) continue;
    const auto name = names.find(number);
    std::string base = name != names.end() ? name->second : "Service " + std::to_string(number);
    const auto& teletext = found->second.teletext;
    for (const auto& [pid, entries] : teletext) {
      std::string service_name = base;
      if (teletext.size() > 1) service_name += " (" + BarePidName(pid) + ")";
      m_services.push_back({std::move(service_name), number, pid, entries});
    }
  }
  m_from_tables = !m_services.empty();
}

std::vector<std::uint16_t> TransportStream::FindTeletextPids() const {
  std::set<std::uint16_t> pids;
  for (const std::size_t offset : m_packets) {
    const PacketView packet = ViewPacket(Bytes(m_bytes).subspan(offset, kPacketSize));
    if (packet.error || !packet.unit_start || packet.pid == kNullPid) continue;
    if (CarriesTeletext(packet.payload)) pids.insert(packet.pid);
  }
  return {pids.begin(), pids.end()};
}

std::vector<TimedPayload> TransportStream::Payloads(std::uint16_t pid) const& {
  std::vector<TimedPayload> out;
  PtsTimeline timeline;
  std::optional<std::size_t> first_timed;
  std::int64_t time = 0;
  for (const std::size_t offset : m_packets) {
    const Bytes packet = Bytes(m_bytes).subspan(offset, kPacketSize);
    if (Read13(packet, 1) != pid) continue;
    const PacketView view = ViewPacket(packet);
    if (!view.error && view.unit_start) {
      if (const auto pts = ReadPesPts(view.payload)) {
        time = timeline.Next(*pts);
        if (!first_timed) first_timed = out.size();
      }
    }
    out.push_back({packet.subspan<4, kPayloadSize>(), time});
  }
  if (!first_timed) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i].time_90k = static_cast<std::int64_t>(i) * kNominalPacketTicks;
    }
  } else {
    for (std::size_t i = 0; i < *first_timed; ++i) out[i].time_90k = out[*first_timed].time_90k;
  }
  return out;
}

}  // namespace host
