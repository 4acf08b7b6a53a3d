#include "teletext/packet_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "teletext/hamming.h"

namespace teletext {
namespace {

struct SeenPacket {
  int magazine;
  int packet;
  PacketKind kind;
  std::array<uint8_t, kRowSize> row;
  DesignatedPacket designated;
  std::array<MagazineHeader, kMagazines> headers;
};

class RecordingSink {
 public:
  void AssemblePacket(const DecoderState& state) {
    SeenPacket packet{state.current_magazine == 0 ? 8 : state.current_magazine,
                      state.current_packet_number, state.packet.kind, {}, state.designated,
                      state.packet.headers};
    std::copy(state.packet.row.begin(), state.packet.row.end(), packet.row.begin());
    seen.push_back(packet);
  }
  std::vector<SeenPacket> seen;
};

using Block = std::array<uint8_t, kPayloadBlockSize>;

std::array<uint8_t, kRowSize> Text(char fill) {
  std::array<uint8_t, kRowSize> bytes{};
  bytes.fill(ttxenc::OddParity(static_cast<uint8_t>(fill)));
  return bytes;
}

ttxenc::DataUnit RowUnit(int magazine, int packet, char fill = 'A') {
  return ttxenc::EncodeRawPacket(magazine, packet, Text(fill));
}

// Up to four units in the four 46-byte slots of one payload block.
Block MakeBlock(std::initializer_list<ttxenc::DataUnit> units) {
  Block block;
  block.fill(0xFF);  // stuffing
  size_t position = 0;
  for (const auto& unit : units) {
    std::copy(unit.begin(), unit.end(), block.begin() + static_cast<std::ptrdiff_t>(position));
    position += kDataUnitSize;
  }
  return block;
}

class PacketDecoderTest : public ::testing::Test {
 protected:
  void Feed(const std::vector<uint8_t>& bytes) {
    decoder.DecodePayload(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  void Feed(const Block& block) { decoder.DecodePayloadBlock(block); }

  RecordingSink sink;
  PacketDecoder<RecordingSink> decoder{sink};
};

TEST_F(PacketDecoderTest, DecodesWholeBlocksOnlyAndIgnoresNegativeCounts) {
  const Block block =
      MakeBlock({RowUnit(1, 1), RowUnit(1, 2), RowUnit(1, 3), RowUnit(1, 4)});
  struct Case {
    size_t byte_count;
    size_t packets;
  };
  for (const Case c : {Case{183, 0}, Case{184, 4}, Case{368, 8}, Case{400, 8}}) {
    sink.seen.clear();
    std::vector<uint8_t> bytes;
    while (bytes.size() < c.byte_count) bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.resize(c.byte_count);
    Feed(bytes);
    EXPECT_EQ(sink.seen.size(), c.packets) << c.byte_count << " bytes";
  }
  sink.seen.clear();
  decoder.DecodePayload(block.data(), -1);
  EXPECT_TRUE(sink.seen.empty());
}

TEST_F(PacketDecoderTest, SkipsThePesHeaderSlotAndStuffingWhateverItsLength) {
  Block block = MakeBlock({{}, RowUnit(2, 5), RowUnit(2, 6), RowUnit(2, 7)});
  // PES start code, header and data_identifier fill the first slot.
  const uint8_t pes_start[] = {0x00, 0x00, 0x01, 0xBD, 0x00, 0xB2, 0x84, 0x80, 0x24};
  std::copy(std::begin(pes_start), std::end(pes_start), block.begin());
  block[45] = 0x10;
  // A stuffing unit with an odd length byte is still stepped over by 46.
  ttxenc::DataUnit stuffing;
  stuffing.fill(0xFF);
  stuffing[1] = 0x05;
  std::copy(stuffing.begin(), stuffing.end(), block.begin() + 46);
  Feed(block);
  ASSERT_EQ(sink.seen.size(), 2u);
  EXPECT_EQ(sink.seen[0].packet, 6);
  EXPECT_EQ(sink.seen[1].packet, 7);
}

TEST_F(PacketDecoderTest, StepsOverOtherUnitsByTheirOwnLength) {
  // A teletext unit of length 0x2B is not decoded and moves the walk by 45,
  // so the next unit is read one byte early.
  Block block;
  block.fill(0xFF);
  ttxenc::DataUnit short_unit = RowUnit(1, 1);
  short_unit[1] = 0x2B;
  std::copy(short_unit.begin(), short_unit.end(), block.begin());
  const ttxenc::DataUnit next = RowUnit(3, 9);
  std::copy(next.begin(), next.end(), block.begin() + 45);
  Feed(block);
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0].magazine, 3);
  EXPECT_EQ(sink.seen[0].packet, 9);
}

TEST_F(PacketDecoderTest, DecodesAddressesAndDropsPacketsItDoesNotKeep) {
  // Magazine 8 codes as 0; packet 31 of magazine 7 is all-ones in both bytes.
  Feed(MakeBlock({RowUnit(8, 1), RowUnit(7, 31), RowUnit(4, 25), RowUnit(5, 24)}));
  ASSERT_EQ(sink.seen.size(), 2u);
  EXPECT_EQ(sink.seen[0].magazine, 8);
  EXPECT_EQ(sink.seen[0].packet, 1);
  EXPECT_EQ(decoder.State().current_magazine, 5);
  EXPECT_EQ(sink.seen[1].packet, 24);
  for (int packet = 27; packet <= 30; ++packet) Feed(MakeBlock({RowUnit(1, packet)}));
  EXPECT_EQ(sink.seen.size(), 2u);
}

TEST_F(PacketDecoderTest, RowBytesKeepTheirParityBitAndReverseToEtsOrder) {
  std::array<uint8_t, kRowSize> bytes{};
  for (size_t i = 0; i < kRowSize; ++i) bytes[i] = static_cast<uint8_t>(0x80 | (i * 3));
  Feed(MakeBlock({ttxenc::EncodeRawPacket(6, 12, bytes, 0x03)}));
  ASSERT_EQ(sink.seen.size(), 1u);
  std::array<uint8_t, kRowSize> corrected;
  ReverseBitsOfEachByte(sink.seen[0].row.data(), corrected.data(), kRowSize);
  EXPECT_EQ(corrected, bytes);
  EXPECT_EQ(sink.seen[0].kind, PacketKind::kRow);
}

TEST_F(PacketDecoderTest, HeaderRecordsItsNibblesAndClearsTheEnhancementBuffer) {
  std::array<uint32_t, 13> triplets{};
  triplets.fill(ttxenc::Triplet(45, 0x04, 10));
  const ttxenc::DataUnit x26 = ttxenc::EncodeX26(1, 3, triplets);
  Feed(MakeBlock({x26}));
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0].kind, PacketKind::kEnhancement);
  EXPECT_EQ(sink.seen[0].designated.designation, 3);
  // The 39 triplet bytes stay as received: neither reversed nor decoded.
  EXPECT_TRUE(std::equal(x26.begin() + 7, x26.end(), sink.seen[0].designated.bytes.begin()));

  ttxenc::PageHeader header;
  header.magazine = 1;
  header.page = 0x23;
  header.subcode = 0x3F7E;
  header.control = ttxenc::kC4Erase | ttxenc::kC6Subtitle | ttxenc::kC11Serial;
  header.text = "HEADER TEXT 12:34:56";
  Feed(MakeBlock({ttxenc::EncodeHeader(header)}));
  ASSERT_EQ(sink.seen.size(), 2u);
  const SeenPacket& seen = sink.seen[1];
  EXPECT_EQ(seen.packet, 0);
  EXPECT_TRUE(
      std::all_of(seen.designated.bytes.begin(), seen.designated.bytes.end(), [](uint8_t b) { return b == 0; }));
  const MagazineHeader& m1 = seen.headers[1];
  EXPECT_TRUE(m1.seen);
  // units, tens, S1, S2+C4, S3, S4+C5+C6, C7..C10, C11..C14
  const std::array<uint8_t, 8> expected{3, 2, 0xE, 0x7 | 0x8, 0xF, 0x3 | 0x8, 0x0, 0x1};
  EXPECT_EQ(m1.nibbles, expected);
  EXPECT_FALSE(seen.headers[2].seen);
  // The header row itself: eight coded bytes, then the characters.
  EXPECT_EQ(kReverseBits[seen.row[8]], ttxenc::OddParity('H'));
}

// X/26 with every designation, X/27/0, X/28 and M/29 with designations 0
// and 4 are handed over with their bytes as received; other X/27, X/28 and
// M/29 designations are not.
TEST_F(PacketDecoderTest, HandsOverTheTripletPacketsKept) {
  std::array<uint32_t, 13> triplets{};
  triplets.fill(ttxenc::Triplet(12, 0x02, 0x41));
  struct Case {
    int packet;
    int designation;
    bool handed;
    PacketKind kind;
  };
  const Case kCases[] = {
      {26, 7, true, PacketKind::kEnhancement},          {28, 0, true, PacketKind::kPageEnhancement},
      {28, 4, true, PacketKind::kPageEnhancement},      {28, 1, false, PacketKind::kRow},
      {28, 3, false, PacketKind::kRow},                 {29, 0, true, PacketKind::kMagazineEnhancement},
      {29, 4, true, PacketKind::kMagazineEnhancement},  {29, 1, false, PacketKind::kRow},
      {27, 0, true, PacketKind::kLinks},               {27, 4, false, PacketKind::kRow},
      {27, 1, false, PacketKind::kRow},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.packet) + "/" + std::to_string(c.designation));
    sink.seen.clear();
    const ttxenc::DataUnit unit = ttxenc::EncodeTripletPacket(5, c.packet, c.designation, triplets);
    Feed(MakeBlock({unit}));
    ASSERT_EQ(sink.seen.size(), c.handed ? 1u : 0u);
    if (!c.handed) continue;
    EXPECT_EQ(sink.seen[0].kind, c.kind);
    EXPECT_EQ(sink.seen[0].magazine, 5);
    EXPECT_EQ(sink.seen[0].designated.designation, c.designation);
    EXPECT_TRUE(std::equal(unit.begin() + 7, unit.end(), sink.seen[0].designated.bytes.begin()));
  }
}

// Packets lost to bit errors are counted: by magazine when the magazine byte
// could be corrected, else beside. Units of other kinds that share the PID
// (VPS, WSS) are not losses.
TEST_F(PacketDecoderTest, CountsPacketsLostToBitErrors) {
  auto damaged = [](ttxenc::DataUnit unit, size_t byte, uint8_t bits) {
    unit[byte] = static_cast<uint8_t>(unit[byte] ^ bits);
    return unit;
  };
  constexpr uint8_t kTwoBits = 0x41;
  struct Case {
    const char* name;
    ttxenc::DataUnit unit;
    int magazine_3;  // counted for magazine 3
    int anywhere;
  };
  ttxenc::DataUnit vps = RowUnit(3, 1);
  vps[0] = 0xC3;
  ttxenc::DataUnit near_id = RowUnit(3, 1);
  near_id[0] = 0x06;  // 0x02 with one bit wrong
  ttxenc::DataUnit short_unit = RowUnit(3, 1);
  short_unit[1] = 0x2D;
  const Case kCases[] = {
      {"packet number byte", damaged(RowUnit(3, 1), 5, kTwoBits), 1, 0},
      {"magazine byte", damaged(RowUnit(3, 1), 4, kTwoBits), 0, 1},
      {"one bit: corrected", damaged(RowUnit(3, 1), 4, 0x10), 0, 0},
      {"unit id a bit away", near_id, 0, 1},
      {"teletext unit of another length", short_unit, 0, 1},
      {"a VPS unit", vps, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DecoderState before = decoder.State();
    Feed(MakeBlock({c.unit}));
    EXPECT_EQ(decoder.State().packets_lost[3] - before.packets_lost[3], c.magazine_3);
    EXPECT_EQ(decoder.State().packets_lost_anywhere - before.packets_lost_anywhere, c.anywhere);
  }
}

}  // namespace
}  // namespace teletext
