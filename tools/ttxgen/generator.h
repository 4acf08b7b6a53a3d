#pragma once

// Turns a parsed description into a transport stream: per service a page
// carousel over the magazines, subtitle cues on time, time-filling headers
// with the running clock, one PES per service and 25 fps frame, and optional
// bit errors in the data units.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoder/pes.h"
#include "encoder/ts_muxer.h"
#include "ttxgen/damage.h"
#include "ttxgen/description.h"

namespace ttxgen {

// PTS of frame 0; frame n is 3600 ticks later per frame.
constexpr uint64_t kFirstPts = 10 * ttxenc::kPtsPerSecond;

// A fixed number of bit errors in a share of the data units, at random
// places among the 42 bytes of their teletext packet: reception tests at a
// known damage per unit.
struct UnitErrors {
  int bits = 0;        // distinct bits flipped in each unit hit, 0..336
  double share = 1.0;  // of the units hit, 0..1
};

// Overrides of the description's own settings, as the command line gives them.
struct GenerateOptions {
  bool bare = false;
  std::optional<int64_t> frames;
  std::optional<double> error_rate;
  UnitErrors unit_errors;
  std::optional<uint64_t> seed;
  TransportDamage damage;
  // Bit errors and damage only in the first frames, clean from there on.
  std::optional<int64_t> damage_frames;
};

struct ServiceReport {
  std::string name;
  size_t pages = 0;     // carousel pages (subtitle pages not counted)
  size_t subpages = 0;
  int units_per_frame = 0;
  // Frame whose PES completed the first transmission of every carousel page,
  // and of every subpage; -1 if the stream ended first.
  int64_t all_pages_frame = -1;
  int64_t all_subpages_frame = -1;
};

struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<ServiceReport> services;
  int64_t frames = 0;
  uint64_t data_unit_bits = 0;  // bits the errors could hit
  uint64_t flipped_bits = 0;
  DamageReport damage;
};

Stream GenerateStream(const Description& description, const GenerateOptions& options = {});

// "hh:mm:ss" of seconds after midnight, wrapping at 24 h.
std::string ClockText(int64_t seconds);

// Data units per PES so that header and units fill whole TS packets (4n - 1).
constexpr size_t RoundUpToPackets(size_t units) { return (units + 1 + 3) / 4 * 4 - 1; }

}  // namespace ttxgen
