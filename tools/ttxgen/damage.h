#pragma once

// Faults of the transport layer on the teletext PIDs, as poor reception and
// careless multiplexers make them: packets lost and repeated, adaptation
// fields that push the data units off their 46-byte grid, PES packets cut
// short. The bit errors of the data units are the generator's own.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ttxgen {

struct TransportDamage {
  bool discontinuities = false;    // packets lost and repeated: continuity counter jumps
  bool adaptation_fields = false;  // each PES re-packed behind an adaptation field, stuffing at its end
  bool truncated_pes = false;      // every third PES or so loses its last packets
  bool Any() const { return discontinuities || adaptation_fields || truncated_pes; }
};

struct DamageReport {
  uint64_t lost_packets = 0;
  uint64_t repeated_packets = 0;
  uint64_t adaptation_fields = 0;
  uint64_t truncated_pes = 0;
};

// "discontinuities", "adaptation" and "truncated", comma-separated; empty when
// the list names anything else.
std::optional<TransportDamage> ParseTransportDamage(std::string_view list);

// Damages the PES packets on these PIDs whose PTS is before until_pts (one
// without a PTS counts as before); the other packets keep their bytes,
// except that continuity counters run on after re-packed ones. bytes: whole
// 188-byte packets.
DamageReport DamageTransportStream(std::vector<uint8_t>& bytes, std::span<const uint16_t> pids,
                                   const TransportDamage& damage, uint64_t until_pts, uint64_t seed);

}  // namespace ttxgen
