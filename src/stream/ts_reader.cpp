#include "stream/ts_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace stream {
namespace {

// A chunk, what may be left of the one before it, and a whole T42 payload.
constexpr std::size_t kChunkCapacity =
    StreamReader::kChunkSize + PacketSync::kLookahead + kT42PacketSize * kT42PacketsPerPayload;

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

StreamReader::StreamReader(Bytes memory, ReaderOptions options) : m_memory(memory), m_options(options) {}

void ByteBuffer::Grow(std::size_t size, std::size_t keep) {
  ByteBuffer grown(size);
  if (keep > 0) std::memcpy(grown.data(), data(), keep);
  *this = std::move(grown);
}

std::uint64_t StreamReader::truncated_bytes() const {
  if (m_format == InputFormat::kT42) return m_at_end ? m_bytes_read % kT42PacketSize : 0;
  return m_sync.truncated_bytes();
}

// One read from the source into the buffer, which may grow up to limit and
// while probing up to the probe's next step; in place, the bytes read are
// those the window takes in.
bool StreamReader::ReadMore(std::size_t limit) {
  if (m_at_end) return false;
  if (m_probing) {
    if (m_size >= m_probe_step) m_probe_step = std::min(2 * m_probe_step, kProbeLimit);
    limit = std::min(limit, m_probe_step);
  }
  if (limit <= m_size) return false;
  std::ptrdiff_t got = 0;
  if (m_source != nullptr) {
    if (m_buffer.size() < limit) m_buffer.Grow(limit, m_size);
    got = m_source->Read(m_buffer.data() + m_size, limit - m_size);
  } else {
    got = static_cast<std::ptrdiff_t>(std::min(limit - m_size, m_memory.size() - m_memory_done - m_size));
  }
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
  const Bytes window(Data() + m_done, m_size - m_done);
  const std::size_t base = m_done;
  m_done += m_sync.Find(window, m_at_end, [&](std::size_t at) { m_probe_packets.push_back(base + at); });
}

std::optional<std::int64_t> StreamReader::FirstPts(std::uint16_t pid) const {
  for (const std::size_t offset : m_probe_packets) {
    const auto packet = Bytes(Data() + offset, kPacketSize).first<kPacketSize>();
    if (Read13(packet, 1) != pid) continue;
    if (const auto pts = PacketPts(ViewPacket(packet))) return pts;
  }
  return std::nullopt;
}

bool StreamReader::ProbeDone() {
  if (m_at_end || m_size >= kProbeLimit) return true;
  if (m_probe_packets.empty()) return false;  // junk so far, or T42
  // The tables are read again at each step of the probe, so a source that
  // gives a few bytes a read costs no more than one that fills it.
  if (m_size < m_probe_step) return false;
  if (m_options.forced_pid && !FirstPts(*m_options.forced_pid)) return false;
  const Bytes probe(Data(), m_size);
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
                    LooksLikeT42(Bytes(Data(), m_at_end ? m_size : m_size / kT42PacketSize * kT42PacketSize)));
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
  const Bytes probe(Data(), m_size);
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
    if (pid > kMaxPid || m_clock_of_pid[pid] != 0 || m_pids.size() >= kMaxSelected) continue;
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
      const auto packet = Bytes(Data() + m_probe_packets[i], kPacketSize).first<kPacketSize>();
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
  const std::span<const std::uint8_t, kPacketSize> packet(Data() + offset, kPacketSize);
  const std::uint16_t pid = Read13(packet, 1);
  const std::uint8_t index = m_clock_of_pid[pid];
  if (index == 0) return;
  const std::int64_t time = m_timed ? m_clocks[index - 1u].Next(packet) : 0;
  m_batch.push_back({packet.subspan<4, kPayloadSize>(), time, pid});
}

// Moves the bytes not yet done to the front, dropping the probe's buffer for
// one of a chunk once the probe is delivered; in place, moves the window on.
void StreamReader::Compact() {
  const std::size_t left = m_size - m_done;
  if (m_source == nullptr) {
    m_memory_done += m_done;
  } else if (m_buffer.size() != kChunkCapacity) {
    ByteBuffer chunk(std::max(kChunkCapacity, left));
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
    ReadMore(std::max(kChunkCapacity, m_size));
    const Bytes window(Data(), m_size);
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
    ReadMore(std::max(kChunkCapacity, m_size));
    const std::size_t take = m_at_end ? m_size : m_size / kGroup * kGroup;
    if (take == 0) {
      if (m_at_end) return {};
      continue;
    }
    const std::size_t packets = take / kT42PacketSize;
    const std::size_t payloads = (packets + kT42PacketsPerPayload - 1) / kT42PacketsPerPayload;
    m_t42_payloads.resize(payloads * kPayloadSize);
    T42ToPayloads(Bytes(Data(), take), m_t42_payloads);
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
  ts.m_bytes = std::move(bytes);
  ts.m_options = {forced_pid, format};
  StreamReader reader(Bytes(ts.m_bytes), ts.m_options);
  ts.m_error = reader.Open();
  ts.m_services = reader.services();
  ts.m_from_tables = reader.from_tables();
  ts.m_format = reader.format();
  // Read to the end for the counts, taking the services' payloads on the way.
  std::vector<std::uint16_t> pids;
  for (const Service& service : ts.m_services) pids.push_back(service.teletext_pid);
  reader.Select(pids);
  ts.m_read_pids.assign(reader.selected().begin(), reader.selected().end());
  for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) {
    ts.m_payloads.insert(ts.m_payloads.end(), batch.begin(), batch.end());
    // Payloads made from T42 are the reader's only until its next batch.
    if (ts.m_format == InputFormat::kT42) {
      for (const TimedPayload& payload : batch) ts.m_made.insert(ts.m_made.end(), payload.bytes.begin(), payload.bytes.end());
    }
  }
  if (ts.m_format == InputFormat::kT42) {
    for (std::size_t i = 0; i < ts.m_payloads.size(); ++i) {
      ts.m_payloads[i].bytes = std::span<const std::uint8_t>(ts.m_made).subspan(i * kPayloadSize).first<kPayloadSize>();
    }
  }
  ts.m_packet_count = static_cast<std::size_t>(reader.packet_count());
  ts.m_skipped_bytes = static_cast<std::size_t>(reader.skipped_bytes());
  ts.m_truncated_bytes = static_cast<std::size_t>(reader.truncated_bytes());
  return ts;
}

std::vector<TimedPayload> TransportStream::Payloads(std::uint16_t pid) const& {
  std::vector<TimedPayload> out;
  if (std::find(m_read_pids.begin(), m_read_pids.end(), pid) != m_read_pids.end()) {
    std::copy_if(m_payloads.begin(), m_payloads.end(), std::back_inserter(out),
                 [pid](const TimedPayload& payload) { return payload.pid == pid; });
    return out;
  }
  if (m_format == InputFormat::kT42) return out;  // its one PID is read above
  StreamReader reader(Bytes(m_bytes), m_options);
  if (reader.Open() != m_error) return out;
  reader.Select(pid);
  for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) out.insert(out.end(), batch.begin(), batch.end());
  return out;
}

}  // namespace stream
