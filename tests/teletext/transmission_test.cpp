// When a page's transmission ends and what it takes: the end by its
// magazine's silence (100 ms), nothing taken after the end, control bits of
// damaged header bytes, the parity rule on pages that always carry the erase
// flag, and the X/28 and M/29 packets kept beside the rows. Small streams
// from the encoder, each fed at a stream time of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "encoded_units.h"
#include "realistic_stream.h"
#include "teletext/acquisition.h"

namespace teletext {
namespace {

using test::Units;

constexpr int64_t kMs = kTicksPerSecond / 1000;
constexpr uint16_t kSubtitle = ttxenc::kC4Erase | ttxenc::kC6Subtitle;

using test::Header;
using test::Row;

ttxenc::DataUnit Damaged(ttxenc::DataUnit unit, size_t byte, uint8_t bits) {
  unit[byte] = static_cast<uint8_t>(unit[byte] ^ bits);
  return unit;
}
constexpr uint8_t kTwoBits = 0x41;  // beyond what Hamming 8/4 corrects
constexpr size_t kC11C14Byte = 13;  // the header's last control byte in a data unit

class TransmissionTest : public ::testing::Test {
 protected:
  TransmissionTest() {
    acquisition.SetActiveTeletextPid(0x100);
    acquisition.EnableStoring();
  }

  void Feed(const Units& units, int64_t ms) {
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()), ms * kMs);
  }
  // Magazine 1 keeps sending (a page and a time-filling header every 20 ms)
  // from `from` up to, not including, `to`.
  void FillMagazineOne(int64_t from, int64_t to) {
    for (int64_t ms = from; ms < to; ms += 20) {
      Feed({Header(1, 0x00), Row(1, 1, "MAGAZINE ONE"), Header(1, 0xFF)}, ms);
    }
  }

  std::array<uint8_t, 40> StoredRow(int page, int row, int slot = 0) {
    std::array<uint8_t, kSlotSize> copy;
    acquisition.CopyPageSlot(page, slot, copy);
    std::array<uint8_t, 40> bytes;
    std::copy_n(copy.begin() + row * 40, 40, bytes.begin());
    return bytes;
  }
  std::string Text(int page, int row, int slot = 0) {
    std::string line;
    for (uint8_t byte : StoredRow(page, row, slot)) line.push_back(byte == 0 ? ' ' : static_cast<char>(byte & 0x7F));
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  // Rows 20..23 as shown, joined by '|'.
  std::string SubtitleRows(int page) {
    std::string text;
    for (int row = 20; row <= 23; ++row) {
      const std::string line = Text(page, row);
      if (!line.empty()) text += (text.empty() ? "" : "|") + line;
    }
    return text;
  }

  Acquisition acquisition;
};

// 888 alone in magazine 8 of a parallel service: a two-line cue, a one-line
// cue, a clear. A cue's transmission ends once magazine 8 has been silent
// for 100 ms, judged by what else the service sends, or, when nothing at all
// comes, by a reader's time.
TEST_F(TransmissionTest, AMagazineSilentFor100MsEndsItsTransmission) {
  struct Case {
    const char* name;
    bool other_magazine;  // magazine 1 keeps sending between the cues
    int64_t pause_ms;     // between a cue's header and its second row
    const char* second_cue;  // rows 20..23 some time into the second cue
  };
  const Case kCases[] = {
      {"magazine 1 sends, rows together", true, 0, "SECOND CUE ONE LINE"},
      {"nothing else sent, rows together", false, 0, "SECOND CUE ONE LINE"},
      {"magazine 1 sends, a 60 ms pause", true, 60, "SECOND CUE ONE LINE|SECOND CUE ROW 23"},
      // After 140 ms of silence the transmission has ended: its late row goes nowhere.
      {"magazine 1 sends, a 140 ms pause", true, 140, "SECOND CUE ONE LINE"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    acquisition.ZeroStores();
    int64_t at = 10'000 * (&c - kCases);  // each case on a time line of its own
    auto pass = [&](int64_t ms) {
      if (c.other_magazine) FillMagazineOne(at + 20, at + ms);
      at += ms;
    };
    Feed({Header(8, 0x88, kSubtitle), Row(8, 20, "FIRST CUE TOP LINE"), Row(8, 22, "FIRST CUE BOTTOM")}, at);
    pass(3000);
    Feed({Header(8, 0x88, kSubtitle), Row(8, 22, "SECOND CUE ONE LINE")}, at);
    // Not earlier: while being sent, the page does not lose the row it will get again.
    EXPECT_EQ(SubtitleRows(888), "FIRST CUE TOP LINE|SECOND CUE ONE LINE");
    if (c.pause_ms > 0) {
      pass(c.pause_ms);
      Feed({Row(8, 23, "SECOND CUE ROW 23")}, at);
    }
    if (c.other_magazine) {
      pass(140);
    } else {
      acquisition.EndTimedOutTransmissions((at + 50) * kMs);  // the last data is too recent
      EXPECT_EQ(SubtitleRows(888), "FIRST CUE TOP LINE|SECOND CUE ONE LINE");
      acquisition.EndTimedOutTransmissions((at + 250) * kMs);
    }
    EXPECT_EQ(SubtitleRows(888), c.second_cue);
    pass(3000);
    Feed({Header(8, 0x88, kSubtitle)}, at);  // the clear
    if (c.other_magazine) {
      pass(140);
    } else {
      acquisition.EndTimedOutTransmissions((at + 250) * kMs);
    }
    EXPECT_EQ(SubtitleRows(888), "");
  }
}

// A live host's clock: reads end what has timed out, and a host that
// delivers in bursts a tenth of a second apart ends no page between its
// header in one burst and its rows in the next.
TEST_F(TransmissionTest, AClockTimesDeliveriesAndReads) {
  struct FakeClock final : ReceptionClock {
    int64_t Now() const override { return now_ms * kMs; }
    int64_t now_ms = 0;
  } clock;
  acquisition.SetClock(&clock);
  auto deliver = [&](const Units& units, int64_t ms) {
    clock.now_ms = ms;
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  };
  deliver({Header(2, 0x00, ttxenc::kC4Erase), Row(2, 1, "OLD ONE"), Row(2, 2, "OLD TWO"), Header(2, 0x01)}, 0);
  deliver({Header(1, 0x00), Header(2, 0x00, ttxenc::kC4Erase)}, 105);
  clock.now_ms = 215;  // the next burst is due: nothing has timed out
  EXPECT_EQ(Text(200, 2), "OLD TWO");
  deliver({Row(2, 1, "NEW ONE"), Header(1, 0x01)}, 215);
  EXPECT_EQ(Text(200, 1), "NEW ONE");
  EXPECT_EQ(Text(200, 2), "OLD TWO");
  deliver({Header(1, 0x02)}, 325);  // magazine 2 sent nothing in this burst
  EXPECT_EQ(Text(200, 2), "");
  // The host falls silent: a read ends what is open once the time-out has
  // passed after the time-out.
  deliver({Header(2, 0x00, ttxenc::kC4Erase), Row(2, 2, "LAST")}, 400);
  clock.now_ms = 550;
  EXPECT_EQ(Text(200, 1), "NEW ONE");
  clock.now_ms = 610;
  EXPECT_EQ(Text(200, 1), "");
  EXPECT_EQ(Text(200, 2), "LAST");
  acquisition.SetClock(nullptr);
}

// Once a transmission has ended, rows and X/26 packets of its magazine go
// nowhere until the magazine's next good header.
TEST_F(TransmissionTest, AnEndedTransmissionTakesNothing) {
  std::array<uint32_t, 13> triplets{};
  triplets.fill(ttxenc::Triplet(45, 0x04, 10));
  const uint16_t serial = ttxenc::kC11Serial;
  struct Case {
    const char* name;
    Units units;
    const char* row_1;  // of page 100 at the end
    const char* row_2;
  };
  const Case kCases[] = {
      {"serial, a lost header between",
       {Header(1, 0x00, serial), Row(1, 1, "PAGE 100 ROW 1"), Row(1, 2, "PAGE 100 ROW 2"), Header(2, 0x00, serial),
        Row(2, 1, "PAGE 200 ROW 1"), Damaged(Header(1, 0x01, serial), 4, kTwoBits), Row(1, 1, "PAGE 101 ROW 1"),
        Row(1, 2, "PAGE 101 ROW 2"), Header(2, 0x01, serial)},
       "PAGE 100 ROW 1", "PAGE 100 ROW 2"},
      {"serial with erase, a stray row after another magazine's header",
       {Header(1, 0x00, serial | ttxenc::kC4Erase), Row(1, 1, "PAGE 100 ROW 1"), Header(2, 0x00, serial),
        Row(1, 2, "STRAY")},
       "PAGE 100 ROW 1", ""},
      {"serial with erase, a stray row after a time-filling header",
       {Header(1, 0x00, serial | ttxenc::kC4Erase), Row(1, 1, "PAGE 100 ROW 1"), Header(2, 0xFF, serial),
        Row(1, 2, "STRAY"), ttxenc::EncodeX26(1, 0, triplets)},
       "PAGE 100 ROW 1", ""},
      {"parallel, the magazine's next header is good again",
       {Header(1, 0x00), Row(1, 1, "PAGE 100 ROW 1"), Damaged(Header(1, 0x01), 6, kTwoBits), Row(1, 2, "LOST"),
        Header(1, 0x00), Row(1, 2, "PAGE 100 ROW 2")},
       "PAGE 100 ROW 1", "PAGE 100 ROW 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    acquisition.ZeroStores();
    Feed(c.units, 0);
    EXPECT_EQ(Text(100, 1), c.row_1);
    EXPECT_EQ(Text(100, 2), c.row_2);
    EXPECT_EQ(Text(101, 1), "");
    std::array<uint8_t, kEnhancementSlotSize> enhancement;
    acquisition.CopyEnhancementSlot(100, 0, enhancement);
    EXPECT_TRUE(std::all_of(enhancement.begin(), enhancement.end(), [](uint8_t b) { return b == 0; }));
  }
  // End of input, as a recording's: what comes after goes nowhere either.
  acquisition.ZeroStores();
  Feed({Header(3, 0x00), Row(3, 1, "BEFORE")}, 0);
  acquisition.EndOpenTransmissions();
  Feed({Row(3, 2, "AFTER")}, 0);
  EXPECT_EQ(Text(300, 2), "");
}

// A C11..C14 or C7..C10 byte with two bit errors reads 15. The service's
// last good C11 and the page's last good national option and C7..C10 stand
// for them.
TEST_F(TransmissionTest, DamagedControlBitsReadAsTheLastGoodOnes) {
  const uint16_t french = ttxenc::NationalOptionBits(ttxenc::LatinOption::kFrench);
  const uint16_t german = ttxenc::NationalOptionBits(ttxenc::LatinOption::kGerman);
  auto header_of = [&](int page) {
    StoredPage stored;
    acquisition.CopyStoredPage(page, 0, stored);
    EXPECT_TRUE(stored.header_received);
    return stored.header;
  };
  // Parallel: three cues of 888, the middle header's C11..C14 damaged; magazine
  // 1's header between that header and its rows must not end it.
  for (int cue = 0; cue < 3; ++cue) {
    const ttxenc::DataUnit header = Header(8, 0x88, kSubtitle | french);
    Feed({cue == 1 ? Damaged(header, kC11C14Byte, kTwoBits) : header, Header(1, 0x00, german),
          Row(8, 22, "CUE " + std::to_string(cue))},
         cue * 1000);
    EXPECT_EQ(SubtitleRows(888), "CUE " + std::to_string(cue));
    const PageHeader decoded = header_of(888);
    EXPECT_FALSE(decoded.serial);
    EXPECT_EQ(decoded.national_option, 4);  // French
  }
  struct Case {
    const char* name;
    uint16_t good;  // control bits of the page's earlier, good header
    uint8_t damaged_byte;
    PageHeader expected;  // serial, national option, C7..C10 looked at
  };
  PageHeader german_serial;
  german_serial.serial = true;
  german_serial.national_option = 1;
  PageHeader boxed;
  boxed.suppress_header = true;
  boxed.inhibit_display = true;
  const Case kCases[] = {
      {"C11..C14 damaged, serial German before", static_cast<uint16_t>(german | ttxenc::kC11Serial), kC11C14Byte,
       german_serial},
      {"C7..C10 damaged", static_cast<uint16_t>(ttxenc::kC7SuppressHeader | ttxenc::kC10InhibitDisplay), 12, boxed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Feed({Header(4, 0x10, c.good), Header(4, 0x11, c.good)}, 5000);
    Feed({Damaged(Header(4, 0x10), c.damaged_byte, kTwoBits), Header(4, 0x11, c.good)}, 5000);
    const PageHeader decoded = header_of(410);
    EXPECT_EQ(decoded.serial, c.expected.serial);
    EXPECT_EQ(decoded.national_option, c.expected.national_option);
    EXPECT_EQ(decoded.suppress_header, c.expected.suppress_header);
    EXPECT_EQ(decoded.inhibit_display, c.expected.inhibit_display);
    EXPECT_FALSE(decoded.update);
  }
  // A page with no good header yet takes the service's latest good national option.
  Feed({Header(6, 0x00, german), Damaged(Header(5, 0x55), kC11C14Byte, kTwoBits), Row(5, 1, "X")}, 6000);
  EXPECT_EQ(header_of(555).national_option, 1);
}

// Pages with the erase flag on every transmission: a resend still repairs
// the characters a bit error hit, as long as the row is the same row; a
// changed row shows its new text, damage and all, and none of the old.
TEST_F(TransmissionTest, RowsResentWithTheEraseFlagRepairDamagedCharacters) {
  auto stored_text = [](std::string text) {
    text.resize(40, ' ');
    std::array<uint8_t, 40> bytes{};
    for (size_t i = 0; i < 40; ++i) bytes[i] = ttxenc::OddParity(static_cast<uint8_t>(text[i]));
    return bytes;
  };
  const uint8_t bad_f = static_cast<uint8_t>(ttxenc::OddParity('F') ^ 0x80);
  struct Case {
    const char* name;
    ttxenc::DataUnit first;
    ttxenc::DataUnit second;
    std::array<uint8_t, 40> expected;
  };
  const ttxenc::DataUnit text = Row(1, 3, "FIRST TRANSMISSION");
  const Case kCases[] = {
      {"damaged then clean", Damaged(text, 6, 0x01), text, stored_text("FIRST TRANSMISSION")},
      {"clean then damaged", text, Damaged(text, 6, 0x01), stored_text("FIRST TRANSMISSION")},
      {"each damaged elsewhere", Damaged(text, 6 + 3, 0x01), Damaged(text, 6, 0x01),
       stored_text("FIRST TRANSMISSION")},
      {"the text changed", Row(1, 3, "OLD TEXT OF IT"), Damaged(Row(1, 3, "FRESH TEXT"), 6, 0x01), [&] {
         auto bytes = stored_text("FRESH TEXT");
         bytes[0] = bad_f;
         return bytes;
       }()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    acquisition.ZeroStores();
    Feed({Header(1, 0x00, ttxenc::kC4Erase), c.first, Row(1, 4, "LEFT OUT LATER"), Header(1, 0x01)}, 0);
    Feed({Header(1, 0x00, ttxenc::kC4Erase), c.second, Header(1, 0x01)}, 0);
    EXPECT_EQ(StoredRow(100, 3), c.expected);
    EXPECT_EQ(Text(100, 4), "");  // rows a transmission leaves out are still emptied
  }
}

// X/28/0 and /4 belong to the page and subpage and go with it under the
// erase flag; M/29/0 and /4 to the magazine, kept until replaced. Other
// designations and X/27 are not kept.
TEST_F(TransmissionTest, KeepsX28PerSlotAndM29PerMagazine) {
  auto packet = [](int number, int designation, unsigned data, int magazine = 3) {
    std::array<uint32_t, 13> t{};
    t.fill(ttxenc::Triplet(1, 2, data));
    return ttxenc::EncodeTripletPacket(magazine, number, designation, t);
  };
  auto held = [](const std::array<uint8_t, kX26Size>& bytes, const ttxenc::DataUnit& unit) {
    return std::equal(bytes.begin(), bytes.end(), unit.begin() + 7);
  };
  auto empty = [](const std::array<uint8_t, kX26Size>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
  };
  Feed({Header(3, 0x00, ttxenc::kC4Erase, 0x0002), packet(28, 0, 5), packet(28, 4, 6), packet(28, 1, 7),
        packet(27, 0, 8), packet(29, 0, 9), packet(29, 4, 10), packet(29, 1, 11), Row(3, 1, "ROW"),
        Header(3, 0x01)},
       0);
  StoredPage stored;
  acquisition.CopyStoredPage(300, 1, stored);
  EXPECT_TRUE(held(stored.x28_0, packet(28, 0, 5)));
  EXPECT_TRUE(held(stored.x28_4, packet(28, 4, 6)));
  EXPECT_TRUE(held(stored.m29_0, packet(29, 0, 9)));
  EXPECT_TRUE(held(stored.m29_4, packet(29, 4, 10)));
  EXPECT_TRUE(std::all_of(stored.x26.begin(), stored.x26.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(stored.header_received);
  EXPECT_EQ(stored.header.Page(), 300);
  EXPECT_EQ(stored.header.subcode, 0x0002);
  EXPECT_TRUE(stored.header.erase);
  // Another slot of the page holds none; the magazine's M/29 is the same for every page.
  acquisition.CopyStoredPage(300, 0, stored);
  EXPECT_TRUE(empty(stored.x28_0) && empty(stored.x28_4));
  EXPECT_FALSE(stored.header_received);
  acquisition.CopyStoredPage(301, 0, stored);
  EXPECT_TRUE(held(stored.m29_0, packet(29, 0, 9)));
  acquisition.CopyStoredPage(401, 0, stored);
  EXPECT_TRUE(empty(stored.m29_0));
  // A resend with the erase flag without X/28/4 loses it at its end; M/29 stays.
  Feed({Header(3, 0x00, ttxenc::kC4Erase, 0x0002), packet(28, 0, 12), Header(3, 0x01)}, 0);
  acquisition.CopyStoredPage(300, 1, stored);
  EXPECT_TRUE(held(stored.x28_0, packet(28, 0, 12)));
  EXPECT_TRUE(empty(stored.x28_4));
  EXPECT_TRUE(held(stored.m29_4, packet(29, 4, 10)));
  Feed({packet(29, 4, 13)}, 0);
  acquisition.CopyStoredPage(300, 1, stored);
  EXPECT_TRUE(held(stored.m29_4, packet(29, 4, 13)));
  acquisition.ZeroStores();
  acquisition.CopyStoredPage(300, 1, stored);
  EXPECT_TRUE(empty(stored.x28_0) && empty(stored.m29_4));
  EXPECT_FALSE(stored.header_received);
}

// An observer of headers and transmissions alone (WantsPackets false) lets
// rows take the short way: the stores, the headers and the ended
// transmissions it sees are those of an observer of every packet, and of
// no observer. Bit errors in every eleventh unit send rows the long way.
TEST(TransmissionObserver, OneOfHeadersAloneSeesWhatOneOfPacketsSees) {
  class Observer final : public PacketObserver {
   public:
    explicit Observer(bool wants_packets) : m_wants_packets(wants_packets) {}
    void AssemblePacket(const DecoderState&) override { ++packets; }
    bool WantsPackets() const override { return m_wants_packets; }
    void HeaderDecoded(const PageHeader& header) override { headers.push_back(header); }
    void TransmissionEnded(const EndedTransmission& ended) override {
      ended_slots.push_back(ended.page * 100 + ended.slot);
      ended_rows.insert(ended_rows.end(), ended.rows.begin(), ended.rows.end());
    }
    int packets = 0;
    std::vector<PageHeader> headers;
    std::vector<int> ended_slots;
    std::vector<uint8_t> ended_rows;

   private:
    bool m_wants_packets;
  };
  std::vector<uint8_t> payload = test_support::MakeRealisticStream(10).payload;
  for (size_t unit = 0; unit + kDataUnitSize <= payload.size(); unit += 11 * kDataUnitSize) {
    payload[unit + 6 + unit % 40] ^= 0x01;  // a parity error, or a corrected Hamming bit
  }
  Observer of_packets(true), of_headers(false);
  Acquisition with_packets, with_headers, without;
  with_packets.SetPacketObserver(&of_packets);
  with_headers.SetPacketObserver(&of_headers);
  for (Acquisition* acquisition : {&with_packets, &with_headers, &without}) {
    acquisition->SetActiveTeletextPid(0x100);
    acquisition->EnableStoring();
    int64_t time = 0;
    for (size_t offset = 0; offset < payload.size(); offset += 8 * kPayloadBlockSize, time += 2 * kMs) {
      const size_t count = std::min(8 * kPayloadBlockSize, payload.size() - offset);
      acquisition->OnFilterData(payload.data() + offset, static_cast<int32_t>(count), time);
    }
    acquisition->EndOpenTransmissions();
  }
  EXPECT_GT(of_packets.packets, 0);
  EXPECT_EQ(of_headers.packets, 0);
  EXPECT_FALSE(of_headers.headers.empty());
  EXPECT_EQ(of_headers.headers, of_packets.headers);
  EXPECT_FALSE(of_headers.ended_slots.empty());
  EXPECT_EQ(of_headers.ended_slots, of_packets.ended_slots);
  EXPECT_EQ(of_headers.ended_rows, of_packets.ended_rows);
  StoredPage expected, got, with_every_packet;
  for (int page = kFirstPage; page <= kLastStoredPage; ++page) {
    for (int slot = 0; slot < 3; ++slot) {
      without.CopyStoredPage(page, slot, expected);
      with_headers.CopyStoredPage(page, slot, got);
      with_packets.CopyStoredPage(page, slot, with_every_packet);
      ASSERT_EQ(got.rows, expected.rows) << page << "/" << slot;
      ASSERT_EQ(with_every_packet.rows, expected.rows) << page << "/" << slot;
      ASSERT_EQ(got.x26, expected.x26) << page << "/" << slot;
      ASSERT_EQ(got.header, expected.header) << page << "/" << slot;
    }
  }
}

}  // namespace
}  // namespace teletext
