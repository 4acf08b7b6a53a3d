/*
 * Exercises the TOP navigation code on tables made by the encoder, on tables damaged by hand or at
 * random, and on a recorded French service. Encoded tables reach the code under test by two
 * routes: as data units through a PacketDecoder into a sink, or straight into TopTablePage form
 * with AsReceived. TopNavigation::Build then turns a set of pages into the answers the tests
 * check, and DecodeBttLinks is checked on its own. The BTT is the key to the rest, since the other
 * tables count for something once it names them. That is why the TopTableStore tests depend on the
 * order in which tables are fed.
 */
#include "teletext/top.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "encoder/coding.h"
#include "encoder/top.h"
#include "stream/ts_reader.h"
#include "teletext/hamming.h"
#include "teletext/packet_decoder.h"
#include "teletext/page_header.h"
#include "teletext/page_links.h"

namespace teletext {
namespace {

using ttxenc::TopEntry;
using ttxenc::TopType;

// Keeps the rows of every page with a hex digit, as a store of TOP tables
// would: in ETS bit order, the latest transmission of each row.
class TableSink {
 public:
  // A row carries its magazine but not its page, so the page comes from the last header the
  // decoder holds for that magazine. If that header was damaged the row is dropped, as it could
  // otherwise land in the wrong table. Row 0 is the header itself and is not stored.
  void AssemblePacket(const DecoderState& state) {
    if (state.packet.kind != PacketKind::kRow || state.current_packet_number == 0) return;
    const MagazineHeader& magazine_header = state.packet.Header(state.current_magazine);
    if (!magazine_header.intact) return;
    const PageHeader header = DecodePageHeader(state.current_magazine, magazine_header.nibbles, true);
    if (header.ForDisplay() || header.TimeFilling()) return;
    const int address = TopPageAddress(header.magazine, header.page_tens, header.page_units);
    // The entry is made by the first row that arrives, so a page whose header came without rows
    // does not appear in Pages().
    TopTablePage& page = m_pages[address];
    page.address = address;
    // The decoder hands rows over with the bits of each byte in the opposite order to ETS. Build
    // and DecodeBttLinks read ETS order, so the bytes are turned round here, before they are
    // stored.
    std::array<uint8_t, kPageColumns> ets{};
    ReverseBitsOfEachByte(state.packet.row.data(), ets.data(), ets.size());
    page.StoreRow(state.current_packet_number, ets);
  }

  // The map yields pages by ascending address. Callers rely on it: with the BTT at 0x1F0 and its
  // tables at 0x1F1 and up, the BTT is element 0.
  std::vector<TopTablePage> Pages() const {
    std::vector<TopTablePage> pages;
    for (const auto& [address, page] : m_pages) pages.push_back(page);
    return pages;
  }

 private:
  std::map<int, TopTablePage> m_pages;
};

// Data units four to a payload block, through the packet decoder.
std::vector<TopTablePage> Receive(const std::vector<ttxenc::DataUnit>& units) {
  TableSink sink;
  PacketDecoder<TableSink> decoder(sink);
  for (size_t i = 0; i < units.size(); i += 4) {
    // Slots that get no unit stay at 0xFF, which is not a Teletext data unit id, so the decoder
    // passes over them. Five units, for example, make two blocks, the second with one unit and
    // three filler slots.
    std::array<uint8_t, kPayloadBlockSize> block{};
    block.fill(0xFF);
    for (size_t j = 0; j < 4 && i + j < units.size(); ++j) {
      std::copy(units[i + j].begin(), units[i + j].end(),
                block.begin() + static_cast<std::ptrdiff_t>(j * kDataUnitSize));
    }
    decoder.DecodePayloadBlock(block);
  }
  return sink.Pages();
}

// The encoder's rows straight into the store's form, for tables made by hand.
TopTablePage AsReceived(const ttxenc::TablePage& table) {
  // No bit reversal is needed here, since the encoder's rows are already in ETS order. A row the
  // encoder left out, or a test has reset, is not stored and so counts as one that never came.
  TopTablePage page;
  page.address = table.address;
  for (size_t row = 1; row < table.rows.size(); ++row) {
    if (table.rows[row]) page.StoreRow(static_cast<int>(row), *table.rows[row]);
  }
  return page;
}

std::vector<TopTablePage> AsReceived(const std::vector<ttxenc::TablePage>& tables) {
  std::vector<TopTablePage> pages;
  for (const auto& table : tables) pages.push_back(AsReceived(table));
  return pages;
}

// The entries are chosen so that each search has something to pass over: 150 and 888 are
// subtitles, 300 is neither block nor group, and gaps such as 104 are not in transmission. Page
// 202 has a two-digit subpage count, and the title of page 300 is the longest in the list at
// twelve characters. The tests below hard-code results from this list, so a changed entry changes
// their expected values.
const std::vector<TopEntry> kService = {
    {100, TopType::kBlock, 1, "INDEX"},
    {101, TopType::kGroup, 1, "NEWS"},
    {102, TopType::kNormal, 1, ""},
    {103, TopType::kNormal, 3, ""},
    {110, TopType::kGroup, 1, "SPORT"},
    {111, TopType::kNormal, 1, ""},
    {150, TopType::kSubtitle, 1, ""},
    {200, TopType::kBlock, 1, "TV GUIDE"},
    {201, TopType::kGroup, 2, "TONIGHT"},
    {202, TopType::kNormal, 12, ""},
    {300, TopType::kProgrammeIndex, 1, "TWELVE CHARS"},
    {888, TopType::kSubtitle, 1, "SUBTITLES"},
};

// The full set of answers for kService, shared by the tests that deliver its tables in different
// ways. A failing ASSERT leaves this function but not the test that called it.
void ExpectServiceNavigation(const TopNavigation& top) {
  ASSERT_TRUE(top.Available());
  // A group search stops at blocks too: from 111 it finds 200. From 202 it passes the programme
  // index at 300 and goes round to 100. The page asked about need not be in transmission itself,
  // as 555 shows, and may be a subtitle page, as 150 shows.
  struct Case {
    int page, previous, next, group, block;
  };
  // Subtitle pages are not stepped to; the searches go round 899 to 100.
  for (const Case& c :
       {Case{100, 300, 101, 101, 200}, Case{101, 100, 102, 110, 200}, Case{111, 110, 200, 200, 200},
        Case{150, 111, 200, 200, 200}, Case{202, 201, 300, 100, 100}, Case{300, 202, 100, 100, 100},
        Case{555, 300, 100, 100, 100}, Case{899, 300, 100, 100, 100}}) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(top.PreviousPage(c.page), c.previous);
    EXPECT_EQ(top.NextPage(c.page), c.next);
    EXPECT_EQ(top.NextGroup(c.page), c.group);
    EXPECT_EQ(top.NextBlock(c.page), c.block);
    // The coloured keys have to agree with the four searches: red is the previous page, green the
    // next, yellow the next group and cyan the next block. TOP gives no index link.
    const PageLinks links = top.LinksFor(c.page);
    EXPECT_EQ(links.red.page, c.previous);
    EXPECT_EQ(links.green.page, c.next);
    EXPECT_EQ(links.yellow.page, c.group);
    EXPECT_EQ(links.cyan.page, c.block);
    EXPECT_FALSE(links.index.Present());
    EXPECT_TRUE(links.show_row_24);
  }
  EXPECT_EQ(top.Title(100), "INDEX");
  EXPECT_EQ(top.Title(200), "TV GUIDE");
  EXPECT_EQ(top.Title(300), "TWELVE CHARS");
  EXPECT_EQ(top.Title(888), "SUBTITLES");
  EXPECT_EQ(top.Title(102), "");
  EXPECT_EQ(top.TypeOf(150), TopPageType::kSubtitle);
  EXPECT_EQ(top.TypeOf(300), TopPageType::kProgrammeIndex);
  EXPECT_EQ(top.TypeOf(103), TopPageType::kNormal);
  EXPECT_EQ(top.TypeOf(104), TopPageType::kNotInTransmission);
  EXPECT_EQ(top.SubpageCount(102), 1);
  EXPECT_EQ(top.SubpageCount(103), 3);
  EXPECT_EQ(top.SubpageCount(201), 2);
  EXPECT_EQ(top.SubpageCount(202), 12);
  EXPECT_EQ(top.SubpageCount(104), 0);

  // The index holds blocks and groups in page order, so 300 and 888 are missing from it although
  // they have titles. The size is asserted first because the loop uses the same position in both
  // lists.
  const std::vector<TopIndexEntry> index = top.Index();
  ASSERT_EQ(index.size(), 5u);
  const std::array<std::pair<int, std::string_view>, 5> expected = {
      {{100, "INDEX"}, {101, "NEWS"}, {110, "SPORT"}, {200, "TV GUIDE"}, {201, "TONIGHT"}}};
  for (size_t i = 0; i < index.size(); ++i) {
    EXPECT_EQ(index[i].page, expected[i].first);
    EXPECT_EQ(index[i].title, expected[i].second);
    // Among these five pages the blocks are exactly the multiples of 100, so the expected type can
    // be worked out from the number.
    EXPECT_EQ(index[i].type, expected[i].first % 100 == 0 ? TopPageType::kBlock : TopPageType::kGroup);
  }
}

TEST(TopNavigation, EncodedTablesThroughThePacketDecoderGiveTheKeysTitlesAndIndex) {
  const auto tables = ttxenc::EncodeTopTables(kService);
  ASSERT_EQ(tables.size(), 4u);  // BTT, MPT, AIT, MPT-EX
  std::vector<ttxenc::DataUnit> units;
  for (const auto& table : tables) {
    const auto page = ttxenc::EncodeTablePage(table);
    units.insert(units.end(), page.begin(), page.end());
  }
  const std::vector<TopTablePage> received = Receive(units);
  ASSERT_EQ(received.size(), 4u);

  // Addresses are written in hex with one digit each for magazine, tens and units, so 0x1F1 is
  // magazine 1, tens F, units 1. Link slots that are not used keep address 0.
  const TopTableLinks links = DecodeBttLinks(received[0]);
  EXPECT_EQ(links[0], (TopTableLink{0x1F1, 0, TopTableFunction::kMpt}));
  EXPECT_EQ(links[1], (TopTableLink{0x1F2, 0, TopTableFunction::kAit}));
  EXPECT_EQ(links[2], (TopTableLink{0x1F3, 0, TopTableFunction::kMptEx}));
  EXPECT_EQ(links[3].address, 0);

  ExpectServiceNavigation(TopNavigation::Build(received));
  // The order the store holds them in does not matter.
  std::vector<TopTablePage> reversed(received.rbegin(), received.rend());
  // The BTT is now the last element, so Build has to find it by its address before it can tell
  // what the other pages are.
  ExpectServiceNavigation(TopNavigation::Build(reversed));
}

// Four ways to be without a usable BTT: nothing built, no pages, the other tables alone, and a BTT
// whose page rows are missing. They must all give the same answers, with 0 for a page not found
// and an empty title.
TEST(TopNavigation, WithoutABttNothingIsKnown) {
  const auto tables = AsReceived(ttxenc::EncodeTopTables(kService));
  const std::vector<TopTablePage> without_btt(tables.begin() + 1, tables.end());
  TopTablePage btt_without_page_rows = tables[0];
  // Bit n of rows_received stands for row n, and 0x1FFFFE is bits 1 to 20. The link rows 21 and 22
  // are still marked as received, so this shows that links alone do not make the navigation
  // available.
  btt_without_page_rows.rows_received &= ~0x1FFFFEu;  // rows 1..20 never came
  for (const TopNavigation& top :
       {TopNavigation{}, TopNavigation::Build({}), TopNavigation::Build(without_btt),
        TopNavigation::Build(std::vector<TopTablePage>{btt_without_page_rows})}) {
    EXPECT_FALSE(top.Available());
    EXPECT_EQ(top.NextPage(100), 0);
    EXPECT_EQ(top.PreviousPage(100), 0);
    EXPECT_EQ(top.NextGroup(100), 0);
    EXPECT_EQ(top.NextBlock(100), 0);
    EXPECT_EQ(top.LinksFor(100), PageLinks{});
    EXPECT_EQ(top.Title(100), "");
    EXPECT_TRUE(top.Index().empty());
  }
}

TEST(TopNavigation, TablesTheBttDoesNotNameAreIgnored) {
  auto tables = AsReceived(ttxenc::EncodeTopTables(kService));
  ASSERT_EQ(tables[2].address, 0x1F2);  // the AIT
  // The table is intact but sits at an address no link names. The block search still works because
  // page types come from the BTT itself, while the titles, which come from the AIT, are gone.
  tables[2].address = 0x1F5;
  const TopNavigation top = TopNavigation::Build(tables);
  EXPECT_EQ(top.NextBlock(100), 200);
  EXPECT_EQ(top.Title(100), "");
  // An AIT named as an MPT reads as counts, not titles.
  auto links = std::vector<ttxenc::TopLink>{{0x1F2, ttxenc::TopFunction::kMpt}};
  // The function given in the BTT's link decides how a page is read, not what the page holds. Here
  // real AIT rows are linked as an MPT, so their titles must not show up.
  const std::vector<TopTablePage> as_mpt = {AsReceived(ttxenc::EncodeBtt(kService, links)),
                                            AsReceived(ttxenc::EncodeAit(0x1F2, kService))};
  EXPECT_EQ(TopNavigation::Build(as_mpt).Title(100), "");
}

// A row of eight-byte references, five to a row, written nibble by nibble.
std::array<uint8_t, 40> ReferenceRow(const std::vector<std::array<uint8_t, 8>>& nibbles) {
  // Unused references hold encoded zeros rather than raw zero bytes, so they decode as zero
  // digits. The limit of five references keeps i * 8 + j below 40.
  std::array<uint8_t, 40> row{};
  row.fill(ttxenc::Hamming84Encode(0));
  for (size_t i = 0; i < nibbles.size() && i < 5; ++i) {
    for (size_t j = 0; j < 8; ++j) row[i * 8 + j] = ttxenc::Hamming84Encode(nibbles[i][j]);
  }
  return row;
}

TEST(TopNavigation, BttLinksOutsideTheTablesOrBackToTheBttAreNone) {
  ttxenc::TablePage btt = ttxenc::EncodeBtt(kService, {});
  // The eight digits of a reference are magazine, tens, units, four digits of subcode and the
  // table function, where 1 is an MPT, 2 an AIT and 3 an MPT-EX. Each of these five breaks a
  // different rule and must be dropped without using up a link slot.
  btt.rows[21] = ReferenceRow({
      {1, 0xF, 0, 0, 0, 0, 0, 2},    // the BTT itself as an AIT: a loop
      {0, 0xF, 2, 0, 0, 0, 0, 2},    // magazine 0
      {9, 0xF, 2, 0, 0, 0, 0, 2},    // magazine 9
      {1, 0xF, 0xF, 0, 0, 0, 0, 2},  // time filling
      {1, 0xF, 3, 0, 0, 0, 0, 4},    // an unknown table function
  });
  // The first good link to a page wins: 0x1F2 is taken as an AIT with subcode 0001, and the later
  // reference to it as an MPT is dropped.
  btt.rows[22] = ReferenceRow({
      {1, 0xF, 4, 0, 0, 0, 0, 0},      // function 0
      {1, 0xF, 2, 0, 0, 0, 1, 2},      // the AIT, at last
      {1, 0xF, 2, 0, 0, 0, 0, 1},      // the same page again, as an MPT
      {8, 0xE, 5, 3, 0xF, 7, 0xF, 3},  // an MPT-EX in magazine 8, subcode masked to 3F7F
  });
  // The fifth names magazine 5, but its units byte has two bit errors.
  std::array<uint8_t, 40>& row22 = *btt.rows[22];
  // The fifth reference starts at byte 4 * 8 = 32, so byte 32 is its magazine and byte 34 its
  // units digit.
  row22[32] = ttxenc::Hamming84Encode(5);
  row22[34] = static_cast<uint8_t>(ttxenc::Hamming84Encode(7) ^ 0x81);

  const TopTableLinks links = DecodeBttLinks(AsReceived(btt));
  // The two good references were the second and fourth of row 22, yet they come out as links 0 and
  // 1, because accepted links are packed from the front.
  EXPECT_EQ(links[0], (TopTableLink{0x1F2, 0x0001, TopTableFunction::kAit}));
  EXPECT_EQ(links[1], (TopTableLink{0x8E5, 0x3F7F, TopTableFunction::kMptEx}));
  for (size_t i = 2; i < links.size(); ++i) EXPECT_EQ(links[i], TopTableLink{}) << i;

  // A BTT that names itself as its AIT gives no titles from its own rows.
  ttxenc::TablePage looped =
      ttxenc::EncodeBtt(kService, std::vector<ttxenc::TopLink>{{0x1F0, ttxenc::TopFunction::kAit}});
  const TopNavigation top = TopNavigation::Build(std::vector<TopTablePage>{AsReceived(looped)});
  // Dropping the link to itself does not spoil the BTT: its page rows are still good, so the
  // navigation is available, just without titles.
  EXPECT_TRUE(top.Available());
  EXPECT_EQ(top.Title(100), "");
}

TEST(TopNavigation, AitEntriesOutside100To899AndDamagedBytesAreSkipped) {
  const std::vector<ttxenc::TopLink> links = {{0x1F2, ttxenc::TopFunction::kAit}};
  // An AIT row holds two entries of 20 bytes, eight for the page reference and twelve for the
  // title. The titled pages of kService therefore lie as 100 and 101 in row 1, 110 and 200 in row
  // 2, 201 and 300 in row 3, and 888 in row 4.
  ttxenc::TablePage ait = ttxenc::EncodeAit(0x1F2, kService);
  // Row 1: the first entry's page becomes hex (1A0), the second's magazine 9.
  std::array<uint8_t, 40>& row1 = *ait.rows[1];
  // Byte 1 is the tens digit of the first entry and byte 20 the magazine of the second, so 100
  // becomes 1A0 and 101 becomes 901. Both are validly coded, so it is the range of the page number
  // that has to reject them.
  row1[1] = ttxenc::Hamming84Encode(0xA);
  row1[20] = ttxenc::Hamming84Encode(9);
  // Row 2: a title character fails parity; the second entry's tens cannot be corrected.
  std::array<uint8_t, 40>& row2 = *ait.rows[2];
  // Byte 9 is the second character of "SPORT". One flipped bit breaks its parity, and that
  // character alone turns into a space. Byte 21 is the tens digit of page 200, where two flipped
  // bits are more than Hamming 8/4 can correct, so that whole entry is lost.
  row2[9] ^= 0x01;
  row2[21] ^= 0x11;
  // Row 3 is lost on the way.
  ait.rows[3].reset();
  const TopNavigation top = TopNavigation::Build(
      std::vector<TopTablePage>{AsReceived(ttxenc::EncodeBtt(kService, links)), AsReceived(ait)});
  EXPECT_EQ(top.Title(100), "");
  EXPECT_EQ(top.Title(101), "");
  EXPECT_EQ(top.Title(110), "S ORT");
  EXPECT_EQ(top.Title(200), "");
  EXPECT_EQ(top.Title(201), "");
  EXPECT_EQ(top.Title(300), "");
  EXPECT_EQ(top.Title(888), "SUBTITLES");  // row 4
  // The sweep catches a title filed under the wrong page. Worked out as if its digits were
  // decimal, 1A0 would give 100 + 100 + 0 = 200, a page that exists.
  for (int page = 100; page <= 899; ++page) {
    if (page != 110 && page != 888) {
      EXPECT_EQ(top.Title(page), "") << page;
    }
  }
}

// A search that goes all the way round without finding another page gives 0, not the page it
// started from. With 345 as the sole page, asking from 345 gives 0 in all directions, while asking
// from 100 gives 345. With two pages, 120 and 130, previous and next from 120 are both 130.
TEST(TopNavigation, SearchesThatComeBackFindNothing) {
  struct Case {
    const char* name;
    std::vector<TopEntry> entries;
    int page, previous, next, group, block;
  };
  const Case cases[] = {
      {"one page", {{345, TopType::kBlock, 1, ""}}, 345, 0, 0, 0, 0},
      {"one page, asked from elsewhere", {{345, TopType::kBlock, 1, ""}}, 100, 345, 345, 345, 345},
      {"no blocks or groups",
       {{120, TopType::kNormal, 1, ""}, {130, TopType::kNormal, 1, ""}},
       120,
       130,
       130,
       0,
       0},
      {"subtitles alone",
       {{888, TopType::kSubtitle, 1, ""}, {150, TopType::kSubtitle, 1, ""}},
       888,
       0,
       0,
       0,
       0},
      {"nothing in transmission", {}, 100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TopNavigation top = TopNavigation::Build(AsReceived(ttxenc::EncodeTopTables(c.entries)));
    EXPECT_TRUE(top.Available());
    EXPECT_EQ(top.PreviousPage(c.page), c.previous);
    EXPECT_EQ(top.NextPage(c.page), c.next);
    EXPECT_EQ(top.NextGroup(c.page), c.group);
    EXPECT_EQ(top.NextBlock(c.page), c.block);
    // Two of the four results are enough to predict row 24. A next page exists exactly when a
    // previous one does, and a block also counts as a stop for the group search.
    EXPECT_EQ(top.LinksFor(c.page).show_row_24, c.previous != 0 || c.group != 0);
  }
  const TopNavigation top = TopNavigation::Build(AsReceived(ttxenc::EncodeTopTables(kService)));
  // Numbers outside 100 to 899 get the "none" answers rather than the nearest page, so even 99 has
  // no next page.
  for (const int outside : {0, 99, 900, -5, 100000}) {
    EXPECT_EQ(top.NextPage(outside), 0);
    EXPECT_EQ(top.PreviousPage(outside), 0);
    EXPECT_EQ(top.Title(outside), "");
    EXPECT_EQ(top.TypeOf(outside), TopPageType::kNotInTransmission);
  }
}

TEST(TopNavigation, ABttCutShortOrDamagedKnowsOnlyWhatArrived) {
  auto tables = AsReceived(ttxenc::EncodeTopTables(kService));
  TopTablePage& btt = tables[0];
  // Rows 1..3 (pages 100..219) arrived; of page 101's byte two bits are wrong,
  // of page 102's one.
  btt.rows_received &= ~(~0u << 4) | (3u << 21);
  // Rows lie one after another with row 0 first, so row 1 starts at kPageColumns and its byte 1
  // belongs to page 101. The mask 0x24 flips two bits, which Hamming 8/4 detects but cannot
  // correct; 0x40 flips one, which it corrects.
  btt.rows[kPageColumns + 1] ^= 0x24;
  btt.rows[kPageColumns + 2] ^= 0x40;
  const TopNavigation top = TopNavigation::Build(tables);
  EXPECT_EQ(top.TypeOf(101), TopPageType::kNotInTransmission);
  EXPECT_EQ(top.TypeOf(102), TopPageType::kNormal);
  EXPECT_EQ(top.TypeOf(300), TopPageType::kNotInTransmission);  // row 6 did not come
  // Page 101 can no longer be read, so the step from 100 goes to 102 and the group search goes on
  // to 110. A BTT row covers 40 pages, which puts 300 in row 6, since 1 + 200 / 40 = 6. With that
  // row missing, the step from 202 goes round to 100.
  EXPECT_EQ(top.NextPage(100), 102);
  EXPECT_EQ(top.NextPage(202), 100);
  EXPECT_EQ(top.PreviousPage(100), 202);
  EXPECT_EQ(top.NextGroup(100), 110);
  EXPECT_EQ(top.Title(300), "TWELVE CHARS");  // the AIT still names it
}

// Checks rules rather than exact results: whatever the tables hold, a page found lies in 100 to
// 899, is not the page asked about and has a type that fits the search. The fixed seed gives the
// same damage on each run, so a failure can be repeated.
TEST(TopNavigation, RandomTablesNeverGiveAPageOfTheWrongKind) {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> byte(0, 255);
  const auto encoded = AsReceived(ttxenc::EncodeTopTables(kService));
  for (int round = 0; round < 300; ++round) {
    std::vector<TopTablePage> pages = encoded;
    for (TopTablePage& page : pages) {
      // The mask 0x1FFFFFE is bits 1 to 24, so each of those rows is present or missing at random.
      page.rows_received = static_cast<uint32_t>(random()) & 0x1FFFFFEu;
      // Every third round overwrites 1000 random positions per table; the others overwrite round %
      // 40 of them, so round 41 damages one byte and round 40 none, leaving just missing rows.
      const int damage = round % 3 == 0 ? 1000 : round % 40;  // some tables wholly random
      for (int i = 0; i < damage; ++i) {
        page.rows[static_cast<size_t>(random() % kPageRowsSize)] = static_cast<uint8_t>(byte(random));
      }
    }
    // With its rows dropped at random the BTT often knows few pages. Marking them all as received
    // in every fifth round gives the searches more to find.
    if (round % 5 == 0) pages[0].rows_received = 0x1FFFFFEu;
    const TopNavigation top = TopNavigation::Build(pages);
    for (int page = 90; page <= 910; ++page) {
      // A result of 0 is acceptable for any search. The ASSERTs leave the lambda alone, so the
      // remaining checks for the page still run after a failure.
      const auto check = [&](int found, bool (*wanted)(TopPageType)) {
        if (found == 0) return;
        ASSERT_GE(found, 100);
        ASSERT_LE(found, 899);
        ASSERT_NE(found, page);
        ASSERT_TRUE(wanted(top.TypeOf(found))) << found;
      };
      check(top.NextPage(page), [](TopPageType t) {
        return t != TopPageType::kSubtitle && t != TopPageType::kUnknown &&
               t != TopPageType::kNotInTransmission;
      });
      check(top.PreviousPage(page), [](TopPageType t) {
        return t != TopPageType::kSubtitle && t != TopPageType::kUnknown &&
               t != TopPageType::kNotInTransmission;
      });
      check(top.NextGroup(page),
            [](TopPageType t) { return t == TopPageType::kGroup || t == TopPageType::kBlock; });
      check(top.NextBlock(page), [](TopPageType t) { return t == TopPageType::kBlock; });
      const std::string_view title = top.Title(page);
      ASSERT_LE(title.size(), kTopTitleLength);
      // Damaged title bytes must have been replaced by now: characters run from 0x20 to 0x7E,
      // which leaves out control codes and bytes with the top bit set.
      for (const char c : title) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << int{c};
    }
    for (const TopIndexEntry& entry : top.Index())
      ASSERT_TRUE(entry.type == TopPageType::kBlock || entry.type == TopPageType::kGroup);
  }
}

// What an acquisition would do with a TopTableStore: headers start
// transmissions, rows of the pages it keeps go in as received.
class StoreSink {
 public:
  // Unlike TableSink this passes on decimal pages too and leaves the choice of what to keep to the
  // store. The header has to reach BeginTransmission before the rows, because its erase flag
  // decides whether the page's old rows go. Rows are handed over in received bit order, without
  // reversal.
  void AssemblePacket(const DecoderState& state) {
    if (state.packet.kind != PacketKind::kRow) return;
    const MagazineHeader& magazine_header = state.packet.Header(state.current_magazine);
    if (!magazine_header.intact) return;
    const PageHeader header = DecodePageHeader(state.current_magazine, magazine_header.nibbles, true);
    const int address = TopPageAddress(header.magazine, header.page_tens, header.page_units);
    if (state.current_packet_number == 0) {
      store.BeginTransmission(address, header.erase);
    } else {
      store.StoreReceivedRow(address, state.current_packet_number, state.packet.row);
    }
  }
  TopTableStore store;
};

// The sink, and so its store, lives on between calls, while each call has a decoder of its own
// that remembers no headers from the last one. Tables are sent in the order given, which matters
// because a table that comes before the BTT naming it is not kept.
void Feed(StoreSink& sink, const std::vector<ttxenc::TablePage>& tables,
          uint16_t control = ttxenc::kC4Erase) {
  PacketDecoder<StoreSink> decoder(sink);
  for (const auto& table : tables) {
    for (const ttxenc::DataUnit& unit : ttxenc::EncodeTablePage(table, control)) {
      std::array<uint8_t, kPayloadBlockSize> block{};
      block.fill(0xFF);
      std::copy(unit.begin(), unit.end(), block.begin());
      decoder.DecodePayloadBlock(block);
    }
  }
}

TEST(TopTableStore, KeepsTheBttAndThePagesItNamesAsTheyCome) {
  const auto tables = ttxenc::EncodeTopTables(kService);  // BTT, MPT, AIT, MPT-EX
  StoreSink sink;
  // Tables before the BTT are not yet known to be tables.
  Feed(sink, {tables[2], tables[1]});
  EXPECT_EQ(sink.store.Generation(), 0u);
  EXPECT_FALSE(sink.store.Keeps(0x1F2));
  // The BTT alone makes 0x1F2 a page to keep, but the AIT sent earlier was not saved, so titles
  // stay empty until it is sent again.
  Feed(sink, {tables[0]});
  EXPECT_TRUE(sink.store.Keeps(0x1F2));
  EXPECT_TRUE(TopNavigation::Build(sink.store.Pages()).Available());
  EXPECT_EQ(TopNavigation::Build(sink.store.Pages()).Title(100), "");
  Feed(sink, tables);
  ExpectServiceNavigation(TopNavigation::Build(sink.store.Pages()));

  // Pages with a hex digit that no link names stay out, and change nothing.
  const uint32_t generation = sink.store.Generation();
  ttxenc::TablePage other = tables[2];
  other.address = 0x1A0;
  Feed(sink, {other});
  EXPECT_EQ(sink.store.Generation(), generation);
  for (const TopTablePage& page : sink.store.Pages()) EXPECT_NE(page.address, 0x1A0);

  // An erasing header empties its page until its rows come again.
  sink.store.BeginTransmission(0x1F2, true);
  EXPECT_GT(sink.store.Generation(), generation);
  EXPECT_EQ(TopNavigation::Build(sink.store.Pages()).Title(100), "");
  // Without the erase flag a new header leaves the stored rows in place, so the BTT stays usable.
  sink.store.BeginTransmission(0x1F0, false);
  EXPECT_TRUE(TopNavigation::Build(sink.store.Pages()).Available());

  sink.store.Clear();
  EXPECT_FALSE(TopNavigation::Build(sink.store.Pages()).Available());
}

// Gives each table a title of its own, with the address in decimal: 0x1E0 gives "T480" and 0x2D0
// gives "T720". A title left over from an old table would therefore be seen.
std::string TitleFor(int address) {
  std::string title(1, 'T');
  title.append(std::to_string(address));
  return title;
}

TEST(TopTableStore, FollowsTheBttWhenItNamesOtherTables) {
  StoreSink sink;
  // Ten AITs, each naming one page; then ten others in their places.
  for (const int first : {0x1E0, 0x2D0}) {
    // Ten links fill both link rows of the BTT, five to a row. The second round replaces all ten
    // at once, so the store has to let go of the old tables as it takes in the new ones.
    std::vector<ttxenc::TopLink> links;
    std::vector<ttxenc::TablePage> tables;
    for (int i = 0; i < 10; ++i) {
      links.push_back({first + i, ttxenc::TopFunction::kAit});
      const std::vector<TopEntry> entry = {{100 + i, TopType::kGroup, 1, TitleFor(first + i)}};
      tables.push_back(ttxenc::EncodeAit(first + i, entry));
    }
    // The BTT goes first, since the store takes a table's rows once a link names the table.
    tables.insert(tables.begin(), ttxenc::EncodeBtt(kService, links));
    Feed(sink, tables);
    const TopNavigation top = TopNavigation::Build(sink.store.Pages());
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(top.Title(100 + i), TitleFor(first + i));
      EXPECT_TRUE(sink.store.Keeps(first + i));
      // The XOR turns either base address into the other: 0x1E0 gives 0x2D0 and the reverse. In
      // the second round this shows that the ten earlier tables are no longer kept.
      EXPECT_FALSE(sink.store.Keeps((first ^ 0x1E0 ^ 0x2D0) + i));
    }
  }
}

// The French sample: walked with the stream reader and the packet decoder,
// its TOP tables kept by a sink of the test's own, and its X/27/0 packets
// read from the data units beside them (the packet decoder hands on no
// packet 27).
struct SampleTables {
  std::vector<TopTablePage> tables;
  std::map<int, PageLinks> x27;  // by page 100..899
};

// If the sample cannot be read, the result is empty rather than a crash, and the caller's check
// for tables stops the test.
SampleTables ReadSample() {
  std::ifstream file(std::string(ORVANE_SAMPLES_DIR) + "/arte-fr.ts", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const stream::TransportStream ts = stream::TransportStream::Read(std::move(bytes));
  EXPECT_EQ(ts.error(), stream::ReadError::kNone);
  SampleTables sample;
  if (ts.services().empty()) return sample;
  TableSink sink;
  PacketDecoder<TableSink> decoder(sink);
  // The page each magazine is sending now, with 0 for not known. Packet 27 names its magazine but
  // not its page, so its links are filed under the page found here.
  std::array<int, kMagazines> page_of_magazine{};
  for (const stream::TimedPayload& payload : ts.Payloads(ts.services()[0].teletext_pid)) {
    const std::span<const uint8_t, kPayloadBlockSize> block(payload.bytes.data(), kPayloadBlockSize);
    decoder.DecodePayloadBlock(block);
    for (size_t position = 0; position + kDataUnitSize <= kPayloadBlockSize; position += kDataUnitSize) {
      const uint8_t* unit = block.data() + position;
      if ((unit[0] != kDataUnitTeletext && unit[0] != kDataUnitSubtitle) || unit[1] != kDataUnitLength)
        continue;
      // The two address digits hold the magazine in the low three bits of the first, and the
      // packet number in the remaining five bits. For packet 27 in magazine 1 they are 9 and 13: 9
      // & 7 = 1, and 13 << 1 | 9 >> 3 = 27.
      const uint8_t a = DecodeHamming84Received(unit[4]);
      const uint8_t b = DecodeHamming84Received(unit[5]);
      if ((a | b) & kHamming84Uncorrectable) continue;
      const int magazine = a & 7;
      const int packet = b << 1 | a >> 3;
      if (packet == 0) {
        const uint8_t units = DecodeHamming84Received(unit[6]);
        const uint8_t tens = DecodeHamming84Received(unit[7]);
        // A header whose page digits cannot be corrected sets the magazine to 0, so that X/27
        // packets after it are not credited to the page before. Magazine 0 on the air stands for
        // magazine 8.
        page_of_magazine[static_cast<size_t>(magazine)] =
            ((units | tens) & kHamming84Uncorrectable)
                ? 0
                : DecimalPage(TopPageAddress(magazine == 0 ? 8 : magazine, tens, units));
      } else if (packet == 27 && DecodeHamming84Received(unit[6]) == 0) {
        const int page = page_of_magazine[static_cast<size_t>(magazine)];
        if (page != 0) {
          // The magazine is passed along because X/27 codes the magazine of a link relative to
          // that of the packet. A later packet for the same page replaces the earlier one.
          sample.x27[page] =
              DecodePageLinks(std::span<const uint8_t, kX27DataSize>(unit + 7, kX27DataSize), magazine);
        }
      }
    }
  }
  sample.tables = sink.Pages();
  return sample;
}

TEST(TopNavigation, TheFrenchSampleNamesItsPagesAndDrivesTheKeys) {
  const SampleTables sample = ReadSample();
  std::vector<int> addresses;
  for (const TopTablePage& page : sample.tables) addresses.push_back(page.address);
  EXPECT_EQ(addresses, (std::vector<int>{0x1F0, 0x1F1, 0x1F2}));
  ASSERT_FALSE(sample.tables.empty());

  const TopTableLinks links = DecodeBttLinks(sample.tables[0]);
  EXPECT_EQ(links[0], (TopTableLink{0x1F1, 0, TopTableFunction::kMpt}));
  EXPECT_EQ(links[1], (TopTableLink{0x1F2, 0, TopTableFunction::kAit}));
  EXPECT_EQ(links[2].address, 0);

  const TopNavigation top = TopNavigation::Build(sample.tables);
  ASSERT_TRUE(top.Available());
  const std::map<int, std::string_view> titles = {
      {100, "ACCUEIL"},    {101, "SOMMAIRE"},     {102, "CONTACT"},      {150, "ST ALL MAL"},
      {151, "ST ALL MAL"}, {152, "ST ALL MAL"},   {199, "PAGE TEST"},    {250, "ACTUALITES"},
      {400, "GUIDE TV"},   {401, "MATIN"},        {402, "MIDI"},         {403, "APRES MIDI"},
      {404, "SOIR"},       {405, "NUIT"},         {480, "TOUT SUR ..."}, {487, "LISTE ST MAL"},
      {490, "METROPOLIS"}, {499, "DEPROGRAMMAT"}, {501, "DEMAIN"},       {560, "SEMAINIER"},
      {600, "CULTURE"},    {601, "ACTU CULTURE"}, {610, "EXPOSITIONS"},  {620, "MUSIQUES"},
      {630, "CINEMA"},     {700, "AB3"},          {888, "ST MAL"},       {889, "ST MAL"},
  };
  // Goes through all pages, not just the titled ones, so a title that turns up where none belongs
  // fails too.
  for (int page = 100; page <= 899; ++page) {
    const auto it = titles.find(page);
    EXPECT_EQ(top.Title(page), it == titles.end() ? std::string_view{} : it->second) << page;
  }

  // Having a title does not put a page in the index. The AIT also names 405 and 600, but the
  // searches further down pass over them: 404 steps to 406, and 567 goes round to 100.
  std::vector<std::pair<int, std::string_view>> index;
  for (const TopIndexEntry& entry : top.Index()) index.emplace_back(entry.page, entry.title);
  EXPECT_EQ(index, (std::vector<std::pair<int, std::string_view>>{{100, "ACCUEIL"},
                                                                  {101, "SOMMAIRE"},
                                                                  {102, "CONTACT"},
                                                                  {199, "PAGE TEST"},
                                                                  {400, "GUIDE TV"},
                                                                  {401, "MATIN"},
                                                                  {402, "MIDI"},
                                                                  {403, "APRES MIDI"},
                                                                  {404, "SOIR"},
                                                                  {480, "TOUT SUR ..."},
                                                                  {487, "LISTE ST MAL"},
                                                                  {499, "DEPROGRAMMAT"},
                                                                  {501, "DEMAIN"},
                                                                  {560, "SEMAINIER"}}));
  EXPECT_EQ(top.TypeOf(100), TopPageType::kBlock);
  EXPECT_EQ(top.TypeOf(888), TopPageType::kSubtitle);
  EXPECT_EQ(top.TypeOf(889), TopPageType::kSubtitle);
  EXPECT_EQ(top.SubpageCount(102), 2);
  EXPECT_EQ(top.SubpageCount(562), 3);
  EXPECT_EQ(top.SubpageCount(100), 1);

  struct Case {
    int page, previous, next, group, block;
  };
  // From 199 the next page is 400, although 250 has a title, because the steps follow the BTT and
  // not the AIT. The subtitle page 888 can be asked about but is never a result, so the page
  // before 100 is 567.
  for (const Case& c :
       {Case{100, 567, 101, 101, 400}, Case{101, 100, 102, 102, 400}, Case{199, 102, 400, 400, 400},
        Case{404, 403, 406, 480, 501}, Case{567, 566, 100, 100, 100}, Case{888, 567, 100, 100, 100}}) {
    SCOPED_TRACE(c.page);
    const PageLinks keys = top.LinksFor(c.page);
    EXPECT_EQ(keys.red.page, c.previous);
    EXPECT_EQ(keys.green.page, c.next);
    EXPECT_EQ(keys.yellow.page, c.group);
    EXPECT_EQ(keys.cyan.page, c.block);
  }

  // Fourteen pages send X/27/0, every link "no link" and row 24 hidden: TOP
  // alone drives their keys.
  std::vector<int> flof_pages;
  for (const auto& [page, links_of_page] : sample.x27) {
    flof_pages.push_back(page);
    EXPECT_EQ(links_of_page, PageLinks{}) << page;
  }
  EXPECT_EQ(flof_pages,
            (std::vector<int>{100, 102, 416, 417, 419, 420, 425, 431, 433, 434, 481, 509, 523, 525}));
}

}  // namespace
}  // namespace teletext
