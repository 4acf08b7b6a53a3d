#include "stream/packet_sync.h"

#include <algorithm>

namespace stream {

std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t, kPacketSize> packet) {
  const int adaptation = (packet[3] >> 4) & 0x03;
  std::size_t start = 4;
  if (adaptation & 0x02) start += 1 + std::size_t{packet[4]};
  if ((adaptation & 0x01) && start < kPacketSize) return packet.subspan(start);
  return {};
}

PacketView ViewPacket(std::span<const std::uint8_t, kPacketSize> packet) {
  PacketView view;
  view.error = (packet[1] & 0x80) != 0;
  view.unit_start = (packet[1] & 0x40) != 0;
  view.pid = Read13(packet, 1);
  view.continuity = packet[3] & 0x0F;
  view.payload = PacketPayload(packet);
  return view;
}

// Only a stream too small for a full run may have a shorter one, all of it;
// after junk near the end, the few packets left are given up.
bool PacketSync::SyncedAt(Bytes window, std::size_t at, bool at_end, std::size_t stride) const {
  const std::size_t size = window.size();
  if (size - at < kPacketSize) return false;
  std::size_t needed = kSyncRun;
  if (at_end) {
    const std::size_t left = (size - at + stride - 1) / stride;  // a partial one too
    // (An M2TS stream's first sync byte follows its first arrival time.)
    const std::size_t start = stride == kPacketSize ? 0 : kM2tsPacketSize - kPacketSize;
    if (left < kSyncRun && m_done + at != start) return false;
    needed = std::min(kSyncRun, left);
    // And a short one ends with a whole packet.
    if (stride != kPacketSize && needed < kSyncRun && (size - at) % stride != kPacketSize) return false;
  }
  for (std::size_t i = 0; i < needed; ++i) {
    if (at + i * stride >= size || window[at + i * stride] != kSyncByte) return false;
  }
  return true;
}

std::size_t PacketSync::LocksAt(Bytes window, std::size_t at, bool at_end) {
  if (window[at] != kSyncByte) return kNoLock;
  const std::size_t other = m_stride == kPacketSize ? kM2tsPacketSize : kPacketSize;
  for (const std::size_t stride : {m_stride, other}) {
    if (!SyncedAt(window, at, at_end, stride)) continue;
    m_stride = stride;
    if (stride == kPacketSize) return at;
    // The arrival time's high bytes stay the same for many packets, so a
    // sync byte among them repeats every 192 bytes too, three or four bytes
    // before the packet's; the packet's own header can repeat one only a
    // byte or two on (in its PID).
    for (const std::size_t later : {std::size_t{4}, std::size_t{3}}) {
      if (at + later < window.size() && SyncedAt(window, at + later, at_end, stride)) return at + later;
    }
    return at;
  }
  return kNoLock;
}

}  // namespace stream
