#pragma once
// Reading back what the encoder sent, written apart from both the encoder and
// the decoder under test: a byte's transmission order undone, and a Hamming
// 8/4 byte's value looked up in the standard's own table.

#include <algorithm>
#include <array>
#include <cstdint>

namespace test_support {

// ETS 300 706 §8.2, in value order.
inline constexpr std::array<uint8_t, 16> kHamming84Table{0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                                         0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// Bytes go out least significant bit first.
inline uint8_t Unreverse(uint8_t sent) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i) out = static_cast<uint8_t>(out | ((sent >> i) & 1) << (7 - i));
  return out;
}

// Value of a transmitted (bit-reversed) Hamming 8/4 byte; -1 if not a code.
inline int SentNibble(uint8_t sent) {
  const auto it = std::find(kHamming84Table.begin(), kHamming84Table.end(), Unreverse(sent));
  return it == kHamming84Table.end() ? -1 : static_cast<int>(it - kHamming84Table.begin());
}

}  // namespace test_support
