#pragma once
// PSI sections: reassembling them from a PID's packets, checking their CRC,
// and walking descriptor loops.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/packet_sync.h"

namespace stream {

// CRC-32 as used by PSI sections; a whole section including its CRC gives 0.
std::uint32_t SectionCrc32(std::span<const std::uint8_t> data);

// A long-form section that is current and passes its CRC; the body lies
// between the 8-byte header and the CRC.
std::optional<Bytes> SectionBody(Bytes section, std::uint8_t table_id);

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

}  // namespace stream
