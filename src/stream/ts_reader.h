#pragma once
// Reads a captured MPEG transport stream (or a T42 file) for the stand-in
// host, ttxdump and ttxgen: which services carry teletext, and the packets of
// one PID as a filter would deliver them. StreamReader reads any size in
// fixed-size chunks, taking what it needs up front (the format, the services,
// the first PTS) from the stream's start, from a source or in place from
// memory; TransportStream is a whole stream held in memory, read by it.
// Standard C++ only; every read is bounds-checked, whatever the input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stream/packet_sync.h"
#include "stream/pes.h"
#include "stream/psi.h"
#include "stream/sections.h"
#include "stream/t42.h"

namespace stream {

enum class ReadError { kNone, kEmptyFile, kNotTransportStream, kNoTeletext, kReadFailed };

enum class InputFormat { kTransportStream, kT42 };

std::string_view Describe(ReadError error);

struct TimedPayload {
  std::span<const std::uint8_t, kPayloadSize> bytes;  // bytes 4..187 of the packet, verbatim
  std::int64_t time_90k = 0;  // PTS of the PES the packet belongs to, unwrapped
  std::uint16_t pid = 0;
};

// Where the bytes come from: a file, a pipe, memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into data, at least one unless the input has ended (0);
  // -1 on a read error. A pipe gives what it has rather than waiting to fill.
  virtual std::ptrdiff_t Read(std::uint8_t* data, std::size_t size) = 0;
  // After a read error: ": " and why, or nothing.
  virtual std::string ErrorText() const { return {}; }
};

struct ReaderOptions {
  // List that PID alone, as a bare stream, whatever the tables say; it keeps
  // the teletext descriptor's entries the PMT gives it (their languages).
  std::optional<std::uint16_t> forced_pid;
  // What the bytes are; when not given, input without transport-stream
  // packets that looks like T42 is read as T42.
  std::optional<InputFormat> format;
};

// Bytes the reader writes before it reads them, grown without zeroing: zeroing
// the probe and a chunk for every stream cost more than reading a small one.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::size_t size) : m_bytes(new std::uint8_t[size]), m_size(size) {}
  std::uint8_t* data() { return m_bytes.get(); }
  const std::uint8_t* data() const { return m_bytes.get(); }
  std::size_t size() const { return m_size; }
  // Grows to size, keeping the first keep bytes.
  void Grow(std::size_t size, std::size_t keep);

 private:
  std::unique_ptr<std::uint8_t[]> m_bytes;
  std::size_t m_size = 0;
};

class StreamReader {
 public:
  // The start of the stream read before anything is decided: the tables come
  // round in well under a second of broadcast, which this holds many times.
  static constexpr std::size_t kProbeLimit = 4 << 20;
  // The probe is judged at this size and at each double of it up to the
  // limit, however many bytes each read brings, so that what is decided does
  // not depend on how the source hands the bytes over.
  static constexpr std::size_t kFirstProbeStep = 64 << 10;
  // A stream without a PAT among this many teletext PES packets (some
  // seconds) is taken as a bare PID; one whose PAT came waits this long for
  // a missing SDT.
  static constexpr std::size_t kProbePesStarts = 100;
  // Small enough to stay in the cache between the read and the decoding.
  static constexpr std::size_t kChunkSize = 256 << 10;
  // PIDs that Select takes at once; the rest are left out.
  static constexpr std::size_t kMaxSelected = 0xFF;

  StreamReader(ByteSource& source, ReaderOptions options = {});
  // Bytes held in memory, read in place as a source would be read (the same
  // probe, the same decisions): the payloads' bytes of a transport stream
  // point into memory and hold as long as it does.
  explicit StreamReader(Bytes memory, ReaderOptions options = {});
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // Reads the stream's start: what it is and which services it has.
  ReadError Open();
  const std::vector<Service>& services() const { return m_services; }
  bool from_tables() const { return m_from_tables; }  // services came from PAT/PMT
  InputFormat format() const { return m_format; }

  // Chooses the PIDs whose payloads Next gives; after Open, before Next.
  // Untimed, every payload's time is 0 and no PES header is looked at.
  void Select(std::uint16_t pid, bool timed = true);
  void Select(std::span<const std::uint16_t> pids, bool timed = true);
  // What Select took: each PID once, in order, kMaxSelected at most.
  std::span<const std::uint16_t> selected() const { return m_pids; }
  // The PIDs' next payloads in stream order; empty at the end of the input
  // or after a read error. Times never decrease on a PID (see PayloadClock),
  // each timed on its own. The spans hold until the next call.
  std::span<const TimedPayload> Next();

  bool read_failed() const { return m_read_failed; }
  std::uint64_t bytes_read() const { return m_bytes_read; }
  std::uint64_t packet_count() const { return m_packet_count; }  // of T42 input, payloads made
  std::uint64_t skipped_bytes() const { return m_sync.skipped_bytes(); }
  std::uint64_t truncated_bytes() const;

 private:
  // The bytes read and not yet dropped: in m_buffer, or in place in m_memory.
  const std::uint8_t* Data() const { return m_source ? m_buffer.data() : m_memory.data() + m_memory_done; }
  bool ReadMore(std::size_t limit);
  void SyncProbe();
  bool ProbeDone();
  ReadError Decide();
  std::optional<std::int64_t> FirstPts(std::uint16_t pid) const;
  void TakePacket(std::size_t offset);
  std::span<const TimedPayload> NextT42();
  void Compact();

  ByteSource* m_source = nullptr;      // or, when null, reading m_memory
  Bytes m_memory;
  std::size_t m_memory_done = 0;       // of m_memory, bytes dropped from the front
  ReaderOptions m_options;
  ByteBuffer m_buffer;                 // the probe, then the chunk being read
  std::size_t m_size = 0;              // of Data(), the bytes read into it
  std::size_t m_done = 0;              // of Data(), bytes the sync (or T42) has done
  bool m_at_end = false;
  bool m_read_failed = false;
  bool m_probing = true;
  std::uint64_t m_bytes_read = 0;
  std::uint64_t m_packet_count = 0;
  PacketSync m_sync;
  std::vector<std::size_t> m_probe_packets;  // offsets in Data()
  std::size_t m_probe_step = kFirstProbeStep;  // the size at which the probe is judged next
  ServiceTables m_tables;
  TeletextPids m_teletext;

  std::vector<Service> m_services;
  bool m_from_tables = false;
  InputFormat m_format = InputFormat::kTransportStream;

  bool m_selected = false;
  bool m_timed = true;
  std::vector<std::uint16_t> m_pids;
  std::vector<PayloadClock> m_clocks;                 // of m_pids, in order
  std::vector<std::uint8_t> m_clock_of_pid;  // by PID: index in m_clocks + 1, or 0
  std::vector<TimedPayload> m_batch;
  std::vector<std::uint8_t> m_t42_payloads;
};

// The whole stream in memory, for tests and tools that hold it anyway: read
// by a StreamReader in place, so that it decides as a file of the same bytes.
class TransportStream {
 public:
  // bytes: the whole file; the options as for StreamReader.
  static TransportStream Read(std::vector<std::uint8_t> bytes,
                              std::optional<std::uint16_t> forced_pid = std::nullopt,
                              std::optional<InputFormat> format = std::nullopt);

  TransportStream(TransportStream&&) noexcept = default;
  TransportStream& operator=(TransportStream&&) noexcept = default;
  TransportStream(const TransportStream&) = delete;
  TransportStream& operator=(const TransportStream&) = delete;

  ReadError error() const { return m_error; }
  const std::vector<Service>& services() const { return m_services; }
  std::size_t file_size() const { return m_bytes.size(); }
  std::size_t packet_count() const { return m_packet_count; }
  std::size_t skipped_bytes() const { return m_skipped_bytes; }
  std::size_t truncated_bytes() const { return m_truncated_bytes; }
  bool from_tables() const { return m_from_tables; }
  InputFormat format() const { return m_format; }
  // For T42 input the packet count is of the payloads made from it, and
  // truncated_bytes() is a partial last T42 packet.

  // The PID's payloads in file order, timed as StreamReader times them. The
  // spans point into this object, so a temporary cannot hand them out.
  std::vector<TimedPayload> Payloads(std::uint16_t pid) const&;
  std::vector<TimedPayload> Payloads(std::uint16_t pid) const&& = delete;

 private:
  TransportStream() = default;

  std::vector<std::uint8_t> m_bytes;
  ReaderOptions m_options;
  ReadError m_error = ReadError::kNone;
  std::vector<Service> m_services;
  bool m_from_tables = false;
  InputFormat m_format = InputFormat::kTransportStream;
  std::size_t m_packet_count = 0;
  std::size_t m_skipped_bytes = 0;
  std::size_t m_truncated_bytes = 0;
  // The services' PIDs, read once with the counts, and their payloads in
  // stream order; those made from T42 have their bytes in m_made.
  std::vector<std::uint16_t> m_read_pids;
  std::vector<TimedPayload> m_payloads;
  std::vector<std::uint8_t> m_made;
};

}  // namespace stream
