#include "teletext/hamming.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

#include "encoder/ttx_encoder.h"

namespace teletext {
namespace {

TEST(Hamming84, KnownBytes) {
  struct Case {
    uint8_t ets_byte;
    uint8_t value;
  };
  // Code words, a one-bit error (0x03 from 0x02) and a two-bit error (0x01).
  constexpr Case kCases[] = {{0x15, 0}, {0x02, 1}, {0xFD, 14}, {0xEA, 15}, {0x03, 1}, {0x01, 15}};
  for (const Case& c : kCases) EXPECT_EQ(kHamming84[c.ets_byte], c.value) << int{c.ets_byte};
}

// Against the encoder: every code word and each of its one-bit errors decode
// to its value, and of the 256 bytes exactly 16 + 128 are within one bit of a
// code word; the 112 others decode to 15.
TEST(Hamming84, CorrectsEverySingleErrorAndFlagsTheRestAsFifteen) {
  int within_one_bit = 0;
  for (uint8_t value = 0; value < 16; ++value) {
    const uint8_t code = ttxenc::Hamming84Encode(value);
    EXPECT_EQ(kHamming84[code], value);
    ++within_one_bit;
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ(kHamming84[code ^ (1 << bit)], value) << int{value} << " bit " << bit;
      ++within_one_bit;
    }
  }
  EXPECT_EQ(within_one_bit, 144);
  int two_bits_away = 0;
  for (int byte = 0; byte < 256; ++byte) {
    int nearest = 8;
    for (uint8_t value = 0; value < 16; ++value) {
      nearest = std::min(nearest, std::popcount(static_cast<unsigned>(byte ^ ttxenc::Hamming84Encode(value))));
    }
    if (nearest == 2) {
      ++two_bits_away;
      EXPECT_EQ(kHamming84[byte], 15) << byte;
    }
    // Only those are marked as beyond correction.
    EXPECT_EQ((kHamming84Checked[byte] & kHamming84Uncorrectable) != 0, nearest == 2) << byte;
    EXPECT_EQ(kHamming84Checked[byte] & 0x0F, kHamming84[byte]) << byte;
  }
  EXPECT_EQ(two_bits_away, 112);
}

TEST(BitReversal, MirrorsEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(kReverseBits[kReverseBits[byte]], byte);
    EXPECT_EQ(kReverseBits[byte], ttxenc::ReverseBits(static_cast<uint8_t>(byte)));
  }
  EXPECT_EQ(kReverseBits[0x01], 0x80);
  // The word-wise reversal of runs agrees with the table, tail included.
  std::array<uint8_t, 259> bytes;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  std::array<uint8_t, 259> reversed;
  ReverseBitsOfEachByte(bytes.data(), reversed.data(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(reversed[i], kReverseBits[bytes[i]]) << i;
  EXPECT_EQ(kReverseBits[0xE4], 0x27);
}

// Every pair of a received and a stored byte, eight positions at a time: the
// received one is written unless it fails its parity check where the
// stored one passed.
TEST(WriteByParity, KeepsOnlyAGoodCharacterAgainstABadOne) {
  for (int received = 0; received < 256; ++received) {
    for (int stored = 0; stored < 256; stored += 8) {
      std::array<uint8_t, 8> in;
      std::array<uint8_t, 8> out;
      for (size_t i = 0; i < 8; ++i) {
        in[i] = static_cast<uint8_t>(received);
        out[i] = static_cast<uint8_t>(stored + static_cast<int>(i));
      }
      const std::array<uint8_t, 8> before = out;
      WriteByParity(in.data(), out.data(), 8);
      for (size_t i = 0; i < 8; ++i) {
        const bool received_ok = std::popcount(static_cast<unsigned>(received)) % 2 == 1;
        const bool stored_ok = std::popcount(static_cast<unsigned>(before[i])) % 2 == 1;
        EXPECT_EQ(out[i], received_ok || !stored_ok ? received : before[i]) << received << " " << int{before[i]};
      }
    }
  }
}

// A resend of an erasing transmission: the same row (at most one good
// character differs) keeps good characters against damaged ones; a changed
// row is taken as received.
TEST(WriteResentByParity, RepairsTheSameRowAndTakesAChangedOne) {
  auto parity = [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return static_cast<uint8_t>(std::popcount(byte) % 2 == 1 ? byte : byte | 0x80);
  };
  auto row = [&](const char* text) {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = parity(text[i]);
    return bytes;
  };
  auto damaged = [](std::array<uint8_t, 16> bytes, size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
  };
  struct Case {
    const char* name;
    std::array<uint8_t, 16> stored;
    std::array<uint8_t, 16> received;
    std::array<uint8_t, 16> expected;
  };
  const auto text = row("SIXTEEN LETTERS!");
  const Case kCases[] = {
      {"as stored", text, text, text},
      {"damaged, the same row", text, damaged(text, 3), text},
      {"each damaged elsewhere", damaged(text, 3), damaged(text, 12), text},
      // A byte hit twice passes its check: one such byte does not make a new row.
      {"one good character differs", text, damaged(row("SIXTEEN LETTERZ!"), 3), row("SIXTEEN LETTERZ!")},
      {"changed", text, damaged(row("OTHER SIXTEEN  !"), 3), damaged(row("OTHER SIXTEEN  !"), 3)},
      {"nothing stored", {}, damaged(text, 3), damaged(text, 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto stored = c.stored;
    WriteResentByParity<16>(c.received.data(), stored.data());
    EXPECT_EQ(stored, c.expected);
  }
}

// A row that passes its parity check everywhere is copied whole; one bad
// byte, wherever it sits in the 40 (the last load overlaps the one before
// it), or a byte hit twice next to a bad one, leaves the stored row alone.
TEST(CopyRowIfParityGood, CopiesOnlyARowWithoutAParityError) {
  std::array<uint8_t, 40> good;
  for (size_t i = 0; i < good.size(); ++i) {
    const auto byte = static_cast<uint8_t>(0x20 + i * 3 % 0x5F);  // seven-bit characters
    good[i] = std::popcount(byte) % 2 == 1 ? byte : static_cast<uint8_t>(byte | 0x80);
  }
  const std::array<uint8_t, 40> kStored = [] {
    std::array<uint8_t, 40> bytes;
    bytes.fill(0x5A);
    return bytes;
  }();
  auto stored = kStored;
  EXPECT_TRUE(CopyRowIfParityGood(good.data(), stored.data()));
  EXPECT_EQ(stored, good);
  for (size_t at = 0; at < good.size(); ++at) {
    for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0x07}}) {
      auto received = good;
      received[at] ^= flip;
      if (flip == 0x07) received[(at + 1) % received.size()] ^= 0x03;  // beside it, one that still passes
      stored = kStored;
      EXPECT_FALSE(CopyRowIfParityGood(received.data(), stored.data())) << at << " " << int{flip};
      EXPECT_EQ(stored, kStored) << at;
    }
  }
}

TEST(SpaceForParityErrors, BlanksDamagedBytesAndKeepsZeros) {
  std::array<uint8_t, 8> bytes{0x41 | 0x80, 0x41, 0x00, 0x20, 0x6D ^ 0x01, 0xC1, 0x01, 0x03};
  // 'A' good, 'A' failing, nothing, space, 'm' failing, 'A' good, a good attribute, a failing one.
  SpaceForParityErrors(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0xC1, 0x20, 0x00, 0x20, 0x20, 0xC1, 0x01, 0x20}));
}

}  // namespace
}  // namespace teletext
