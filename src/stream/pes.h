#pragma once
// The time line of a teletext PID: the PTS of its PES packets, unwrapped, with
// discontinuities closed up, given to every payload the PID carries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "stream/packet_sync.h"

namespace stream {

// Where the PES packet in this payload starts its data, or nullopt when the
// payload does not start a PES packet with an optional header.
std::optional<std::size_t> PesDataOffset(Bytes payload);

// The PTS of the PES packet these bytes begin, if its header carries one.
std::optional<std::int64_t> ReadPesPts(std::span<const std::uint8_t> payload);

// The PTS a packet of the PID brings, if it begins a PES packet with one.
std::optional<std::int64_t> PacketPts(const PacketView& packet);

// Maps raw 33-bit PTS values onto a time line that never goes backwards. A
// PTS that leaves the line (a discontinuity) is taken only when the next one
// carries on from it; until then its PES keeps the time before it, and one
// that the next PTS does not confirm (a damaged one) is forgotten. A step
// forward within the line that the next PTS takes back is undone too.
class PtsTimeline {
 public:
  std::int64_t Next(std::int64_t pts);

 private:
  void Advance(std::int64_t step);

  std::optional<std::int64_t> m_candidate;  // off the line, awaiting the next PTS
  std::int64_t m_last_pts = 0;
  std::int64_t m_previous_pts = 0;  // the one before m_last_pts on the line
  std::int64_t m_last_step = 0;     // from it to m_last_pts
  std::int64_t m_unwrapped = 0;
  std::int64_t m_offset = 0;
  std::int64_t m_last_time = 0;
  bool m_started = false;
};

// The time of each payload of one PID in stream order. Payloads before the
// first PTS get the first PTS; a PID without one gets a nominal 200 packets
// a second, whatever PTS come later.
class PayloadClock {
 public:
  static constexpr std::int64_t kNominalPacketTicks = 90000 / 200;

  // first_pts: the PID's first PTS, found ahead; none for nominal times.
  explicit PayloadClock(std::optional<std::int64_t> first_pts);
  std::int64_t Next(std::span<const std::uint8_t, kPacketSize> packet);

 private:
  PtsTimeline m_timeline;
  bool m_nominal;
  std::int64_t m_time;
  std::int64_t m_count = 0;
};

}  // namespace stream
