// What the acquisition keeps for navigation: each slot's X/27/0 links beside
// its X/26 data, erased with the page, and the TOP table pages (kept aside,
// never as pages) handed to readers as their ended transmissions left them.
// Small streams from the encoder, fed at a stream time.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder/links.h"
#include "encoder/top.h"
#include "encoder/ttx_encoder.h"
#include "encoded_units.h"
#include "stream/ts_reader.h"
#include "realistic_stream.h"
#include "render/display_page.h"
#include "teletext/acquisition.h"
#include "teletext/top.h"

namespace teletext {
namespace {

using test::Units;
using ttxenc::LinkTo;

constexpr int64_t kMs = kTicksPerSecond / 1000;

using test::Header;
using test::Row;

const ttxenc::FlofLinks kLinks = {LinkTo(101), LinkTo(200), LinkTo(300), LinkTo(899), LinkTo(302), LinkTo(100)};
const ttxenc::FlofLinks kOtherLinks = {LinkTo(110), LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(0), LinkTo(120)};

class NavigationReceptionTest : public ::testing::Test {
 protected:
  NavigationReceptionTest() {
    acquisition.SetActiveTeletextPid(0x100);
    acquisition.EnableStoring();
  }

  void Feed(const Units& units, int64_t ms = 0) {
    const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()), ms * kMs);
  }
  PageLinks LinksOf(int page, int slot = 0) {
    render::PageSource source;
    render::CopyPageSource(acquisition, page, slot, source);
    return source.links;
  }
  static std::array<int, 6> Pages(const PageLinks& links) {
    std::array<int, 6> pages{};
    const auto in_order = links.InOrder();
    std::transform(in_order.begin(), in_order.end(), pages.begin(), [](const PageLink& l) { return l.page; });
    return pages;
  }
  TopNavigation Navigation() {
    std::array<TopTablePage, TopTableStore::kPages> pages;
    acquisition.CopyTopTables(pages);
    return TopNavigation::Build(pages);
  }

  Acquisition acquisition;
};

// Links go to the slot of the header before them, relative to its magazine;
// a page that never sent X/27/0 has none (zeros are not links to x11).
TEST_F(NavigationReceptionTest, KeepsEachSlotsX27Links) {
  Feed({Header(3, 0x01, ttxenc::kC4Erase, 0x0002), ttxenc::EncodeX27Links(3, kLinks), Row(3, 1, "WITH LINKS"),
        Header(3, 0x02, ttxenc::kC4Erase), Row(3, 1, "WITHOUT"),
        Header(4, 0x00), ttxenc::EncodeX27Links(4, kOtherLinks, 0), Header(3, 0xFF), Header(4, 0xFF)});
  const PageLinks links = LinksOf(301, 1);
  EXPECT_EQ(Pages(links), (std::array<int, 6>{101, 200, 300, 899, 302, 100}));
  EXPECT_TRUE(links.show_row_24);
  EXPECT_TRUE(links.red.AnySubpage());
  EXPECT_EQ(LinksOf(301, 0), PageLinks{});  // another slot
  EXPECT_EQ(LinksOf(302), PageLinks{});
  const PageLinks other = LinksOf(400);
  EXPECT_EQ(Pages(other), (std::array<int, 6>{110, 0, 0, 0, 0, 120}));
  EXPECT_FALSE(other.show_row_24);
  StoredPage stored;
  acquisition.CopyStoredPage(302, 0, stored);
  EXPECT_FALSE(stored.x27_0_received);
  acquisition.CopyStoredPage(400, 0, stored);
  EXPECT_TRUE(stored.x27_0_received);
  acquisition.ZeroStores();
  acquisition.CopyStoredPage(400, 0, stored);
  EXPECT_FALSE(stored.x27_0_received);
  EXPECT_EQ(LinksOf(400), PageLinks{});
}

// As X/26: a resend with the erase flag that leaves X/27/0 out loses it at
// its end, one without keeps it; an ended transmission takes none; a packet
// whose designation cannot be corrected is dropped, not filed as /0.
TEST_F(NavigationReceptionTest, LinksAreErasedWithThePageAndTakeNothingAfterTheEnd) {
  struct Case {
    const char* name;
    Units resend;
    std::array<int, 6> pages;
  };
  ttxenc::DataUnit damaged_designation = ttxenc::EncodeX27Links(1, kOtherLinks);
  damaged_designation[6] ^= 0x41;  // two bit errors
  std::array<uint32_t, 13> triplets{};
  triplets.fill(ttxenc::Triplet(1, 2, 3));
  const ttxenc::DataUnit other_designation = ttxenc::EncodeTripletPacket(1, 27, 1, triplets);
  const Case kCases[] = {
      {"erase, no links", {Header(1, 0x00, ttxenc::kC4Erase), Row(1, 1, "AGAIN"), Header(1, 0xFF)},
       {}},
      {"no erase, no links", {Header(1, 0x00), Row(1, 1, "AGAIN"), Header(1, 0xFF)},
       {101, 200, 300, 899, 302, 100}},
      {"erase, new links",
       {Header(1, 0x00, ttxenc::kC4Erase), ttxenc::EncodeX27Links(1, kOtherLinks), Header(1, 0xFF)},
       {110, 0, 0, 0, 0, 120}},
      {"after a time-filling header",
       {Header(1, 0xFF), ttxenc::EncodeX27Links(1, kOtherLinks)},
       {101, 200, 300, 899, 302, 100}},
      {"after another page's header",
       {Header(1, 0x05), Header(1, 0xFF), ttxenc::EncodeX27Links(1, kOtherLinks)},
       {101, 200, 300, 899, 302, 100}},
      {"a damaged designation", {Header(1, 0x00), damaged_designation, Header(1, 0xFF)},
       {101, 200, 300, 899, 302, 100}},
      {"designation 1", {Header(1, 0x00), other_designation, Header(1, 0xFF)},
       {101, 200, 300, 899, 302, 100}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    acquisition.ZeroStores();
    Feed({Header(1, 0x00, ttxenc::kC4Erase), ttxenc::EncodeX27Links(1, kLinks), Row(1, 1, "FIRST"),
          Header(1, 0xFF)});
    Feed(c.resend);
    EXPECT_EQ(Pages(LinksOf(100)), c.pages);
  }
  // An erasing resend that is still open keeps the old links until it ends
  // (here by its magazine's silence).
  acquisition.ZeroStores();
  Feed({Header(1, 0x00, ttxenc::kC4Erase), ttxenc::EncodeX27Links(1, kLinks), Header(1, 0xFF)}, 0);
  Feed({Header(1, 0x00, ttxenc::kC4Erase), Row(1, 1, "OPEN")}, 1000);
  EXPECT_EQ(LinksOf(100).red.page, 101);
  Feed({Header(2, 0x00)}, 1200);
  EXPECT_EQ(LinksOf(100), PageLinks{});
}

const std::vector<ttxenc::TopEntry> kService = {
    {100, ttxenc::TopType::kBlock, 1, "INDEX"},  {101, ttxenc::TopType::kGroup, 1, "NEWS"},
    {102, ttxenc::TopType::kNormal, 1, ""},      {200, ttxenc::TopType::kBlock, 1, "TV GUIDE"},
    {201, ttxenc::TopType::kNormal, 2, ""},      {888, ttxenc::TopType::kSubtitle, 1, "SUBTITLES"},
};

Units TopUnits(const std::vector<ttxenc::TablePage>& tables, uint16_t control = ttxenc::kC4Erase) {
  Units units;
  for (const ttxenc::TablePage& table : tables) {
    const Units page = ttxenc::EncodeTablePage(table, control);
    units.insert(units.end(), page.begin(), page.end());
  }
  return units;
}

// The BTT and the AIT and MPT it names, from a stream: readers get them once
// each transmission has ended, and build the keys and titles from them. The
// table pages are not stored as pages.
TEST_F(NavigationReceptionTest, KeepsTheTopTablesForReaders) {
  const std::vector<ttxenc::TablePage> tables = ttxenc::EncodeTopTables(kService);
  ASSERT_GE(tables.size(), 3u);
  EXPECT_FALSE(Navigation().Available());
  const uint32_t start = acquisition.TopTablesGeneration();
  // Tables named before the BTT came are not kept: the next cycle brings them.
  Units units = TopUnits({tables.begin() + 1, tables.end()});
  Feed(units, 0);
  Feed({Header(1, 0xFF)}, 10);
  EXPECT_EQ(acquisition.TopTablesGeneration(), start);
  // The BTT, its transmission still open: nothing yet.
  Feed(TopUnits({tables[0]}), 20);
  EXPECT_EQ(acquisition.TopTablesGeneration(), start);
  EXPECT_FALSE(Navigation().Available());
  Feed({Header(1, 0xFF)}, 30);
  const uint32_t btt_only = acquisition.TopTablesGeneration();
  EXPECT_NE(btt_only, start);
  TopNavigation top = Navigation();
  ASSERT_TRUE(top.Available());
  EXPECT_EQ(top.NextPage(100), 101);
  EXPECT_EQ(top.Title(100), "");  // the AIT has not come since
  Feed(TopUnits({tables.begin() + 1, tables.end()}), 40);
  Feed({Header(1, 0xFF)}, 50);
  EXPECT_NE(acquisition.TopTablesGeneration(), btt_only);
  top = Navigation();
  EXPECT_EQ(top.Title(100), "INDEX");
  EXPECT_EQ(top.Title(888), "SUBTITLES");
  EXPECT_EQ(top.SubpageCount(201), 2);
  const PageLinks links = top.LinksFor(101);
  EXPECT_EQ(Pages(links), (std::array<int, 6>{100, 102, 200, 200, 0, 0}));
  // Every table resent with the erase flag: whole again at its end.
  Feed(TopUnits(tables), 60);
  Feed({Header(1, 0xFF)}, 70);
  EXPECT_EQ(Navigation().Title(200), "TV GUIDE");
  // 1F0 lands on no page of the store (nor 1F1, 1F2 on 251, 252).
  for (int page : {250, 251, 252, 115, 160}) {
    StoredPage stored;
    acquisition.CopyStoredPage(page, 0, stored);
    EXPECT_FALSE(stored.header_received) << page;
    EXPECT_TRUE(std::all_of(stored.rows.begin(), stored.rows.end(), [](uint8_t b) { return b == 0; })) << page;
  }
  acquisition.ZeroStores();
  EXPECT_FALSE(Navigation().Available());
}

// The French sample through the acquisition as a host feeds it: its TOP set
// names the pages and drives the keys, its fourteen X/27/0 packets link
// nowhere.
TEST_F(NavigationReceptionTest, TheFrenchSampleGivesItsTitlesAndKeys) {
  std::ifstream file(std::string(ORVANE_SAMPLES_DIR) + "/arte-fr.ts", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const stream::TransportStream ts = stream::TransportStream::Read(std::move(bytes));
  ASSERT_FALSE(ts.services().empty());
  for (const stream::TimedPayload& payload : ts.Payloads(ts.services()[0].teletext_pid)) {
    acquisition.OnFilterData(payload.bytes.data(), static_cast<int32_t>(payload.bytes.size()), payload.time_90k);
  }
  acquisition.EndOpenTransmissions();
  const TopNavigation top = Navigation();
  ASSERT_TRUE(top.Available());
  EXPECT_EQ(top.Title(101), "SOMMAIRE");
  EXPECT_EQ(top.Title(400), "GUIDE TV");
  EXPECT_EQ(top.Title(888), "ST MAL");
  EXPECT_EQ(Pages(top.LinksFor(404)), (std::array<int, 6>{403, 406, 480, 501, 0, 0}));
  for (int page : {100, 102, 416, 525}) {
    StoredPage stored;
    acquisition.CopyStoredPage(page, 0, stored);
    EXPECT_TRUE(stored.x27_0_received) << page;
    EXPECT_EQ(LinksOf(page), PageLinks{}) << page;
  }
}

}  // namespace
}  // namespace teletext
