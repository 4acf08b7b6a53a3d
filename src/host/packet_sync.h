#pragma once
// Finding the 188-byte packets of a transport stream in bytes that arrive in
// pieces: locks on where sync bytes repeat, skips junk, and never hands out a
// torn packet. Works on a window of bytes that the caller slides along.

#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

inline constexpr std::size_t kPacketSize = 188;
inline constexpr std::size_t kPayloadSize = 184;  // packet less its 4-byte header
inline constexpr std::uint16_t kMaxPid = 0x1FFF;
inline constexpr std::uint8_t kSyncByte = 0x47;

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t Read16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint16_t Read13(Bytes b, std::size_t at) { return Read16(b, at) & 0x1FFF; }
inline std::uint16_t Read12(Bytes b, std::size_t at) { return Read16(b, at) & 0x0FFF; }

// The payload of a packet, after its adaptation field; empty when it has none.
std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t, kPacketSize> packet);

struct PacketView {
  std::uint16_t pid = 0;
  bool error = false;
  bool unit_start = false;
  std::uint8_t continuity = 0;
  Bytes payload;  // after the adaptation field; empty when there is none
};

PacketView ViewPacket(std::span<const std::uint8_t, kPacketSize> packet);

class PacketSync {
 public:
  // Consecutive sync bytes needed to trust a packet boundary: one 0x47 in junk
  // is common, five at 188-byte steps are not.
  static constexpr std::size_t kSyncRun = 5;
  // Bytes past a position needed to judge it before the stream has ended.
  static constexpr std::size_t kLookahead = kSyncRun * kPacketSize + 1;

  // window: the bytes from the first one not yet done. Calls on_packet(offset)
  // with the offset in window of each whole packet, and returns how many bytes
  // of window are done; the rest must lead the next window. at_end: nothing
  // follows window, so its tail is judged as the end of the stream.
  template <typename F>
  std::size_t Find(Bytes window, bool at_end, F&& on_packet);

  std::uint64_t skipped_bytes() const { return m_skipped; }      // junk where sync was lost
  std::uint64_t truncated_bytes() const { return m_truncated; }  // partial last packet

 private:
  bool SyncedAt(Bytes window, std::size_t at, bool at_end) const;

  std::uint64_t m_done = 0;  // stream offset of the window's first byte
  std::uint64_t m_skipped = 0;
  std::uint64_t m_truncated = 0;
  bool m_locked = false;
};

template <typename F>
std::size_t PacketSync::Find(Bytes window, bool at_end, F&& on_packet) {
  const std::size_t size = window.size();
  const auto judged = [&](std::size_t at) { return at_end ? at < size : size - at >= kLookahead && at < size; };
  std::size_t at = 0;
  while (judged(at)) {
    // Locked on, a packet is taken when the next one starts with a sync byte
    // too, so a torn packet is skipped rather than delivered.
    if (m_locked) {
      const bool sync = window[at] == kSyncByte;
      if (sync && size - at < kPacketSize) {  // only at the end
        m_truncated = size - at;
        at = size;
        break;
      }
      const std::size_t next = at + kPacketSize;
      if (sync && (next >= size || window[next] == kSyncByte)) {
        on_packet(at);
        at = next;
        continue;
      }
      m_locked = false;
    }
    const std::size_t search_from = at;
    while (judged(at) && !SyncedAt(window, at, at_end)) ++at;
    m_skipped += at - search_from;
    if (!judged(at)) break;
    on_packet(at);
    at += kPacketSize;
    m_locked = true;
  }
  m_done += at;
  return at;
}

}  // namespace host
