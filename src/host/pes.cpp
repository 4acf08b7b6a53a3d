#include "host/pes.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::int64_t kPtsModulus = std::int64_t{1} << 33;
// PTS steps beyond these are discontinuities, not time passing.
constexpr std::int64_t kMaxForwardStep = 10 * 90000;
constexpr std::int64_t kMaxBackwardStep = 90000;

}  // namespace

std::optional<std::size_t> PesDataOffset(Bytes payload) {
  if (payload.size() < 9 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1) {
    return std::nullopt;
  }
  return 9 + std::size_t{payload[8]};
}

std::optional<std::int64_t> ReadPesPts(std::span<const std::uint8_t> payload) {
  if (!PesDataOffset(payload) || payload.size() < 14) return std::nullopt;
  switch (payload[3]) {  // stream ids without the optional PES header
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
      return std::nullopt;
    default:
      break;
  }
  if ((payload[6] & 0xC0) != 0x80 || (payload[7] & 0x80) == 0 || payload[8] < 5) {
    return std::nullopt;
  }
  const std::int64_t high = (payload[9] >> 1) & 0x07;
  const std::int64_t middle = Read16(payload, 10) >> 1;
  const std::int64_t low = Read16(payload, 12) >> 1;
  return (high << 30) | (middle << 15) | low;
}

std::optional<std::int64_t> PacketPts(const PacketView& packet) {
  if (packet.error || !packet.unit_start) return std::nullopt;
  return ReadPesPts(packet.payload);
}

std::int64_t PtsTimeline::Next(std::int64_t pts) {
  if (!m_started) {
    m_started = true;
    m_last_pts = m_unwrapped = m_last_time = pts;
    return pts;
  }
  // The step modulo 2^33, as a mask: PTS come once a packet.
  std::int64_t step = (pts - m_last_pts) & (kPtsModulus - 1);
  if (step >= kPtsModulus / 2) step -= kPtsModulus;  // a step back, not a wrap
  m_last_pts = pts;
  m_unwrapped += step;
  // A jump is closed up; a small step back is jitter that time catches up with.
  if (step > kMaxForwardStep || step < -kMaxBackwardStep) m_offset -= step;
  m_last_time = std::max(m_last_time, m_unwrapped + m_offset);
  return m_last_time;
}

PayloadClock::PayloadClock(std::optional<std::int64_t> first_pts)
    : m_nominal(!first_pts), m_time(first_pts.value_or(0)) {}

std::int64_t PayloadClock::Next(std::span<const std::uint8_t, kPacketSize> packet) {
  if (m_nominal) return m_count++ * kNominalPacketTicks;
  // Only a packet that begins a PES packet, without the error flag, brings one.
  if ((packet[1] & 0xC0) != 0x40) return m_time;
  if (const auto pts = PacketPts(ViewPacket(packet))) m_time = m_timeline.Next(*pts);
  return m_time;
}

}  // namespace host
