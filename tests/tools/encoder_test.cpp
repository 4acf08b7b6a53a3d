// The encoder checked against ETS 300 706, EN 300 472, ISO 13818-1 and
// EN 300 468 with checkers written here, not against itself.

#include "encoder/ttx_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/display_page.h"
#include "render/hamming2418.h"
#include "sent_bytes.h"

namespace ttxenc {
namespace {

using test_support::kHamming84Table;
using test_support::SentNibble;
using test_support::Unreverse;

// Codeword positions 1..24 as a 24-bit word.
uint32_t Word(const std::array<uint8_t, 3>& bytes) {
  // The first byte fills positions 1 to 8, the second 9 to 16 and the third 17 to 24, so {0x01,
  // 0x00, 0x80} gives 0x800001 with positions 1 and 24 set.
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
}
// Positions count from 1, so position 1 is the least significant bit; passing 0 would shift by a
// negative amount.
bool At(uint32_t word, int position) { return (word >> (position - 1)) & 1; }

// True when an odd number of the named positions hold a one, which is the pass condition of each
// Hamming 24/18 parity test.
bool OddOver(uint32_t word, std::initializer_list<int> positions) {
  int ones = 0;
  for (int p : positions) ones += At(word, p);
  return ones % 2 == 1;
}

// Only picks the data bits out and corrects nothing, so a damaged codeword yields damaged data.
// The tests that need correction go through DecodedTriplets instead.
uint32_t Hamming2418Data(uint32_t word) {
  // The positions left out, 1, 2, 4, 8, 16 and 24, hold the parity bits. Data bit 0 therefore sits
  // at position 3 and data bit 17 at position 23.
  constexpr int kPositions[18] = {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23};
  uint32_t data = 0;
  for (int i = 0; i < 18; ++i) data |= uint32_t{At(word, kPositions[i])} << i;
  return data;
}

// Bitwise MPEG-2 CRC, independent of the encoder's table.
uint32_t BitwiseCrc(const uint8_t* bytes, size_t size) {
  // Starts from all ones, takes each byte from its top bit down and applies no final inversion.
  // With this form a run over a section that includes its own stored CRC ends at 0, which is what
  // the table test relies on.
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      // The feedback bit has to be worked out before the shift, because the shift throws away the
      // top bit of the CRC.
      const bool in = ((bytes[i] >> bit) & 1) != ((crc >> 31) & 1);
      crc <<= 1;
      if (in) crc ^= 0x04C11DB7;
    }
  }
  return crc;
}

TEST(Coding, Hamming84MatchesTheTableAndKeepsDistanceFour) {
  // The inner loop visits each pair of codewords once. A distance of at least 4 lets a receiver
  // correct one wrong bit and still notice two. The distance is measured on the table, and the
  // equality check above it carries the result over to the encoder.
  for (uint8_t value = 0; value < 16; ++value) {
    EXPECT_EQ(Hamming84Encode(value), kHamming84Table[value]) << int{value};
    for (uint8_t other = 0; other < value; ++other) {
      EXPECT_GE(std::popcount(static_cast<unsigned>(kHamming84Table[value] ^ kHamming84Table[other])), 4);
    }
  }
}

TEST(Coding, OddParityKeepsTheCodeAndMakesTheByteOdd) {
  for (unsigned code = 0; code < 0x80; ++code) {
    const uint8_t byte = OddParity(static_cast<uint8_t>(code));
    EXPECT_EQ(byte & 0x7F, code);
    EXPECT_EQ(std::popcount(unsigned{byte}) % 2, 1) << code;
  }
  // 0xE4 is 11100100, which reads 00100111 backwards; 0x15 is 00010101 and becomes 10101000.
  // Neither value is its own mirror image, so a function that returned its input would fail.
  EXPECT_EQ(ReverseBits(0xE4), 0x27);
  EXPECT_EQ(ReverseBits(0x15), 0xA8);
}

TEST(Coding, Hamming2418PassesAllSixTestsAndPlacesTheData) {
  // All zeros, all ones, the lowest and highest data bits alone, a middle bit, both alternating
  // patterns and two real triplets, one of them the termination marker.
  const uint32_t kData[] = {0x00000, 0x3FFFF, 0x00001, 0x20000, 0x00400, 0x15555, 0x2AAAA,
                            Triplet(45, 0x04, 10), Triplet(0x3F, 0x1F, 0x7F)};
  for (const uint32_t data : kData) {
    const uint32_t word = Word(Hamming2418Encode(data));
    // Tests A to E each cover the positions whose number contains 1, 2, 4, 8 or 16, so the tests
    // that fail add up to the place of a single error. A flip at position 11 breaks A, B and D,
    // and 1 + 2 + 8 = 11.
    EXPECT_TRUE(OddOver(word, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23})) << "A " << data;
    EXPECT_TRUE(OddOver(word, {2, 3, 6, 7, 10, 11, 14, 15, 18, 19, 22, 23})) << "B " << data;
    EXPECT_TRUE(OddOver(word, {4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23})) << "C " << data;
    EXPECT_TRUE(OddOver(word, {8, 9, 10, 11, 12, 13, 14, 15})) << "D " << data;
    EXPECT_TRUE(OddOver(word, {16, 17, 18, 19, 20, 21, 22, 23})) << "E " << data;
    // The last test spans all 24 positions. It tells one wrong bit from two, since two flips leave
    // this parity odd while some of A to E fail.
    EXPECT_EQ(std::popcount(word) % 2, 1) << "F " << data;
    EXPECT_EQ(Hamming2418Data(word), data);
  }
  // Address bits 0-5, mode 6-10, data 11-17.
  EXPECT_EQ(Triplet(0x3F, 0, 0), 0x0003Fu);
  // With one field at a time set to all ones, the three results must not overlap, and together
  // they fill 0x3FFFF, the whole 18 bits.
  EXPECT_EQ(Triplet(0, 0x1F, 0), 0x007C0u);
  EXPECT_EQ(Triplet(0, 0, 0x7F), 0x3F800u);
}

TEST(DataUnit, FixedBytesAndAddress) {
  const std::array<uint8_t, 40> raw{};
  const std::array<uint32_t, 13> triplets{};
  PageHeader header;
  // Magazine 8 is sent as 0 in the three magazine bits, which is why both address nibbles of 8/0
  // are zero. For 3/26 the packet number is 11010 in binary: its low bit 0 joins the magazine to
  // give 3, and the other four bits give 13.
  header.magazine = 8;
  struct Case {
    const char* name;
    DataUnit unit;
    uint8_t unit_id;
    uint8_t address1;  // as transmitted
    uint8_t address2;
  };
  // Transmitted address = bit-reversed Hamming 8/4 of (M | Y1 << 3) and Y2..Y5.
  const Case kCases[] = {
      {"8/0", EncodeHeader(header), 0x02, 0xA8, 0xA8},        // H(0), H(0)
      {"1/1", EncodeRow(1, 1, "X", 0x03), 0x03, 0xE3, 0xA8},  // H(9), H(0)
      {"7/31", EncodeRawPacket(7, 31, raw), 0x02, 0x57, 0x57},  // H(15), H(15)
      {"3/26", EncodeX26(3, 0, triplets), 0x02, 0x7A, 0x6D},    // H(3), H(13)
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.unit[0], c.unit_id) << c.name;
    // 0x2C is 44, the number of bytes after the id and length bytes, so a unit is 46 bytes long.
    // The PES tests step through slots of that size.
    EXPECT_EQ(c.unit[1], 0x2C) << c.name;
    EXPECT_EQ(c.unit[2], 0xE0) << c.name;
    EXPECT_EQ(c.unit[3], 0xE4) << c.name;
    EXPECT_EQ(c.unit[4], c.address1) << c.name;
    EXPECT_EQ(c.unit[5], c.address2) << c.name;
  }
  // Stuffing keeps the ordinary length byte, so a reader can step over it like any other unit; the
  // remaining bytes are all 0xFF.
  const DataUnit stuffing = StuffingUnit();
  EXPECT_EQ(stuffing[1], 0x2C);
  EXPECT_TRUE(std::all_of(stuffing.begin() + 2, stuffing.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(stuffing[0], 0xFF);
}

TEST(DataUnit, HeaderCodesPageSubcodeAndControlBits) {
  struct Case {
    uint8_t page;
    uint16_t subcode;
    uint16_t control;
    std::array<int, 8> nibbles;  // units, tens, S1, S2+C4, S3, S4+C5+C6, C7..C10, C11..C14
  };
  // Between them the three cases set each control bit from C4 to C14 once. In the first, subcode
  // 0x3F7E splits into 0xE, 7, 0xF and 3; C4 adds 8 to the 7 to make 0xF, and C6 adds 8 to the 3
  // to make 0xB.
  const Case kCases[] = {
      {0x23, 0x3F7E, kC4Erase | kC6Subtitle | kC11Serial, {3, 2, 0xE, 0xF, 0xF, 0xB, 0x0, 0x1}},
      {0x9A, 0x1234, kC5Newsflash | kC7SuppressHeader | kC10InhibitDisplay | kC14,
       {0xA, 0x9, 0x4, 0x3, 0x2, 0x5, 0x9, 0x8}},
      {0xFF, 0x0000, kC8Update | kC9InterruptedSequence | kC12 | kC13,
       {0xF, 0xF, 0, 0, 0, 0, 0x6, 0x6}},
  };
  for (const Case& c : kCases) {
    const DataUnit unit = EncodeHeader({4, c.page, c.subcode, c.control, "HEADER"});
    // The eight coded nibbles take bytes 6 to 13, and the header text follows in bytes 14 to 45.
    // HEADER ends at byte 19, so byte 20 is the first padding character.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(SentNibble(unit[6 + i]), c.nibbles[i]) << i;
    EXPECT_EQ(Unreverse(unit[14]), OddParity('H'));
    EXPECT_EQ(Unreverse(unit[20]), OddParity(' '));  // padded to 32 characters
    EXPECT_EQ(Unreverse(unit[45]), OddParity(' '));
  }
}

TEST(DataUnit, RowsCarryTheirCodesWithOddParityAndRawBytesVerbatim) {
  const DataUnit row = EncodeRow(2, 25, std::string("A\x01\x1D z", 5));
  // The parity bit is added only where the code has an even number of ones: 0x41 has two and
  // becomes 0xC1, 0x1D has four and becomes 0x9D, while 0x7A has five and stays as it is. The
  // sixth byte is the first space of padding.
  const uint8_t kExpected[] = {0xC1, 0x01, 0x9D, 0x20, 0x7A, 0x20};
  for (size_t i = 0; i < std::size(kExpected); ++i) EXPECT_EQ(Unreverse(row[6 + i]), kExpected[i]);
  EXPECT_EQ(Unreverse(row[45]), 0x20);

  std::array<uint8_t, 40> bytes{};
  // The multiples of 7 include bytes with even parity, such as 63 at index 9, and bytes above
  // 0x7F, and they wrap past 255 from index 37. An encoder that forced odd parity on raw data
  // would change some of them.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const DataUnit raw = EncodeRawPacket(5, 12, bytes);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(Unreverse(raw[6 + i]), bytes[i]);
}

TEST(DataUnit, X26CarriesDesignationAndTriplets) {
  std::array<uint32_t, 13> triplets{};
  // Address, mode and data all change from one triplet to the next, so a swapped triplet or a
  // mixed-up field shows as a mismatch.
  for (unsigned i = 0; i < triplets.size(); ++i) triplets[i] = Triplet(40 + i, i, 0x41 + i);
  const DataUnit unit = EncodeX26(1, 9, triplets);
  EXPECT_EQ(SentNibble(unit[6]), 9);
  for (size_t i = 0; i < triplets.size(); ++i) {
    // The designation takes byte 6 and the thirteen triplets take three bytes each from byte 7,
    // the last ending at byte 45. Each byte is turned back to normal bit order before Word joins
    // them.
    const uint32_t word = Word({Unreverse(unit[7 + 3 * i]), Unreverse(unit[8 + 3 * i]),
                                Unreverse(unit[9 + 3 * i])});
    EXPECT_EQ(Hamming2418Data(word), triplets[i]) << i;
  }
}

TEST(DataUnit, RejectsWhatCannotBeCoded) {
  const std::array<uint8_t, 40> raw{};
  const std::array<uint32_t, 13> triplets{};
  // Plain function pointers can hold these lambdas only because they capture nothing. That is why
  // the cases build their own zero arrays instead of using raw and triplets. The two bad subcodes
  // set bit 7 and bit 14, which lie outside the bits 0x3F7F that the four subcode fields can
  // carry.
  const std::pair<const char*, void (*)()> kCases[] = {
      {"magazine 0", [] { EncodeRow(0, 1, ""); }},
      {"magazine 9", [] { EncodeHeader({9, 0, 0, 0, ""}); }},
      {"row 0", [] { EncodeRow(1, 0, ""); }},
      {"row 26", [] { EncodeRow(1, 26, ""); }},
      {"packet 32", [] { EncodeRawPacket(1, 32, std::array<uint8_t, 40>{}); }},
      {"41 characters", [] { EncodeRow(1, 1, std::string(41, 'a')); }},
      {"33 header characters", [] { EncodeHeader({1, 0, 0, 0, std::string(33, 'a')}); }},
      {"8-bit code", [] { EncodeRow(1, 1, "\x80"); }},
      {"subcode 0x0080", [] { EncodeHeader({1, 0, 0x0080, 0, ""}); }},
      {"subcode 0x4000", [] { EncodeHeader({1, 0, 0x4000, 0, ""}); }},
      {"designation 16", [] { EncodeX26(1, 16, std::array<uint32_t, 13>{}); }},
  };
  for (const auto& [name, call] : kCases) EXPECT_THROW(call(), std::invalid_argument) << name;
  // The highest accepted magazine, packet number and designation, so that a limit set one too low
  // is caught as well. Rows stop at 25 in EncodeRow, while a raw packet may go up to 31.
  EXPECT_NO_THROW(EncodeRawPacket(8, 31, raw));
  EXPECT_NO_THROW(EncodeX26(8, 15, triplets));
}

TEST(Enhancement, G2CharactersBecomePositionAndCharacterTriplets) {
  // Address, mode and data all at their maximum make 0x3FFFF, the termination marker that fills
  // the unused end of a packet.
  const uint32_t kEnd = Triplet(63, 0x1F, 0x7F);
  // Out of order on purpose: sent by row, then column.
  const G2Character kChars[] = {{24, 0, 0x23}, {5, 12, 0x7A}, {5, 10, 0x61}};
  const auto packets = G2Enhancement(kChars);
  // Two position triplets and three characters take five of the thirteen places, and eight markers
  // fill the rest. The two characters on row 5 share one position triplet.
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].first, 0);
  const std::array<uint32_t, 13> kExpected{
      Triplet(45, 0x04, 10), Triplet(10, 0x0F, 0x61), Triplet(12, 0x0F, 0x7A),  // row 5 is address 45
      Triplet(40, 0x04, 0),  Triplet(0, 0x0F, 0x23),                            // row 24 is address 40
      kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd};
  EXPECT_EQ(packets[0].second, kExpected);

  // Thirteen characters on one row: the second packet sets the position
  // again, where the first left it.
  std::vector<G2Character> row(13);
  // One position and thirteen characters need fourteen triplets. Packet 0 takes the position and
  // columns 0 to 11, so packet 1 has to restate row 1 at column 11 before it can send column 12.
  for (int i = 0; i < 13; ++i) row[static_cast<size_t>(i)] = {1, i, 0x41};
  const auto two = G2Enhancement(row);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].first, 1);
  EXPECT_EQ(two[1].second[0], Triplet(41, 0x04, 11));
  EXPECT_EQ(two[1].second[1], Triplet(12, 0x0F, 0x41));
  EXPECT_EQ(two[1].second[2], kEnd);

  // Row 0, row 25, column 40 and code 0x1F each lie just outside the accepted range. Each is
  // passed alone, so one rejection cannot hide another that is missing.
  const G2Character kBad[] = {{0, 0, 0x41}, {25, 0, 0x41}, {1, 40, 0x41}, {1, 0, 0x1F}};
  for (const G2Character& c : kBad) EXPECT_THROW(G2Enhancement(std::span(&c, 1)), std::invalid_argument);
  EXPECT_TRUE(G2Enhancement({}).empty());
}

// The 13 triplets of a triplet packet as the project's Hamming 24/18
// decoder reads them off the data unit.
std::array<uint32_t, 13> DecodedTriplets(const DataUnit& unit) {
  std::array<uint32_t, 13> triplets{};
  // The decoder takes the bytes in transmitted bit order, so nothing is unreversed here, unlike in
  // the tests that use Word.
  for (size_t i = 0; i < triplets.size(); ++i) triplets[i] = render::DecodeHamming2418(&unit[7 + 3 * i]);
  return triplets;
}

// Bits first..first+count-1 (1-based, as ETS 300 706 numbers them) of
// triplet number `triplet` (1-based), first bit least significant.
unsigned Bits(const std::array<uint32_t, 13>& triplets, int triplet, int first, int count) {
  // Bits(t, 1, 8, 7) shifts triplet 1 right by 7 and keeps seven bits. A field must lie within one
  // triplet; one that crosses a boundary has to be read in two parts.
  return (triplets[static_cast<size_t>(triplet - 1)] >> (first - 1)) & ((1u << count) - 1u);
}

TEST(Enhancement, EveryModeComesBackThroughTheDecoderInPlaceOrder) {
  const uint32_t kEnd = Triplet(63, 0x1F, 0x7F);
  // Given out of order: sent full screen first, then row by row (row 0
  // first), each row's colour before its cells, cells by column.
  const Enhancement kGiven[] = {
      ColumnTriplet(3, 20, kModeG0Level25, 0x41),
      ColumnTriplet(3, 2, ModeG0WithDiacritic(2), 'e'),  // é
      ColumnTriplet(3, 5, kModeG0NoDiacritic, 0x2A),      // @
      FullRowColour(3, ClutColour(2, 4)),
      ColumnTriplet(2, 0, kModeForeground, ClutColour(3, 1)),
      ColumnTriplet(2, 1, kModeBackground, ClutColour(1, 4)),
      ColumnTriplet(2, 2, kModeG1Mosaic, 0x7F),
      ColumnTriplet(2, 3, kModeG3Level15, 0x50),
      ColumnTriplet(2, 4, kModeG3Level25, 0x51),
      ColumnTriplet(2, 5, kModeFlash, FlashData(kFlashNormal, kFlashFastPhase2)),
      ColumnTriplet(2, 6, kModeDisplayAttributes, kAttributeDoubleHeight | kAttributeConceal),
      ColumnTriplet(2, 7, kModeG2Character, 0x55),
      FullRowColour(0, ClutColour(2, 1), true),
      FullScreenColour(ClutColour(2, 5)),
  };
  // The first thirteen entries are packet 0 and the last four open packet 1. ClutColour gives
  // eight numbers to each CLUT, so CLUT 2 entry 5 is 2 * 8 + 5 = 0x15.
  const std::vector<uint32_t> kExpected{
      Triplet(63, 0x00, 0x15),                                 // full screen colour CLUT 2 entry 5
      Triplet(63, 0x07, 0x60 | 0x11),                          // row 0: address 63, mode 0x07, down
      Triplet(42, 0x04, 0),      Triplet(0, 0x00, 0x19),       // row 2 at column 0; CLUT 3 entry 1
      Triplet(1, 0x03, 0x0C),    Triplet(2, 0x01, 0x7F),       // background CLUT 1 entry 4; G1
      Triplet(3, 0x02, 0x50),    Triplet(4, 0x0B, 0x51),       // G3 at level 1.5 and 2.5
      Triplet(5, 0x07, 0x09),                                  // normal flash, fast phase 2
      Triplet(6, 0x0C, 0x05),    Triplet(7, 0x0F, 0x55),       // double height (D0) + conceal (D2); G2 note
      Triplet(43, 0x01, 0x14),                                 // row 3's full row colour sets the row
      Triplet(2, 0x12, 'e'),                                   // e with mark 2 (acute)
      Triplet(43, 0x04, 2),                                    // packet 1 starts where packet 0 left off
      Triplet(5, 0x10, 0x2A),    Triplet(20, 0x09, 0x41), kEnd};

  Page page;
  page.magazine = 2;
  // The triplets make the whole trip: sorted and packed here, coded into data units by EncodePage,
  // then read back by a decoder that shares no table with this test's own checkers.
  page.x26 = EnhancementPackets(kGiven);
  ASSERT_EQ(page.x26.size(), 2u);
  std::vector<uint32_t> received;
  int designation = 0;
  for (const DataUnit& unit : EncodePage(page)) {
    // The top bit of the first address nibble is the low bit of the packet number and the second
    // nibble holds the upper four, so 26 arrives as 0 and 13, and 0 | 13 << 1 gives it back.
    if ((SentNibble(unit[4]) >> 3 | SentNibble(unit[5]) << 1) != 26) continue;
    // The count moves on only for X/26 units, so this also checks that the designations arrive as
    // 0 and then 1.
    EXPECT_EQ(SentNibble(unit[6]), designation++);
    for (const uint32_t t : DecodedTriplets(unit)) received.push_back(t);
  }
  // Two packets deliver 26 triplets, of which 17 are compared; the rest are padding. Had fewer
  // arrived, the resize would add zeros and the comparison would fail.
  received.resize(kExpected.size());
  EXPECT_EQ(received, kExpected);
  // Past the last triplet the packet holds termination markers.
  EXPECT_EQ(page.x26[1].second[12], kEnd);

  // A single bit error in any triplet is corrected, the data intact.
  const DataUnit unit = EncodeX26(2, 0, page.x26[0].second);
  // Flips each of the 24 bits of the fifth triplet in turn, parity bits included. The unit is
  // copied afresh each time, so the decoder faces one error at a time.
  for (size_t bit = 0; bit < 24; ++bit) {
    DataUnit damaged = unit;
    damaged[7 + 3 * 4 + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_EQ(DecodedTriplets(damaged)[4], page.x26[0].second[4]) << bit;
  }
}

TEST(Enhancement, EachPacketStartsAtAPositionAndSixteenIsTheLimit) {
  // Twelve cells of row 1 fill packet 0 up to its last triplet; the position
  // for row 2 lands there and is repeated at the start of packet 1.
  std::vector<Enhancement> triplets;
  // A position and eleven cells take places 0 to 11 of packet 0, which leaves place 12 for the
  // position of row 2. Its one cell then falls into packet 1.
  for (int c = 0; c < 11; ++c) triplets.push_back(ColumnTriplet(1, c, kModeG2Character, 0x41));
  triplets.push_back(ColumnTriplet(2, 9, kModeG2Character, 0x42));
  const auto packets = EnhancementPackets(triplets);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].second[0], Triplet(41, 0x04, 0));
  EXPECT_EQ(packets[0].second[12], Triplet(42, 0x04, 9));
  EXPECT_EQ(packets[1].second[0], Triplet(42, 0x04, 9));
  EXPECT_EQ(packets[1].second[1], Triplet(9, 0x0F, 0x42));

  // Each packet spends one triplet on a position and has twelve left for cells. With 16 * 12 = 192
  // cells the sixteen packets would be full to the last of their 208 triplets, with no room for a
  // termination marker; 191 cells leave one free. The cells are all identical, so the size check
  // also shows that duplicates are kept and not merged.
  std::vector<Enhancement> many(16 * 12, ColumnTriplet(5, 1, kModeG2Character, 0x41));
  EXPECT_THROW(EnhancementPackets(many), std::invalid_argument);
  many.resize(16 * 12 - 1);
  EXPECT_EQ(EnhancementPackets(many).size(), 16u);

  // The helpers accept these values, as the array is built outside any throw check;
  // EnhancementPackets is what rejects them. Row 0 is refused for a column triplet though
  // FullRowColour may use it.
  const Enhancement kBad[] = {ColumnTriplet(0, 0, 0, 0),  ColumnTriplet(25, 0, 0, 0), ColumnTriplet(1, 40, 0, 0),
                              ColumnTriplet(1, 0, 0x20, 0), ColumnTriplet(1, 0, 0, 0x80), FullRowColour(25, 0)};
  for (const Enhancement& e : kBad) EXPECT_THROW(EnhancementPackets(std::span(&e, 1)), std::invalid_argument);
  EXPECT_TRUE(EnhancementPackets({}).empty());
}

// ETS 300 706 §9.4.2: where each field of X/28/0 Format 1 and X/28/4 lies.
TEST(Enhancement, ColourMapPacketsFollowTheStandardsLayout) {
  ColourAndCharsets data;
  data.default_designation = 0x24;  // Cyrillic option 2
  data.second_designation = 0x5B;
  for (unsigned clut = 0; clut < 4; ++clut) {
    for (unsigned entry = 0; entry < 8; ++entry) {
      // Distinct nibbles: red = entry, green = 15 - entry, blue = clut * 4 + 1.
      data.colour_map[clut][entry] = {static_cast<uint8_t>(entry), static_cast<uint8_t>(15 - entry),
                                      static_cast<uint8_t>(clut * 4 + 1)};
    }
  }
  data.default_screen_colour = ClutColour(2, 6);
  data.default_row_colour = ClutColour(3, 3);
  data.black_background_substitution = true;
  data.colour_table_remapping = 5;

  for (const int designation : {0, 4}) {
    // EncodeTripletPacket takes the designation separately from the triplets, so the same number
    // must go to both calls. The fields would otherwise describe other CLUTs than the ones the
    // packet announces.
    const DataUnit unit = EncodeTripletPacket(3, 28, designation, ColourAndCharsetTriplets(data, designation));
    EXPECT_EQ(SentNibble(unit[6]), designation);
    const auto t = DecodedTriplets(unit);
    // Designation 0 carries CLUTs 2 and 3, and designation 4 carries CLUTs 0 and 1. Blue tells
    // them apart: entry 0 has blue 9 in the first packet and 1 in the second.
    const unsigned first = designation == 0 ? 2 : 0;  // the packet's first CLUT
    struct Field {
      const char* name;
      int triplet, bit, count;
      unsigned value;
    };
    // Sixteen colours of twelve bits follow one another from bit 11 of triplet 2, so entry n
    // starts 28 + 12n bits into the packet. Entry 9 starts at 136, which is 7 * 18 + 10, hence
    // triplet 8 bit 11. The last colour ends at 220, and the default screen colour begins there,
    // at triplet 13 bit 5.
    const Field kFields[] = {
        {"page function", 1, 1, 4, 0},
        {"page coding", 1, 5, 3, 0},
        {"default G0/G2", 1, 8, 7, 0x24},
        {"second G0 bits 1-4", 1, 15, 4, 0xB},
        {"second G0 bits 5-7", 2, 1, 3, 0x5},
        {"side panels", 2, 4, 7, 0},
        // Entry 0 of the first CLUT: red, green in triplet 2, blue in 3.
        {"entry 0 red", 2, 11, 4, 0},
        {"entry 0 green", 2, 15, 4, 15},
        {"entry 0 blue", 3, 1, 4, first * 4 + 1},
        {"entry 1 red", 3, 5, 4, 1},
        {"entry 1 green", 3, 9, 4, 14},
        {"entry 1 blue", 3, 13, 4, first * 4 + 1},
        // Entry 2's red straddles triplets 3 and 4.
        {"entry 2 red bits 1-2", 3, 17, 2, 2 & 3},
        {"entry 2 red bits 3-4", 4, 1, 2, 2 >> 2},
        {"entry 2 green", 4, 3, 4, 13},
        {"entry 7 red", 7, 5, 4, 7},
        {"entry 7 blue", 7, 13, 4, first * 4 + 1},
        // Entry 9: the second CLUT's entry 1.
        {"entry 9 red", 8, 11, 4, 1},
        {"entry 9 green", 8, 15, 4, 14},
        {"entry 9 blue", 9, 1, 4, (first + 1) * 4 + 1},
        {"entry 15 red", 12, 11, 4, 7},
        {"entry 15 green", 12, 15, 4, 8},
        {"entry 15 blue", 13, 1, 4, (first + 1) * 4 + 1},
        {"default screen colour", 13, 5, 5, 0x16},
        {"default row colour", 13, 10, 5, 0x1B},
        {"black background substitution", 13, 15, 1, 1},
        {"colour table re-mapping", 13, 16, 3, 5},
    };
    for (const Field& f : kFields) {
      EXPECT_EQ(Bits(t, f.triplet, f.bit, f.count), f.value) << f.name << " of /" << designation;
    }
  }
  // Only designations 0 and 4 are used for colour maps here, and 1 is refused. The row colour 32
  // is one more than five bits can hold.
  EXPECT_THROW(ColourAndCharsetTriplets(data, 1), std::invalid_argument);
  data.default_row_colour = 32;
  EXPECT_THROW(ColourAndCharsetTriplets(data, 0), std::invalid_argument);

  // Without a colour given, X28Format1 sends the colour map a receiver starts with.
  const auto plain = X28Format1(kDesignationGreek, kDesignationGreek);
  EXPECT_EQ(Bits(plain, 1, 8, 7), 0x37u);
  EXPECT_EQ(Bits(plain, 2, 11, 4), 15u);  // CLUT 2 entry 0: #F05
  EXPECT_EQ(Bits(plain, 3, 1, 4), 5u);
  // Fourteen bits from bit 5 cover four fields at once: two colours of five bits, the substitution
  // flag and three bits of re-mapping.
  EXPECT_EQ(Bits(plain, 13, 5, 14), 0u);  // black screen and rows, no substitution or re-mapping
}

// What the encoder sends, as the project's page model shows it: X/26 of
// each kind and X/28/0 as received, over a page of plain rows.
TEST(Enhancement, ThePageModelShowsWhatTheEncoderMeant) {
  const Enhancement kTriplets[] = {
      FullScreenColour(ClutColour(3, 0)),
      ColumnTriplet(1, 3, ModeG0WithDiacritic(2), 'e'),  // é
      ColumnTriplet(1, 5, kModeG0NoDiacritic, 0x2A),      // @
      ColumnTriplet(1, 7, kModeG2Character, 0x55),        // the music note
      // Sizes, which the page model gives the characters X/26 places.
      ColumnTriplet(2, 4, kModeDisplayAttributes, kAttributeDoubleWidth),
      ColumnTriplet(2, 4, kModeG0Level25, 'W'),
      ColumnTriplet(2, 10, kModeDisplayAttributes, 0),
      ColumnTriplet(2, 10, kModeG0Level25, 'N'),
      ColumnTriplet(3, 1, kModeDisplayAttributes, kAttributeConceal),
      ColumnTriplet(3, 6, kModeDisplayAttributes, kAttributeDoubleHeight),
      ColumnTriplet(3, 6, kModeG0Level25, 'H'),
      FullRowColour(4, ClutColour(2, 0)),
      ColumnTriplet(5, 2, kModeForeground, ClutColour(2, 2)),
      ColumnTriplet(5, 8, kModeBackground, ClutColour(2, 1)),
      ColumnTriplet(5, 12, kModeFlash, FlashData(kFlashNormal, kFlashSlow)),
      ColumnTriplet(7, 0, kModeG1Mosaic, 0x7F),
  };
  ColourAndCharsets colours;
  // Each component is four bits, and the page model repeats the digit to get eight: {15, 8, 0} is
  // shown as FF 88 00, the orange expected below.
  colours.colour_map[2][0] = {15, 8, 0};
  colours.colour_map[2][1] = {15, 4, 8};
  colours.colour_map[2][2] = {0, 11, 11};
  colours.colour_map[3][0] = {0, 1, 3};
  colours.default_row_colour = static_cast<uint8_t>(ClutColour(3, 0));
  // Without it the row colour shows only around the page, not behind black.
  colours.black_background_substitution = true;

  Page page;
  // Plain letters in the touched rows give each enhancement something to replace or restyle, and
  // give the neighbouring cells a normal look to compare with.
  for (int row = 1; row <= 7; ++row) page.rows[static_cast<size_t>(row)] = "abcdefghijklmnop";
  page.x26 = EnhancementPackets(kTriplets);
  page.x28.push_back({0, ColourAndCharsetTriplets(colours, 0)});
  render::PageSource source;
  // The loop below copies no header packet into the source, so these two flags are set by hand.
  source.received = true;
  source.header.intact = true;
  for (const DataUnit& unit : EncodePage(page)) {
    const int packet = SentNibble(unit[4]) >> 3 | SentNibble(unit[5]) << 1;
    if (packet >= 1 && packet <= 24) {
      // Row bytes are stored in normal bit order with their parity bit still on, while the X/26
      // and X/28 bytes below are copied just as transmitted.
      for (size_t i = 0; i < 40; ++i) source.rows[static_cast<size_t>(packet) * 40 + i] = Unreverse(unit[6 + i]);
    } else if (packet == 26) {
      // Each designation owns 39 bytes, thirteen triplets of three, so packet 0 lands at offset 0
      // and packet 1 at offset 39.
      std::copy_n(&unit[7], 39, source.x26.begin() + SentNibble(unit[6]) * 39);
    } else if (packet == 28) {
      std::copy_n(&unit[7], 39, source.x28_0.begin());
    }
  }
  const render::DisplayPage shown = render::BuildDisplayPage(source, {});
  constexpr ui::Rgb kNavy{0x00, 0x11, 0x33}, kOrange{0xFF, 0x88, 0x00}, kTeal{0x00, 0xBB, 0xBB},
      kPink{0xFF, 0x44, 0x88};
  EXPECT_EQ(shown.screen_color, kNavy);
  EXPECT_EQ(shown.At(1, 3).character, U'é');
  EXPECT_EQ(shown.At(1, 5).character, U'@');
  EXPECT_EQ(shown.At(1, 7).character, U'♪');
  EXPECT_EQ(shown.At(2, 4).character, U'W');
  EXPECT_EQ(shown.At(2, 4).size, render::CellSize::kDoubleWidth);
  // The double-width W at column 4 also takes up the cell to its right, which is marked as
  // covered.
  EXPECT_EQ(shown.At(2, 5).size, render::CellSize::kCovered);
  EXPECT_EQ(shown.At(2, 10).size, render::CellSize::kNormal);
  // Conceal, foreground and flash act from the cell they are placed at, so each is checked just
  // before that column as well as on it.
  EXPECT_FALSE(shown.At(3, 0).conceal);
  EXPECT_TRUE(shown.At(3, 1).conceal);
  EXPECT_EQ(shown.At(3, 6).size, render::CellSize::kDoubleHeight);
  EXPECT_EQ(shown.At(4, 0).background, kOrange);
  // Row 4's colour was given without the flag for the rows below, so it ends with that row and row
  // 6 falls back to the default.
  EXPECT_EQ(shown.At(6, 0).background, kNavy);  // the default row colour
  EXPECT_EQ(shown.At(5, 1).foreground, (ui::Rgb{255, 255, 255}));
  EXPECT_EQ(shown.At(5, 2).foreground, kTeal);
  EXPECT_EQ(shown.At(5, 8).background, kPink);
  EXPECT_FALSE(shown.At(5, 11).flash);
  EXPECT_TRUE(shown.At(5, 12).flash);
  EXPECT_EQ(shown.At(7, 0).glyph, render::CellGlyph::kMosaic);
}

TEST(Enhancement, MagazineAndPagePacketsGoRightAfterTheHeader) {
  Page page;
  page.magazine = 8;
  page.rows[1] = "ROW";
  page.m29.push_back({0, ColourAndCharsetTriplets({}, 0)});
  page.m29.push_back({4, ColourAndCharsetTriplets({}, 4)});
  page.x28.push_back({0, X28Format1(0x24, 0x24)});
  // The triplets are left at zero, since this test looks only at the order of the packets and
  // their designations.
  page.x26.push_back({0, {}});
  const std::vector<DataUnit> units = EncodePage(page);
  ASSERT_EQ(units.size(), 6u);
  // A second value of -1 marks the header and the text row, which have no designation byte to
  // check. Magazine-wide packets 29 come before the page's own 28, and X/26 comes after the text.
  const std::pair<int, int> kPackets[] = {{0, -1}, {29, 0}, {29, 4}, {28, 0}, {1, -1}, {26, 0}};
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(SentNibble(units[i][4]) & 7, 0) << i;  // magazine 8
    EXPECT_EQ(SentNibble(units[i][4]) >> 3 | SentNibble(units[i][5]) << 1, kPackets[i].first) << i;
    if (kPackets[i].second >= 0) {
      EXPECT_EQ(SentNibble(units[i][6]), kPackets[i].second) << i;
    }
  }
  EXPECT_THROW(EncodeTripletPacket(1, 25, 0, page.x28[0].second), std::invalid_argument);
}

TEST(Page, SendsHeaderThenRowsThenX26) {
  Page page;
  page.magazine = 1;
  page.page = 0x23;
  page.subcode = 0x0003;
  page.header_text = "P123";
  page.rows[1] = "FIRST";
  page.rows[20] = "LAST";
  page.x26.push_back({0, {}});
  // The unit id given here applies to every unit of the page, the header included. Rows without
  // text are not sent, so four units come out.
  const std::vector<DataUnit> units = EncodePage(page, kUnitSubtitle);
  ASSERT_EQ(units.size(), 4u);
  const int kPackets[] = {0, 1, 20, 26};
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i][0], kUnitSubtitle);
    EXPECT_EQ(SentNibble(units[i][4]) & 7, 1);
    EXPECT_EQ(SentNibble(units[i][4]) >> 3 | SentNibble(units[i][5]) << 1, kPackets[i]);
  }
  EXPECT_EQ(SentNibble(units[0][8]), 3);  // S1
  EXPECT_EQ(Unreverse(units[2][6]), OddParity('L'));
  // Packet 0 is the header and its text belongs in header_text, so text in rows[0] is refused, not
  // dropped.
  page.rows[0] = "HEADER";
  EXPECT_THROW(EncodePage(page), std::invalid_argument);
}

uint64_t DecodePts(const uint8_t* b) {
  // The 33 bits are spread over five bytes as 3, 8, 7, 8 and 7 bits, and the shifts drop the
  // marker bit at the end of the first, third and fifth. For 3600 the fourth byte is 28 and the
  // fifth 0x21, and 28 * 128 + 16 = 3600.
  return uint64_t{(b[0] >> 1) & 7u} << 30 | uint64_t{b[1]} << 22 | uint64_t{b[2]} >> 1 << 15 |
         uint64_t{b[3]} << 7 | uint64_t{b[4]} >> 1;
}

TEST(Pes, HeaderSlotAndWholePayloads) {
  const DataUnit row = EncodeRow(1, 1, "PES");
  for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{15}, size_t{16}}) {
    const std::vector<DataUnit> units(count, row);
    const std::vector<uint8_t> pes = EncodePes(units, 1234);
    // The header takes one 46-byte slot and four slots make a 184-byte TS payload, so the count is
    // rounded up to whole payloads. Three units still fit in 184 bytes, while four need 368.
    const size_t expected_size = (count + 1 + 3) / 4 * 184;
    ASSERT_EQ(pes.size(), expected_size) << count;
    const uint8_t kStart[] = {0x00, 0x00, 0x01, 0xBD};
    EXPECT_TRUE(std::equal(std::begin(kStart), std::end(kStart), pes.begin()));
    // The length field counts what follows it, and it ends at byte 6, so a 184-byte packet
    // announces 178.
    EXPECT_EQ(size_t{pes[4]} << 8 | pes[5], pes.size() - 6);
    EXPECT_EQ(pes[6], 0x84);
    EXPECT_EQ(pes[7], 0x80);
    EXPECT_EQ(9u + pes[8], 45u);  // the header is 45 bytes
    // The timestamp ends at byte 13; the rest of the header is stuffed up to byte 44. The data
    // identifier then takes byte 45, and the first data unit starts exactly at 46.
    EXPECT_TRUE(std::all_of(pes.begin() + 14, pes.begin() + 45, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(pes[45], 0x10);
    for (size_t slot = 1; slot < pes.size() / 46; ++slot) {
      const auto at = pes.begin() + static_cast<std::ptrdiff_t>(slot * 46);
      // Slot 0 is the header, so unit n sits in slot n. Any slot after the last unit must hold a
      // complete stuffing unit.
      const DataUnit expected = slot <= count ? row : StuffingUnit();
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), at)) << count << " slot " << slot;
    }
  }
}

TEST(Pes, PtsCarries33BitsWithMarkers) {
  // The last value is the largest that 33 bits can hold, and 0x123456789 has its top bit set too,
  // so a timestamp cut to 32 bits would fail.
  for (const uint64_t pts : {uint64_t{0}, uint64_t{3600}, uint64_t{0x123456789}, uint64_t{0x1FFFFFFFF}}) {
    const std::vector<uint8_t> pes = EncodePes({}, pts);
    const uint8_t* field = pes.data() + 9;
    EXPECT_EQ(field[0] >> 4, 0x2);  // '0010'
    EXPECT_EQ(field[0] & 1, 1);
    EXPECT_EQ(field[2] & 1, 1);
    EXPECT_EQ(field[4] & 1, 1);
    EXPECT_EQ(DecodePts(field), pts);
  }
}

// A minimal transport stream reader: payloads per PID and the sections that
// start in them (pointer_field 0, one packet per section, as written here).
struct ParsedTs {
  std::map<int, std::vector<std::vector<uint8_t>>> payloads;  // PUSI-started units per PID
  std::map<int, int> packets;
  std::vector<std::string> faults;
};

// Faults are collected and not thrown, and the walk goes on in steps of 188 bytes even after a bad
// sync byte, so a test sees all of them in one run.
ParsedTs Parse(const std::vector<uint8_t>& ts) {
  ParsedTs parsed;
  std::map<int, int> last_counter;
  if (ts.size() % 188 != 0) parsed.faults.push_back("not whole packets");
  for (size_t offset = 0; offset + 188 <= ts.size(); offset += 188) {
    const uint8_t* p = ts.data() + offset;
    if (p[0] != 0x47) parsed.faults.push_back("sync at " + std::to_string(offset));
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    const bool start = p[1] & 0x40;
    // Bit 0 says that the packet has a payload and bit 1 that it has an adaptation field.
    const int control = p[3] >> 4 & 3;
    const int counter = p[3] & 0x0F;
    ++parsed.packets[pid];
    const bool payload = control & 1;
    const auto last = last_counter.find(pid);
    if (last != last_counter.end()) {
      // The counter moves only with payload, so a packet with just an adaptation field must repeat
      // the last value. It wraps from 15 to 0. The first packet on a PID has nothing to be
      // compared with.
      const int expected = payload ? (last->second + 1) & 0x0F : last->second;
      if (counter != expected) parsed.faults.push_back("continuity on PID " + std::to_string(pid));
    }
    last_counter[pid] = counter;
    if (!payload) continue;
    // The adaptation field is one length byte plus as many bytes as it states; with a length of 7
    // the payload starts 8 bytes later.
    const size_t skip = (control & 2) ? 1u + p[4] : 0u;
    std::vector<uint8_t> bytes(p + 4 + skip, p + 188);
    auto& units = parsed.payloads[pid];
    // A start flag opens a new unit and later payloads are joined to it. Payload seen before the
    // first start on a PID is left out, as its beginning is unknown.
    if (start) {
      units.push_back(std::move(bytes));
    } else if (!units.empty()) {
      units.back().insert(units.back().end(), bytes.begin(), bytes.end());
    }
  }
  return parsed;
}

// The first payload byte tells how many bytes to skip before the section. The 12-bit length counts
// what follows its own field, hence the 3 added, and the copy ends there, without the padding
// behind it. A PAT with two services has length 17 and comes out as 20 bytes.
std::vector<uint8_t> Section(const std::vector<uint8_t>& payload) {
  const uint8_t* section = payload.data() + 1 + payload[0];
  const size_t length = 3 + ((section[1] & 0x0F) << 8 | section[2]);
  return {section, section + length};
}

// Magazine 8 and a page with an empty language are there for the descriptor test: the first is
// sent as 0, the second takes the language of its service.
const std::vector<Service> kServices = {
    {"Orvane One", 0x0101, 0x0100, 0x0201, "deu",
     {{kTeletextInitialPage, 1, 0x00, ""}, {kTeletextSubtitle, 8, 0x88, "fra"}}},
    {"Orvane Two", 0x0202, 0x0110, 0x0211, "eng", {{kTeletextHearingImpaired, 7, 0x77, ""}}},
};

std::vector<uint8_t> MuxSecond(MuxOptions options) {
  TsMuxer mux(kServices, options);
  Page page;
  page.page = 0x00;
  page.header_text = "ORVANE";
  page.rows[1] = "HELLO";
  const std::vector<DataUnit> units = EncodePage(page);
  // Even frames go to the first service and odd ones to the second, which gives 13 and 12 PES
  // packets. The second service's first timestamp is therefore one frame after 90000.
  for (uint64_t frame = 0; frame < 25; ++frame) {
    mux.AddTeletext(frame % 2, units, 90000 + frame * kPtsPerFrame);
  }
  return mux.TakeBytes();
}

TEST(TsMuxer, PacketsCountersAndTablesEveryInterval) {
  for (const bool pcr : {false, true}) {
    MuxOptions options;
    options.pcr = pcr;
    const ParsedTs ts = Parse(MuxSecond(options));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ts.faults.empty()) << ts.faults.front();
    // 0.4 s apart over 25 frames of 40 ms: at 0, 0.4 and 0.8 s.
    for (const int pid : {0x0000, 0x0011, 0x0100, 0x0110}) EXPECT_EQ(ts.packets.at(pid), 3) << pid;
    // 13 PES on one service, 12 on the other, of one 184-byte payload each.
    EXPECT_EQ(ts.packets.at(0x0201), pcr ? 26 : 13);
    EXPECT_EQ(ts.packets.at(0x0211), pcr ? 24 : 12);
    EXPECT_EQ(ts.payloads.at(0x0201).size(), 13u);
  }
  MuxOptions bare;
  bare.bare = true;
  bare.pcr = true;  // ignored in a bare stream
  const ParsedTs ts = Parse(MuxSecond(bare));
  EXPECT_TRUE(ts.faults.empty());
  // Two PIDs are the two teletext streams alone, with no tables.
  EXPECT_EQ(ts.packets.size(), 2u);
  EXPECT_EQ(ts.packets.at(0x0201), 13);
}

TEST(TsMuxer, TeletextPayloadStartsWithThePesHeaderSlot) {
  const ParsedTs ts = Parse(MuxSecond({}));
  const std::vector<uint8_t>& pes = ts.payloads.at(0x0211).front();
  ASSERT_EQ(pes.size(), 184u);
  const uint8_t kStart[] = {0x00, 0x00, 0x01, 0xBD};
  EXPECT_TRUE(std::equal(std::begin(kStart), std::end(kStart), pes.begin()));
  EXPECT_EQ(pes[45], 0x10);
  EXPECT_EQ(DecodePts(pes.data() + 9), 90000u + kPtsPerFrame);
  EXPECT_EQ(pes[46], 0x02);  // the header unit in the second slot
  // The slot at byte 92 holds the page's only text row, and its fourth byte is the same 0xE4 that
  // every teletext unit carries.
  EXPECT_EQ(pes[92 + 3], 0xE4);
}

TEST(TsMuxer, TablesHaveValidCrcAndDescribeTheServices) {
  const ParsedTs ts = Parse(MuxSecond({}));
  std::map<int, std::vector<uint8_t>> sections;
  for (const int pid : {0x0000, 0x0011, 0x0100, 0x0110}) {
    const std::vector<uint8_t> section = Section(ts.payloads.at(pid).front());
    // This stops the test before the fixed offsets below could read past the end of a short
    // section.
    ASSERT_GE(section.size(), 12u);
    // Running the CRC over the section with its stored CRC gives 0 only if the two agree, so the
    // stored value need not be picked out.
    EXPECT_EQ(BitwiseCrc(section.data(), section.size()), 0u) << "CRC on PID " << pid;
    sections[pid] = section;
  }

  const std::vector<uint8_t>& pat = sections[0x0000];
  EXPECT_EQ(pat[0], 0x00);
  ASSERT_EQ(pat.size(), 8u + 2 * 4 + 4);
  EXPECT_EQ(pat[8] << 8 | pat[9], 0x0101);
  EXPECT_EQ((pat[10] & 0x1F) << 8 | pat[11], 0x0100);
  EXPECT_EQ(pat[12] << 8 | pat[13], 0x0202);
  EXPECT_EQ((pat[14] & 0x1F) << 8 | pat[15], 0x0110);

  const std::vector<uint8_t>& pmt = sections[0x0100];
  EXPECT_EQ(pmt[0], 0x02);
  EXPECT_EQ(pmt[3] << 8 | pmt[4], 0x0101);             // program_number
  EXPECT_EQ((pmt[8] & 0x1F) << 8 | pmt[9], 0x0201);    // PCR_PID
  // The stream loop starts after the program descriptors, whose length is read here and not
  // assumed to be zero.
  const size_t es = 12 + ((pmt[10] & 0x0F) << 8 | pmt[11]);
  EXPECT_EQ(pmt[es], 0x06);
  EXPECT_EQ((pmt[es + 1] & 0x1F) << 8 | pmt[es + 2], 0x0201);
  // Five bytes per page: the language, the type shifted left by 3 with the magazine in the low
  // three bits, and the page number. The second page is type 2 in magazine 8, which gives 0x10,
  // and two pages make the length 10.
  const uint8_t kDescriptor[] = {0x56, 10, 'd', 'e', 'u', 0x01 << 3 | 1, 0x00,
                                 'f',  'r', 'a', 0x02 << 3 | 0, 0x88};
  EXPECT_EQ((pmt[es + 3] & 0x0F) << 8 | pmt[es + 4], int{sizeof kDescriptor});
  EXPECT_TRUE(std::equal(std::begin(kDescriptor), std::end(kDescriptor), pmt.begin() + static_cast<std::ptrdiff_t>(es + 5)));
  const std::vector<uint8_t>& pmt2 = sections[0x0110];
  const uint8_t kDescriptor2[] = {0x56, 5, 'e', 'n', 'g', 0x05 << 3 | 7, 0x77};
  EXPECT_NE(std::search(pmt2.begin(), pmt2.end(), std::begin(kDescriptor2), std::end(kDescriptor2)),
            pmt2.end());

  const std::vector<uint8_t>& sdt = sections[0x0011];
  EXPECT_EQ(sdt[0], 0x42);
  EXPECT_EQ(sdt[8] << 8 | sdt[9], 1);  // original_network_id
  EXPECT_EQ(sdt[11] << 8 | sdt[12], 0x0101);
  const size_t loop = (sdt[14] & 0x0F) << 8 | sdt[15];
  // The length 0x13 is 19: one byte of service type, then a length byte and 6 letters, then a
  // length byte and 10 letters. With the tag and the length byte the descriptor is 21 bytes, which
  // must fill the whole loop.
  const std::string kService1 = "\x48\x13\x01\x06Orvane\x0AOrvane One";
  ASSERT_EQ(loop, kService1.size());
  EXPECT_EQ(std::string(sdt.begin() + 16, sdt.begin() + 16 + static_cast<std::ptrdiff_t>(loop)), kService1);
  // Found by search, because its offset depends on the length of the first service's entry.
  const std::string kService2 = "\x0AOrvane Two";
  EXPECT_NE(std::search(sdt.begin(), sdt.end(), kService2.begin(), kService2.end()), sdt.end());
}

}  // namespace
}  // namespace ttxenc
