#pragma once

#include <cmath>
#include <cstdint>

namespace ttxgen {

// SplitMix64: small, and the same sequence on every compiler, which the
// standard distributions do not promise.
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // True with this probability (0..1).
  bool Chance(double probability) { return Next() < Threshold(probability); }
  // 0..bound-1; bound > 0.
  uint64_t Below(uint64_t bound) { return Next() % bound; }

  // A draw below this is a hit with the probability.
  static uint64_t Threshold(double probability) {
    const double scaled = std::ldexp(probability, 64);
    if (scaled <= 0) return 0;
    return scaled >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(scaled);
  }

 private:
  uint64_t m_state;
};

}  // namespace ttxgen
