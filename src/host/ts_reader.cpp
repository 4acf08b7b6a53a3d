#include "host/ts_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

constexpr std::size_t kFirstProbeRead = 64 << 10;

}  // namespace

std::string_view Describe(ReadError error) {
  switch (error) {
    case ReadError::kNone: return "no error";
    case ReadError::kEmptyFile: return "the file is empty";
    case ReadError::kNotTransportStream: return "not an MPEG transport stream";
    case ReadError::kNoTeletext: return "no teletext found in the stream";
    case ReadError::kReadFailed: return "cannot read the input";
  }
  return "unknown error";
}

StreamReader::StreamReader(ByteSource& source, ReaderOptions options)
    : m_source(&source), m_options(options) {}

StreamReader::StreamReader(std::vector<std::uint8_t> whole)
    : m_buffer(whole.size()), m_size(whole.size()), m_at_end(true), m_bytes_read(m_size) {
  if (m_size > 0) std::memcpy(m_buffer.data(), whole.data(), m_size);
}

void ByteBuffer::Grow(std::size_t size, std::size_t keep) {
  ByteBuffer grown(size);
  if (keep > 0) std::memcpy(grown.data(), data(), keep);
  *this = std::move(grown);
}

std::uint64_t StreamReader::truncated_bytes() const {
  if (m_format == InputFormat::kT42) return m_at_end ? m_bytes_read % kT42PacketSize : 0;
  return m_sync.truncated_bytes();
}

// One read from the source into the buffer, which may grow up to limit.
bool StreamReader::ReadMore(std::size_t limit) {
  if (m_at_end || m_source == nullptr) {
    m_at_end = true;
    return false;
  }
  const std::size_t want = std::min(limit, m_probing ? std::max(kFirstProbeRead, 2 * m_size) : limit);
  if (want <= m_size) return false;
  if (m_buffer.size() < want) m_buffer.Grow(std::max(want, 2 * m_buffer.size()), m_size);
  const std::ptrdiff_t got = m_source->Read(m_buffer.data() + m_size, want - m_size);
  if (got <= 0) {
    m_read_failed = got < 0;
    m_at_end = true;
    return false;
  }
  m_size += static_cast<std::size_t>(got);
  m_bytes_read += static_cast<std::uint64_t>(got);
  return true;
}

void StreamReader::SyncProbe() {
  const Bytes window(m_buffer.data() + m_done, m_size - m_done);
  const std::size_t base = m_done;
  m_done += m_sync.Find(window, m_at_end, [&](std::size_t at) { m_probe_packets.push_back(base + at); });
}

std::optional<std::int64_t> StreamReader::FirstPts(std::uint16_t pid) const {
  for (const std::size_t offset : m_probe_packets) {
    const auto packet = Bytes(m_buffer.data() + offset, kPacketSize).first<kPacketSize>();
    if (Read13(packet, 1) != pid) continue;
    if (const auto pts = PacketPts(ViewPacket(packet))) return pts;
  }
  return std::nullopt;
}

bool StreamReader::ProbeDone() {
  if (m_at_end || m_size >= kProbeLimit) return true;
  if (m_probe_packets.empty()) return false;  // junk so far, or T42
  // The tables are read again each time the probe has doubled, so a source
  // that gives a few bytes a read costs no more than one that fills it.
  if (m_size < std::max(kFirstProbeRead, 2 * m_scanned_size)) return false;
  m_scanned_size = m_size;
  if (m_options.forced_pid && !FirstPts(*m_options.forced_pid)) return false;
  const Bytes probe(m_buffer.data(), m_size);
  m_tables = ScanServiceTables(probe, m_probe_packets);
  if (m_tables.complete || (m_options.forced_pid && m_tables.programs_complete)) return true;
  m_teletext = FindTeletextPids(probe, m_probe_packets);
  return m_teletext.pes_starts >= kProbePesStarts && (!m_tables.pat_seen || m_tables.programs_complete);
}

ReadError StreamReader::Open() {
  if (m_options.format == InputFormat::kT42) {
    while (m_size < kT42PacketSize && ReadMore(kChunkSize)) {
    }
  } else {
    do {
      ReadMore(kProbeLimit);
      SyncProbe();
    } while (!ProbeDone());
  }
  return Decide();
}

ReadError StreamReader::Decide() {
  if (m_read_failed) return ReadError::kReadFailed;
  if (m_size == 0) return ReadError::kEmptyFile;
  const bool t42 = m_options.format == InputFormat::kT42 ||
                   (m_probe_packets.empty() && !m_options.format &&
                    LooksLikeT42(Bytes(m_buffer.data(), m_at_end ? m_size : m_size / kT42PacketSize * kT42PacketSize)));
  if (t42) {
    // The T42 packets become the payloads of a bare PID, so everything after
    // this reads them as it reads a capture.
    m_format = InputFormat::kT42;
    m_done = 0;
    m_probe_packets.clear();
    m_services.push_back({"T42", 0, m_options.forced_pid.value_or(kT42Pid), {}});
    return m_size < kT42PacketSize ? ReadError::kNoTeletext : ReadError::kNone;
  }
  if (m_probe_packets.empty()) return ReadError::kNotTransportStream;
  const Bytes probe(m_buffer.data(), m_size);
  m_tables = ScanServiceTables(probe, m_probe_packets);
  if (m_options.forced_pid) {
    const std::uint16_t pid = *m_options.forced_pid;
    Service bare{BarePidName(pid), 0, pid, {}};
    for (const Service& service : m_tables.services) {
      if (service.teletext_pid == pid) bare.entries.insert(bare.entries.end(), service.entries.begin(), service.entries.end());
    }
    m_services.push_back(std::move(bare));
    return ReadError::kNone;
  }
  m_services = m_tables.services;
  m_from_tables = !m_services.empty();
  if (m_services.empty()) {
    for (const std::uint16_t pid : FindTeletextPids(probe, m_probe_packets).pids) {
      m_services.push_back({BarePidName(pid), 0, pid, {}});
    }
  }
  return m_services.empty() ? ReadError::kNoTeletext : ReadError::kNone;
}

void StreamReader::Select(std::uint16_t pid, bool timed) { Select(std::span<const std::uint16_t>(&pid, 1), timed); }

void StreamReader::Select(std::span<const std::uint16_t> pids, bool timed) {
  m_selected = true;
  m_timed = timed;
  m_pids.clear();
  m_clocks.clear();
  m_clock_of_pid.assign(std::size_t{kMaxPid} + 1, 0);
  for (const std::uint16_t pid : pids) {
    if (pid > kMaxPid || m_clock_of_pid[pid] != 0 || m_pids.size() >= 0xFF) continue;
    m_pids.push_back(pid);
    m_clock_of_pid[pid] = static_cast<std::uint8_t>(m_pids.size());
  }
  if (m_format == InputFormat::kT42) return;
  // The times before a PID's first PTS are that PTS: find them, reading on
  // (still within the probe) if the tables came before them.
  std::vector<std::optional<std::int64_t>> first(m_pids.size());
  std::size_t missing = 0;
  for (std::size_t i = 0; i < m_pids.size(); ++i) {
    if (timed) first[i] = FirstPts(m_pids[i]);
    missing += timed && !first[i];
  }
  while (missing > 0 && m_probing && m_size < kProbeLimit && ReadMore(kProbeLimit)) {
    const std::size_t known = m_probe_packets.size();
    SyncProbe();
    for (std::size_t i = known; i < m_probe_packets.size() && missing > 0; ++i) {
      const auto packet = Bytes(m_buffer.data() + m_probe_packets[i], kPacketSize).first<kPacketSize>();
      const std::uint8_t index = m_clock_of_pid[Read13(packet, 1)];
      if (index == 0 || first[index - 1u]) continue;
      first[index - 1u] = PacketPts(ViewPacket(packet));
      missing -= first[index - 1u].has_value();
    }
  }
  // Untimed, the clocks are nominal and their times never read.
  for (const auto& pts : first) m_clocks.emplace_back(pts);
}

void StreamReader::TakePacket(std::size_t offset) {
  ++m_packet_count;
  const std::uint8_t* at = m_buffer.data() + offset;
  const std::uint16_t pid = static_cast<std::uint16_t>(((at[1] & 0x1F) << 8) | at[2]);
  const std::uint8_t index = m_clock_of_pid[pid];
  if (index == 0) return;
  const std::span<const std::uint8_t, kPacketSize> packet(at, kPacketSize);
  const std::int64_t time = m_timed ? m_clocks[index - 1u].Next(packet) : 0;
  m_batch.push_back({packet.subspan<4, kPayloadSize>(), time, pid});
}

// Moves the bytes not yet done to the front, dropping the probe's buffer for
// one of a chunk once the probe is delivered.
void StreamReader::Compact() {
  const std::size_t left = m_size - m_done;
  const std::size_t capacity = kChunkSize + PacketSync::kLookahead + kT42PacketSize * kT42PacketsPerPayload;
  if (m_buffer.size() != capacity) {
    ByteBuffer chunk(std::max(capacity, left));
    if (left > 0) std::memcpy(chunk.data(), m_buffer.data() + m_done, left);
    m_buffer = std::move(chunk);
  } else if (m_done > 0 && left > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_done, left);
  }
  m_size = left;
  m_done = 0;
}

std::span<const TimedPayload> StreamReader::Next() {
  m_batch.clear();
  if (m_format == InputFormat::kT42) return NextT42();
  if (!m_selected) return {};
  if (m_probing) {
    m_probing = false;
    for (const std::size_t offset : m_probe_packets) TakePacket(offset);
    m_probe_packets = {};
    if (!m_batch.empty()) return m_batch;
  }
  for (;;) {
    Compact();
    if (m_at_end && m_size == 0) return {};
    ReadMore(m_buffer.size());
    const Bytes window(m_buffer.data(), m_size);
    m_done = m_sync.Find(window, m_at_end, [&](std::size_t at) { TakePacket(at); });
    if (!m_batch.empty()) return m_batch;
    if (m_at_end) return {};
  }
}

std::span<const TimedPayload> StreamReader::NextT42() {
  if (m_services.empty()) return {};
  const std::uint16_t pid = m_services.front().teletext_pid;
  if (std::find(m_pids.begin(), m_pids.end(), pid) == m_pids.end()) return {};
  m_probing = false;
  constexpr std::size_t kGroup = kT42PacketSize * kT42PacketsPerPayload;
  for (;;) {
    Compact();
    if (m_at_end && m_size == 0) return {};
    ReadMore(m_buffer.size());
    const std::size_t take = m_at_end ? m_size : m_size / kGroup * kGroup;
    if (take == 0) {
      if (m_at_end) return {};
      continue;
    }
    const std::size_t packets = take / kT42PacketSize;
    const std::size_t payloads = (packets + kT42PacketsPerPayload - 1) / kT42PacketsPerPayload;
    m_t42_payloads.resize(payloads * kPayloadSize);
    T42ToPayloads(Bytes(m_buffer.data(), take), m_t42_payloads);
    for (std::size_t i = 0; i < payloads; ++i) {
      const std::span<const std::uint8_t> bytes(m_t42_payloads.data() + i * kPayloadSize, kPayloadSize);
      const auto count = static_cast<std::int64_t>(m_packet_count++);
      m_batch.push_back({bytes.first<kPayloadSize>(), m_timed ? count * PayloadClock::kNominalPacketTicks : 0, pid});
    }
    m_done = take;
    if (!m_batch.empty()) return m_batch;
  }
}

TransportStream TransportStream::Read(std::vector<std::uint8_t> bytes,
                                      std::optional<std::uint16_t> forced_pid,
                                      std::optional<InputFormat> format) {
  TransportStream ts;
  ts.m_file_size = bytes.size();
  ts.m_reader.reset(new StreamReader(std::move(bytes)));
  StreamReader& reader = *ts.m_reader;
  reader.m_options = {forced_pid, format};
  ts.m_error = reader.Open();
  if (reader.m_format == InputFormat::kT42) {
    reader.m_t42_payloads = T42ToPayloads(Bytes(reader.m_buffer.data(), reader.m_size));
  }
  return ts;
}

std::size_t TransportStream::packet_count() const {
  if (m_reader->format() == InputFormat::kT42) return m_reader->m_t42_payloads.size() / kPayloadSize;
  return m_reader->m_probe_packets.size();
}

std::vector<TimedPayload> TransportStream::Payloads(std::uint16_t pid) const& {
  const StreamReader& reader = *m_reader;
  std::vector<TimedPayload> out;
  if (reader.format() == InputFormat::kT42) {
    if (reader.services().empty() || pid != reader.services().front().teletext_pid) return out;
    const auto& payloads = reader.m_t42_payloads;
    for (std::size_t at = 0; at + kPayloadSize <= payloads.size(); at += kPayloadSize) {
      const std::span<const std::uint8_t> bytes(payloads.data() + at, kPayloadSize);
      out.push_back({bytes.first<kPayloadSize>(),
                     static_cast<std::int64_t>(out.size()) * PayloadClock::kNominalPacketTicks, pid});
    }
    return out;
  }
  PayloadClock clock(reader.FirstPts(pid));
  for (const std::size_t offset : reader.m_probe_packets) {
    const auto packet = Bytes(reader.m_buffer.data() + offset, kPacketSize).first<kPacketSize>();
    if (Read13(packet, 1) != pid) continue;
    const std::int64_t time = clock.Next(packet);
    out.push_back({packet.subspan<4, kPayloadSize>(), time, pid});
  }
  return out;
}

std::vector<std::uint16_t> TransportStream::FindTeletextPids() const {
  return host::FindTeletextPids(Bytes(m_reader->m_buffer.data(), m_reader->m_size),
                                m_reader->m_probe_packets).pids;
}

}  // namespace host
