#pragma once
// TOP, the Table Of Pages (ETS 300 706 §11.2 and annex I; the tables are
// laid out in ETR 287): navigation for services without Fastext links. The
// basic TOP table (BTT, page 1F0) gives the type of every page 100..899 in
// rows 1..20 (a Hamming 8/4 nibble each, 40 pages a row) and, in rows 21 and
// 22, links to the other tables: multi-page tables (MPT, subpage counts in
// the BTT's layout), additional information tables (AIT, a page and a
// 12-character title, two a row in rows 1..22) and multi-page extension
// tables (MPT-EX, counts above nine).
//
// The tables are read, never shown. They come in as the store keeps rows:
// 40 bytes each in ETS bit order, parity bit kept, with a mask of the rows
// that arrived, so that the acquisition can hold the few table pages in a
// small store of its own and build a TopNavigation from them when they
// change. A damaged byte is skipped, a row that did not arrive is ignored,
// an entry naming a page outside 100..899 names nothing, and a search that
// comes back to where it began finds nothing: no input gives a wrong page.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "teletext/page_geometry.h"
#include "teletext/page_links.h"

namespace teletext {

// Table pages are named by address: magazine << 8 | tens << 4 | units,
// magazine 1..8, digits 0..15 (0x1F0 is the BTT).
inline constexpr int kBttAddress = 0x1F0;
inline constexpr int kTopPageCount = 800;    // pages 100..899
inline constexpr size_t kBttLinkCount = 10;  // five a row in rows 21 and 22
inline constexpr size_t kTopTitleLength = 12;

// 0x100..0x8FF from a magazine 1..8 and two digits; 0 for anything else.
constexpr int TopPageAddress(int magazine, int tens, int units) {
  if (magazine < 1 || magazine > 8 || tens < 0 || tens > 15 || units < 0 || units > 15) return 0;
  return magazine << 8 | tens << 4 | units;
}
// The page 100..899 of an address with decimal digits; 0 for a hex page.
constexpr int DecimalPage(int address) {
  const int magazine = address >> 8;
  const int tens = address >> 4 & 0xF;
  const int units = address & 0xF;
  if (magazine < 1 || magazine > 8 || tens > 9 || units > 9) return 0;
  return magazine * 100 + tens * 10 + units;
}

// One TOP table page as received.
struct TopTablePage {
  int address = 0;                            // 0: an empty place in a store
  uint32_t rows_received = 0;                 // bit r: row r arrived
  std::array<uint8_t, kPageRowsSize> rows{};  // row r at 40 r, ETS bit order

  // Rows 1..24 only; others are ignored. False when the row was stored as it is.
  bool StoreRow(int row, std::span<const uint8_t, kPageColumns> ets_bytes);
  bool HasRow(int row) const { return row >= 0 && row < kPageRows && (rows_received >> row & 1u) != 0; }
  // Row 0..24; any other reads as zeros.
  std::span<const uint8_t, kPageColumns> Row(int row) const {
    static constexpr std::array<uint8_t, kPageColumns> kEmptyRow{};
    if (row < 0 || row >= kPageRows) return kEmptyRow;
    return std::span<const uint8_t, kPageColumns>(rows.data() + static_cast<size_t>(row) * kPageColumns,
                                                  kPageColumns);
  }
};

// BTT page type codes (ETR 287). Codes 3, 5, 7 and 10 are the multi-page
// forms, their subpage counts in the MPT.
enum class TopPageType : uint8_t {
  kNotInTransmission,  // 0, and codes that could not be read
  kSubtitle,           // 1
  kProgrammeIndex,     // 2, 3
  kBlock,              // 4, 5: the first page of a block
  kGroup,              // 6, 7: the first page of a group within a block
  kNormal,             // 8..11
  kUnknown,            // 12..15
};

enum class TopTableFunction : uint8_t { kNone = 0, kMpt = 1, kAit = 2, kMptEx = 3 };

struct TopTableLink {
  int address = 0;  // 0: no link
  uint16_t subcode = 0;
  TopTableFunction function = TopTableFunction::kNone;
  friend bool operator==(const TopTableLink&, const TopTableLink&) = default;
};
using TopTableLinks = std::array<TopTableLink, kBttLinkCount>;

// The links of a BTT's rows 21 and 22: the pages a store should keep beside
// it. Links that cannot be read, name an unknown function, an address
// outside 0x100..0x8FF, a time-filling page (xFF), the BTT itself, or a page
// already named, are none.
TopTableLinks DecodeBttLinks(const TopTablePage& btt);

// The few table pages an acquisition keeps beside the page store: the BTT
// and the pages its links name, in a fixed array (no allocation, for the
// filter thread). Rows replace what was there as they come; a header with
// the erase flag (C4) empties its page first. A page the BTT's links no
// longer name keeps its place (TopNavigation passes it over) until a newly
// named page needs one. Copy Pages() under the acquisition's lock and build
// a TopNavigation from the copy when Generation() has moved.
class TopTableStore {
 public:
  static constexpr size_t kPages = 1 + kBttLinkCount;

  // The BTT always; another page once the BTT names it.
  bool Keeps(int address) const;
  // A header of a kept page; with erase, its rows so far are dropped.
  void BeginTransmission(int address, bool erase);
  // A row packet 1..24 of a page, its 40 bytes as received (bit order not
  // yet reversed); ignored for pages not kept.
  void StoreReceivedRow(int address, int row, std::span<const uint8_t, kPageColumns> received);
  void Clear();

  std::span<const TopTablePage, kPages> Pages() const { return m_pages; }
  uint32_t Generation() const { return m_generation; }

 private:
  TopTablePage* Find(int address);  // its place, made when missing; null for pages not kept

  std::array<TopTablePage, kPages> m_pages{};  // [0] is the BTT once it has come
  TopTableLinks m_links{};
  uint32_t m_generation = 0;
};

struct TopTitle {
  std::array<char, kTopTitleLength> codes{};  // 7-bit teletext codes, spaces after the title
  uint8_t length = 0;                         // without the trailing spaces
  std::string_view View() const { return {codes.data(), length}; }
};

struct TopIndexEntry {
  int page = 0;                            // 100..899
  TopPageType type = TopPageType::kBlock;  // kBlock or kGroup
  std::string_view title;                  // empty where no AIT names the page; points into the TopNavigation
};

// What the tables say, decoded once. Answers are page numbers 100..899, 0
// where there is none. Without a BTT every answer is none.
class TopNavigation {
 public:
  TopNavigation();

  // From the table pages a store holds: the BTT (address 0x1F0) and the
  // pages its links name, in any order; other pages and empty places are
  // ignored, and an AIT, MPT or MPT-EX counts only as the BTT names it.
  static TopNavigation Build(std::span<const TopTablePage> pages);

  bool Available() const { return m_available; }
  TopPageType TypeOf(int page) const;
  // From the BTT (1 for a single page) and the MPT or MPT-EX; 0 where unknown.
  int SubpageCount(int page) const;

  // The keys as TV sets use them without Fastext links: the previous and
  // the next page in transmission (subtitle pages and
  // unknown types left out), the next page that starts a group (a block's
  // first page starts a group too) and the next block. The searches go
  // round from 899 to 100 and find nothing when they come back to page.
  int PreviousPage(int page) const;
  int NextPage(int page) const;
  int NextGroup(int page) const;
  int NextBlock(int page) const;
  // The four as links (red, green, yellow, cyan; no next or index link),
  // row 24 shown where one is present.
  PageLinks LinksFor(int page) const;

  // The AIT title of a page: empty where none names it.
  std::string_view Title(int page) const;
  // The blocks and groups in page order, for a page index menu.
  std::vector<TopIndexEntry> Index() const;

 private:
  void DecodeBtt(const TopTablePage& btt);
  void DecodeMpt(const TopTablePage& mpt);
  void DecodeMptEx(const TopTablePage& mpt_ex);
  void DecodeAit(const TopTablePage& ait);
  int Search(int page, int step, bool (*wanted)(TopPageType)) const;

  bool m_available = false;
  std::array<uint8_t, kTopPageCount> m_codes{};  // BTT codes 0..15; 0xFF where unread
  std::array<uint16_t, kTopPageCount> m_subpages{};
  std::array<TopTitle, kTopPageCount> m_titles{};
};

}  // namespace teletext
