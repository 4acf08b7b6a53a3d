#include "stream/pes.h"

#include <algorithm>

namespace stream {
namespace {

constexpr std::int64_t kPtsModulus = std::int64_t{1} << 33;
// PTS steps beyond these are discontinuities, not time passing.
constexpr std::int64_t kMaxForwardStep = 10 * 90000;
constexpr std::int64_t kMaxBackwardStep = 90000;

// The step from one PTS to the next modulo 2^33, as a mask: a step back is
// negative, not a wrap.
std::int64_t PtsStep(std::int64_t from, std::int64_t to) {
  std::int64_t step = (to - from) & (kPtsModulus - 1);
  if (step >= kPtsModulus / 2) step -= kPtsModulus;
  return step;
}

bool Continues(std::int64_t step) { return step <= kMaxForwardStep && step >= -kMaxBackwardStep; }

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
  const std::int64_t step = PtsStep(m_last_pts, pts);
  if (Continues(step)) {
    m_candidate.reset();
    Advance(step);
  } else if (m_last_step > kMaxBackwardStep && Continues(PtsStep(m_previous_pts, pts))) {
    // The PTS before was a lone step forward within the window, a damaged
    // one: the line goes on from the one before it, and time waits for it.
    m_unwrapped -= m_last_step;
    m_last_pts = m_previous_pts;
    m_candidate.reset();
    Advance(PtsStep(m_last_pts, pts));
  } else if (m_candidate && Continues(PtsStep(*m_candidate, pts))) {
    // A real discontinuity: closed up, so time goes on from where it was.
    const std::int64_t jump = PtsStep(m_last_pts, *m_candidate);
    m_offset -= jump;
    m_unwrapped += jump;
    m_last_pts = *m_candidate;
    m_candidate.reset();
    Advance(PtsStep(m_last_pts, pts));
  } else {
    m_candidate = pts;
  }
  return m_last_time;
}

// A small step back is jitter that time catches up with.
void PtsTimeline::Advance(std::int64_t step) {
  m_previous_pts = m_last_pts;
  m_last_step = step;
  m_last_pts = (m_last_pts + step) & (kPtsModulus - 1);
  m_unwrapped += step;
  m_last_time = std::max(m_last_time, m_unwrapped + m_offset);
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

}  // namespace stream
