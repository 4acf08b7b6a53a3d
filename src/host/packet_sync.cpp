#include "host/packet_sync.h"

#include <algorithm>

namespace host {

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
bool PacketSync::SyncedAt(Bytes window, std::size_t at, bool at_end) const {
  const std::size_t size = window.size();
  if (size - at < kPacketSize) return false;
  std::size_t needed = kSyncRun;
  if (at_end) {
    const std::size_t left = (size - at + kPacketSize - 1) / kPacketSize;  // a partial one too
    if (left < kSyncRun && m_done + at != 0) return false;
    needed = std::min(kSyncRun, left);
  }
  for (std::size_t i = 0; i < needed; ++i) {
    if (window[at + i * kPacketSize] != kSyncByte) return false;
  }
  return true;
}

}  // namespace host
