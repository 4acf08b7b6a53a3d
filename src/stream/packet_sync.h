#pragma once
// Finding the 188-byte packets of a transport stream in bytes that arrive in
// pieces: locks on where sync bytes repeat, skips junk, and never hands out a
// torn packet. Works on a window of bytes that the caller slides along.
// M2TS (Blu-ray, many recorders) is found the same way: each packet there
// has a 4-byte arrival time before it, so its sync bytes repeat every 192.

#include <cstddef>
#include <cstdint>
#include <span>

namespace stream {

inline constexpr std::size_t kPacketSize = 188;
inline constexpr std::size_t kPayloadSize = 184;  // packet less its 4-byte header
inline constexpr std::uint16_t kMaxPid = 0x1FFF;
inline constexpr std::uint8_t kSyncByte = 0x47;
inline constexpr std::size_t kM2tsPacketSize = 192;  // a 4-byte arrival time, then the packet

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
  static constexpr std::size_t kLookahead = kSyncRun * kM2tsPacketSize + 1;

  // window: the bytes from the first one not yet done. Calls on_packet(offset)
  // with the offset in window of each whole 188-byte packet (of M2TS, past
  // its arrival time), and returns how many bytes
  // of window are done; the rest must lead the next window. at_end: nothing
  // follows window, so its tail is judged as the end of the stream.
  template <typename F>
  std::size_t Find(Bytes window, bool at_end, F&& on_packet);

  std::uint64_t skipped_bytes() const { return m_skipped; }      // junk where sync was lost
  std::uint64_t truncated_bytes() const { return m_truncated; }  // partial last packet
  // The spacing of the sync bytes last locked on: 188, or 192 for M2TS.
  std::size_t stride() const { return m_stride; }

 private:
  bool SyncedAt(Bytes window, std::size_t at, bool at_end, std::size_t stride) const;
  // Where a run of sync bytes starting at or just after at locks on, at the
  // stride last locked on or else at the other one, which it then becomes;
  // kNoLock when none does.
  static constexpr std::size_t kNoLock = ~std::size_t{0};
  std::size_t LocksAt(Bytes window, std::size_t at, bool at_end);

  std::uint64_t m_done = 0;  // stream offset of the window's first byte
  std::uint64_t m_skipped = 0;
  std::uint64_t m_truncated = 0;
  bool m_locked = false;
  bool m_ever_locked = false;
  std::size_t m_stride = kPacketSize;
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
      const std::size_t next = at + m_stride;
      if (sync && (next >= size || window[next] == kSyncByte)) {
        on_packet(at);
        at = std::min(next, size);
        continue;
      }
      m_locked = false;
    }
    const std::size_t search_from = at;
    std::size_t lock = kNoLock;
    for (; judged(at); ++at) {
      lock = LocksAt(window, at, at_end);
      if (lock != kNoLock) break;
    }
    if (lock == kNoLock) {
      m_skipped += at - search_from;
      break;
    }
    at = lock;
    m_skipped += at - search_from;
    // The arrival time before the first M2TS packet is not junk, in whichever
    // window the search passed it (every byte before the first lock was
    // counted); after lost sync, the one of the packet found stands for the
    // four bytes before the search, which were.
    if (m_stride != kPacketSize && !m_ever_locked) m_skipped -= std::min<std::uint64_t>(4, m_done + at);
    m_ever_locked = true;
    on_packet(at);
    at = std::min(at + m_stride, size);
    m_locked = true;
  }
  m_done += at;
  return at;
}

}  // namespace stream
