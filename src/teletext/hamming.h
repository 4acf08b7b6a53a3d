#pragma once
// Byte-level codes of a DVB teletext data unit (EN 300 472, ETS 300 706 §8).
// Data units carry every byte least-significant bit first, the reverse of the
// ETS 300 706 bit numbering, so each byte is bit-reversed before use. Both steps
// are 256-entry tables built at compile time.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace teletext {

// Set beside the value of a Hamming 8/4 byte with two bit errors: neither it
// nor what it addresses can be trusted.
inline constexpr uint8_t kHamming84Uncorrectable = 0x10;

namespace detail {

constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (value & (1u << bit)) reversed |= 0x80u >> bit;
    }
    table[value] = static_cast<uint8_t>(reversed);
  }
  return table;
}

// Hamming 8/4 (ETS 300 706 §8.2) on a byte in ETS order: data bits D1..D4 are
// bits 1, 3, 5, 7. The code words are the bytes whose four parity tests pass;
// every byte one bit away from a code word decodes to it, every other byte
// (two bits away from some code word) cannot be corrected: it reads 15 with
// kHamming84Uncorrectable beside it.
constexpr std::array<uint8_t, 256> MakeHamming84CheckedTable() {
  std::array<uint8_t, 16> codes{};
  unsigned found = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto bit = [byte](unsigned n) { return (byte >> (n - 1)) & 1u; };  // b1..b8
    const bool a = (bit(1) ^ bit(2) ^ bit(6) ^ bit(8)) == 1;
    const bool b = (bit(2) ^ bit(3) ^ bit(4) ^ bit(8)) == 1;
    const bool c = (bit(2) ^ bit(4) ^ bit(5) ^ bit(6)) == 1;
    const bool d = std::popcount(byte) % 2 == 1;
    if (a && b && c && d) {
      const unsigned value = bit(2) | bit(4) << 1 | bit(6) << 2 | bit(8) << 3;
      codes[value] = static_cast<uint8_t>(byte);
      ++found;
    }
  }
  if (found != 16) throw "Hamming 8/4 code words not found";
  std::array<uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] = 15 | kHamming84Uncorrectable;
    for (unsigned value = 0; value < 16; ++value) {
      if (std::popcount(byte ^ codes[value]) <= 1) table[byte] = static_cast<uint8_t>(value);
    }
  }
  return table;
}

}  // namespace detail

inline constexpr std::array<uint8_t, 256> kReverseBits = detail::MakeReverseTable();
// Indexed by a byte already in ETS order (that is, after kReverseBits): the
// value, with kHamming84Uncorrectable where the byte cannot be corrected.
inline constexpr std::array<uint8_t, 256> kHamming84Checked = detail::MakeHamming84CheckedTable();
// The value alone: 15 where the byte cannot be corrected.
inline constexpr std::array<uint8_t, 256> kHamming84 = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) table[byte] = kHamming84Checked[byte] & 0x0F;
  return table;
}();

static_assert(kReverseBits[0x01] == 0x80 && kReverseBits[0xA8] == 0x15);
static_assert(kHamming84[0x15] == 0 && kHamming84[0x02] == 1 && kHamming84[0xFD] == 14 &&
              kHamming84[0xEA] == 15);
static_assert(kHamming84[0x03] == 1 && kHamming84[0x01] == 15);
static_assert(kHamming84Checked[0xEA] == 15 && kHamming84Checked[0x01] == (15 | kHamming84Uncorrectable));

// The same reversal as kReverseBits for a run of bytes, eight at a time: the
// row bytes are the bulk of the data path.
inline void ReverseBitsOfEachByte(const uint8_t* in, uint8_t* out, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x;
    std::memcpy(&x, in + i, 8);
    x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
    x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
    std::memcpy(out + i, &x, 8);
  }
  for (; i < count; ++i) out[i] = kReverseBits[in[i]];
}

// Both steps at once for a byte as it arrives in a data unit: one lookup per
// address or header byte on the filter thread. The value with
// kHamming84Uncorrectable beside it, as kHamming84Checked.
inline constexpr std::array<uint8_t, 256> kHamming84Received = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) table[byte] = kHamming84Checked[kReverseBits[byte]];
  return table;
}();

constexpr uint8_t DecodeHamming84Received(uint8_t received) { return kHamming84Received[received]; }

// Odd parity of the eight bytes of a word at once: 0x01 in each byte whose
// bit count is odd (a character that passed its check; ETS 300 706 §8.1),
// 0x00 elsewhere. The bit order of a byte does not change its parity.
constexpr uint64_t kLowBitOfEachByte = 0x0101010101010101u;
constexpr uint64_t OddParityOfEachByte(uint64_t word) {
  word ^= word >> 4;  // bits shifted in from the next byte land above bit 3
  word ^= word >> 2;  // and above bit 1
  word ^= word >> 1;
  return word & kLowBitOfEachByte;
}
static_assert(OddParityOfEachByte(0x8001'0300'FF7F'0201u) == 0x0101'0000'0001'0101u);

// Whether every byte of a run passes its parity check, eight at a time.
template <size_t Words>
bool EveryByteOddParity(const std::array<uint64_t, Words>& words) {
  uint64_t good = kLowBitOfEachByte;
  for (const uint64_t word : words) good &= OddParityOfEachByte(word);
  return good == kLowBitOfEachByte;
}

// Copies a 40-byte row when every byte of it passes its parity check, the
// common case, and says whether it did; the stored copy is not read. With
// SSE2, sixteen bytes at a time (the last load overlaps the one before).
inline bool CopyRowIfParityGood(const uint8_t* received, uint8_t* stored) {
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
  const auto fold = [](__m128i x) {  // as OddParityOfEachByte, 16-bit lanes
    x = _mm_xor_si128(x, _mm_srli_epi16(x, 4));
    x = _mm_xor_si128(x, _mm_srli_epi16(x, 2));
    return _mm_xor_si128(x, _mm_srli_epi16(x, 1));
  };
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(received));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(received + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(received + 24));
  const __m128i low_bits = _mm_set1_epi8(1);
  const __m128i good = _mm_and_si128(_mm_and_si128(fold(a), fold(b)), _mm_and_si128(fold(c), low_bits));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(good, low_bits)) != 0xFFFF) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(stored), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(stored + 16), b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(stored + 24), c);
  return true;
#else
  std::array<uint64_t, 5> words;
  std::memcpy(words.data(), received, sizeof(words));
  if (!EveryByteOddParity(words)) return false;
  std::memcpy(stored, words.data(), sizeof(words));
  return true;
#endif
}

// Writes a run of received character bytes over their stored copies, except
// where the received byte fails its parity check and the stored one passed
// it: a bit error never replaces a character received well before. Eight
// bytes at a time; count is a multiple of 8.
inline void WriteByParity(const uint8_t* received, uint8_t* stored, size_t count) {
  for (size_t i = 0; i < count; i += 8) {
    uint64_t in;
    uint64_t kept;
    std::memcpy(&in, received + i, 8);
    std::memcpy(&kept, stored + i, 8);
    const uint64_t take = OddParityOfEachByte(in) | (OddParityOfEachByte(kept) ^ kLowBitOfEachByte);
    const uint64_t mask = take * 0xFF;  // 0xFF in each byte taken
    kept = (in & mask) | (kept & ~mask);
    std::memcpy(stored + i, &kept, 8);
  }
}

// The rest of WriteResentByParity, for a run with a parity error: reads the
// stored copy.
template <size_t Count>
void MergeResentByParity(const uint8_t* received, uint8_t* stored) {
  constexpr size_t kWords = Count / 8;
  std::array<uint64_t, kWords> in;
  std::array<uint64_t, kWords> kept;
  std::memcpy(in.data(), received, Count);
  std::memcpy(kept.data(), stored, Count);
  uint64_t any = 0;      // bit 0 of each byte position that differs, so far
  uint64_t several = 0;  // non-zero once two differ
  std::array<uint64_t, kWords> take{};
  for (size_t w = 0; w < kWords; ++w) {
    const uint64_t good_in = OddParityOfEachByte(in[w]);
    const uint64_t good_kept = OddParityOfEachByte(kept[w]);
    take[w] = (good_in | (good_kept ^ kLowBitOfEachByte)) * 0xFF;
    uint64_t differ = (in[w] ^ kept[w]) & ((good_in & good_kept) * 0xFF);
    differ |= differ >> 4;  // any bit of a byte down to its bit 0
    differ |= differ >> 2;
    differ |= differ >> 1;
    differ &= kLowBitOfEachByte;
    several |= (differ & (differ - 1)) | static_cast<uint64_t>((any != 0) & (differ != 0));
    any |= differ;
  }
  const uint64_t all = several != 0 ? ~uint64_t{0} : 0;
  for (size_t w = 0; w < kWords; ++w) {
    const uint64_t mask = take[w] | all;
    const uint64_t out = (in[w] & mask) | (kept[w] & ~mask);
    std::memcpy(stored + w * 8, &out, 8);
  }
}

// A received run of an erasing transmission over the stored copy from the
// transmission before. When it is the same row sent again (of the bytes that
// pass their parity check in both, at most one differs: a byte hit by two
// bit errors passes its check, and must not make the errors around it
// stay), it is written as WriteByParity writes; when its text changed, as
// received. Eight bytes at a time. A run received without a parity error,
// the common case, is written as it is either way, without reading the
// stored copy (a read that would wait on memory for every row).
template <size_t Count>
void WriteResentByParity(const uint8_t* received, uint8_t* stored) {
  static_assert(Count % 8 == 0);
  std::array<uint64_t, Count / 8> words;
  std::memcpy(words.data(), received, Count);
  if (EveryByteOddParity(words)) [[likely]] {
    std::memcpy(stored, words.data(), Count);
    return;
  }
  MergeResentByParity<Count>(received, stored);
}

// A character that failed its parity check, with no good copy to stand for
// it, is shown as a space, as a TV decoder shows it: bytes in ETS bit order,
// eight at a time; count is a multiple of 8. Zero bytes (nothing received)
// stay zero.
inline void SpaceForParityErrors(uint8_t* bytes, size_t count) {
  constexpr uint64_t kSpaces = 0x2020202020202020u;  // odd parity already: no parity bit
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  for (size_t i = 0; i < count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    const uint64_t zero = ~(((word & kLow7) + kLow7) | word | kLow7) >> 7;  // 0x01 in each zero byte
    const uint64_t keep = (OddParityOfEachByte(word) | zero) * 0xFF;
    word = (word & keep) | (kSpaces & ~keep);
    std::memcpy(bytes + i, &word, 8);
  }
}

}  // namespace teletext
