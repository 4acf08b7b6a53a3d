#pragma once
// Reads a captured MPEG transport stream for the stand-in host: which services
// carry teletext, and the packets of one PID as a filter would deliver them.
// Standard C++ only; every read is bounds-checked, whatever the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::size_t kPacketSize = 188;
inline constexpr std::size_t kPayloadSize = 184;  // packet less its 4-byte header
inline constexpr std::uint16_t kMaxPid = 0x1FFF;

// T42: the teletext packets alone, as archives keep them: 42 bytes each (two
// address bytes, 40 data bytes) in ETS bit order, without timing. Such a file
// is read as a bare teletext PID, kT42Pid unless a PID is forced.
inline constexpr std::size_t kT42PacketSize = 42;
inline constexpr std::uint16_t kT42Pid = 0x0042;

enum class ReadError { kNone, kEmptyFile, kNotTransportStream, kNoTeletext };

enum class InputFormat { kTransportStream, kT42 };

std::string_view Describe(ReadError error);

// One entry of a teletext descriptor.
struct TeletextEntry {
  std::string language;    // ISO 639 code, three letters
  std::uint8_t type = 0;   // 1 initial page, 2 subtitles, 5 subtitles for the hard of hearing...
  std::uint16_t page = 0;  // magazine and page in hex digits as shown: 0x888, 0x100
};

struct Service {
  std::string name;                // 8-bit text as broadcast
  std::uint16_t service_id = 0;    // program number; 0 for a bare PID
  std::uint16_t teletext_pid = 0;
  std::vector<TeletextEntry> entries;  // empty for a bare PID
};

struct TimedPayload {
  std::span<const std::uint8_t, kPayloadSize> bytes;  // bytes 4..187 of the packet, verbatim
  std::int64_t time_90k = 0;  // PTS of the PES the packet belongs to, unwrapped
};

class TransportStream {
 public:
  // bytes: the whole file. forced_pid: list that PID alone, as a bare stream,
  // whatever the tables say. format: what the bytes are; when not given, a
  // file without transport-stream packets that looks like T42 is read as T42.
  static TransportStream Read(std::vector<std::uint8_t> bytes,
                              std::optional<std::uint16_t> forced_pid = std::nullopt,
                              std::optional<InputFormat> format = std::nullopt);

  TransportStream(TransportStream&&) noexcept = default;
  TransportStream& operator=(TransportStream&&) noexcept = default;
  TransportStream(const TransportStream&) = delete;
  TransportStream& operator=(const TransportStream&) = delete;

  ReadError error() const { return m_error; }
  const std::vector<Service>& services() const { return m_services; }
  std::size_t file_size() const { return m_file_size; }
  std::size_t packet_count() const { return m_packets.size(); }
  std::size_t skipped_bytes() const { return m_skipped_bytes; }      // junk where sync was lost
  std::size_t truncated_bytes() const { return m_truncated_bytes; }  // partial last packet
  bool from_tables() const { return m_from_tables; }  // services came from PAT/PMT
  InputFormat format() const { return m_format; }
  // For T42 input the packet count is of the transport-stream packets made
  // from it, and truncated_bytes() is a partial last T42 packet.

  // The PID's packets in file order. Times never decrease: wraps are unwrapped,
  // jumps are closed up, packets before the first PTS get the first PTS, and a
  // PID without any PTS gets a nominal 200 packets a second. The spans point
  // into this object, so a temporary cannot hand them out.
  std::vector<TimedPayload> Payloads(std::uint16_t pid) const&;
  std::vector<TimedPayload> Payloads(std::uint16_t pid) const&& = delete;

  // PIDs whose PES packets carry teletext, ascending.
  std::vector<std::uint16_t> FindTeletextPids() const;

 private:
  TransportStream() = default;
  void FindPackets();
  void ReadTables();
  void ReadT42(std::uint16_t pid);

  std::vector<std::uint8_t> m_bytes;
  std::size_t m_file_size = 0;
  std::vector<std::size_t> m_packets;  // offsets of whole, synchronised packets
  std::vector<Service> m_services;
  ReadError m_error = ReadError::kNone;
  std::size_t m_skipped_bytes = 0;
  std::size_t m_truncated_bytes = 0;
  bool m_from_tables = false;
  InputFormat m_format = InputFormat::kTransportStream;
};

// Whether a file is T42 rather than anything else: a whole number of packets,
// nearly all with address bytes that are Hamming 8/4 code words.
bool LooksLikeT42(std::span<const std::uint8_t> bytes);

// T42 packets as a filter would deliver them: each a data unit of id 0x02
// in transmission bit order, four to a 184-byte payload, the last payload
// filled with stuffing units. A partial last packet is dropped.
std::vector<std::uint8_t> T42ToPayloads(std::span<const std::uint8_t> t42);

// CRC-32 as used by PSI sections; a whole section including its CRC gives 0.
std::uint32_t SectionCrc32(std::span<const std::uint8_t> data);

// DVB text (service names) to plain 8-bit: drops the character-table selector
// and the control codes.
std::string DvbTextToString(std::span<const std::uint8_t> text);

std::string BarePidName(std::uint16_t pid);

// The payload of a packet, after its adaptation field; empty when it has none.
std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t, kPacketSize> packet);

// The PTS of the PES packet these bytes begin, if its header carries one.
std::optional<std::int64_t> ReadPesPts(std::span<const std::uint8_t> payload);

}  // namespace host
