#include "teletext/top.h"

#include <algorithm>
#include <bit>

#include "teletext/hamming.h"

namespace teletext {

namespace {

constexpr int kFirstTablePage = 100;
constexpr int kPagesPerRow = 40;
constexpr int kFirstPageRow = 1;  // BTT and MPT: rows 1..20 hold one nibble a page
constexpr int kLastPageRow = 20;
constexpr int kFirstBttLinkRow = 21;
constexpr int kLastBttLinkRow = 22;
constexpr int kLastAitRow = 22;
constexpr int kLastMptExRow = 20;
constexpr size_t kEntrySize = 8;      // page, subcode and one more nibble
constexpr size_t kEntriesPerRow = 5;  // BTT links and MPT-EX
constexpr size_t kAitEntrySize = 20;  // an entry and its title
constexpr uint8_t kUnread = 0xFF;

// What each BTT code 0..15 says of a page.
constexpr std::array<TopPageType, 16> kTypeOfCode = {
    TopPageType::kNotInTransmission,
    TopPageType::kSubtitle,
    TopPageType::kProgrammeIndex,
    TopPageType::kProgrammeIndex,
    TopPageType::kBlock,
    TopPageType::kBlock,
    TopPageType::kGroup,
    TopPageType::kGroup,
    TopPageType::kNormal,
    TopPageType::kNormal,
    TopPageType::kNormal,
    TopPageType::kNormal,
    TopPageType::kUnknown,
    TopPageType::kUnknown,
    TopPageType::kUnknown,
    TopPageType::kUnknown,
};
// The codes of single pages: a page without subpages, whatever the MPT says.
constexpr std::array<bool, 16> kSingleCode = {false, true, true,  false, true,  false, true,  false,
                                              true,  true, false, false, false, false, false, false};

// The value of a Hamming 8/4 byte in ETS order, with kHamming84Uncorrectable beside it.
uint8_t Nibble(uint8_t ets_byte) { return kHamming84Checked[ets_byte]; }

// A page, its subcode and the nibble after them, from the eight Hamming 8/4
// bytes that TOP tables use for a page reference (magazine, tens, units,
// then four subcode nibbles). ok is false where a byte cannot be read.
struct Entry {
  bool ok = false;
  int address = 0;
  std::array<uint8_t, 4> subcode_nibbles{};
  uint8_t last = 0;
};

Entry DecodeEntry(std::span<const uint8_t, kPageColumns> row, size_t offset) {
  Entry entry;
  if (offset + kEntrySize > row.size()) return entry;
  std::array<uint8_t, kEntrySize> n{};
  uint8_t damaged = 0;
  for (size_t i = 0; i < kEntrySize; ++i) {
    n[i] = Nibble(row[offset + i]);
    damaged |= n[i];
  }
  if (damaged & kHamming84Uncorrectable) return entry;
  entry.address = TopPageAddress(n[0], n[1], n[2]);
  entry.subcode_nibbles = {n[3], n[4], n[5], n[6]};
  entry.last = n[7];
  entry.ok = entry.address != 0;
  return entry;
}

bool InTransmission(TopPageType type) {
  return type == TopPageType::kProgrammeIndex || type == TopPageType::kBlock || type == TopPageType::kGroup ||
         type == TopPageType::kNormal;
}
bool StartsGroup(TopPageType type) { return type == TopPageType::kGroup || type == TopPageType::kBlock; }
bool StartsBlock(TopPageType type) { return type == TopPageType::kBlock; }

int IndexOf(int page) {
  return page >= kFirstTablePage && page < kFirstTablePage + kTopPageCount ? page - kFirstTablePage : -1;
}

}  // namespace

bool TopTablePage::StoreRow(int row, std::span<const uint8_t, kPageColumns> ets_bytes) {
  if (row < 1 || row >= kPageRows) return false;
  const auto stored = rows.begin() + static_cast<std::ptrdiff_t>(row) * kPageColumns;
  if (HasRow(row) && std::equal(ets_bytes.begin(), ets_bytes.end(), stored)) return false;
  std::copy(ets_bytes.begin(), ets_bytes.end(), stored);
  rows_received |= 1u << row;
  return true;
}

TopTableLinks DecodeBttLinks(const TopTablePage& btt) {
  TopTableLinks links{};
  size_t count = 0;
  for (int row = kFirstBttLinkRow; row <= kLastBttLinkRow; ++row) {
    if (!btt.HasRow(row)) continue;
    for (size_t i = 0; i < kEntriesPerRow; ++i) {
      const Entry entry = DecodeEntry(btt.Row(row), i * kEntrySize);
      if (!entry.ok || entry.last < 1 || entry.last > 3) continue;
      if (entry.address == kBttAddress || (entry.address & 0xFF) == 0xFF) continue;
      const bool named = std::any_of(links.begin(), links.end(),
                                     [&](const TopTableLink& link) { return link.address == entry.address; });
      if (named || count >= links.size()) continue;
      const auto& s = entry.subcode_nibbles;
      links[count++] = {entry.address,
                        static_cast<uint16_t>((s[0] << 12 | s[1] << 8 | s[2] << 4 | s[3]) & 0x3F7F),
                        static_cast<TopTableFunction>(entry.last)};
    }
  }
  return links;
}

bool TopTableStore::Keeps(int address) const {
  if (address == kBttAddress) return true;
  return address != 0 && std::any_of(m_links.begin(), m_links.end(),
                                     [&](const TopTableLink& link) { return link.address == address; });
}

TopTablePage* TopTableStore::Find(int address) {
  if (!Keeps(address)) return nullptr;
  for (TopTablePage& page : m_pages) {
    if (page.address == address) return &page;
  }
  // The BTT has a place of its own. Another page takes a free place, or one
  // whose page the BTT no longer names: with a place for each link there is
  // always one.
  TopTablePage* place = nullptr;
  if (address == kBttAddress) {
    place = &m_pages[0];
  } else {
    for (size_t i = 1; i < m_pages.size() && place == nullptr; ++i) {
      if (m_pages[i].address == 0 || !Keeps(m_pages[i].address)) place = &m_pages[i];
    }
  }
  if (place == nullptr) return nullptr;
  *place = TopTablePage{};
  place->address = address;
  return place;
}

void TopTableStore::BeginTransmission(int address, bool erase) {
  if (!erase) return;
  TopTablePage* page = Find(address);
  if (page == nullptr || page->rows_received == 0) return;
  page->rows_received = 0;
  ++m_generation;
}

void TopTableStore::StoreReceivedRow(int address, int row, std::span<const uint8_t, kPageColumns> received) {
  if (row < 1 || row >= kPageRows) return;
  TopTablePage* page = Find(address);
  if (page == nullptr) return;
  std::array<uint8_t, kPageColumns> ets{};
  ReverseBitsOfEachByte(received.data(), ets.data(), ets.size());
  // Tables are sent again every cycle: only a change moves the generation.
  if (!page->StoreRow(row, ets)) return;
  ++m_generation;
  // Pages no longer named keep their place until a newly named one needs it.
  if (address == kBttAddress && row >= kFirstBttLinkRow && row <= kLastBttLinkRow) {
    m_links = DecodeBttLinks(*page);
  }
}

void TopTableStore::Clear() {
  m_pages = {};
  m_links = {};
  ++m_generation;
}

TopNavigation::TopNavigation() { m_codes.fill(kUnread); }

TopNavigation TopNavigation::Build(std::span<const TopTablePage> pages) {
  TopNavigation navigation;
  const auto btt = std::find_if(pages.begin(), pages.end(),
                                [](const TopTablePage& page) { return page.address == kBttAddress; });
  if (btt == pages.end()) return navigation;
  navigation.DecodeBtt(*btt);
  if (!navigation.m_available) return navigation;
  for (const TopTableLink& link : DecodeBttLinks(*btt)) {
    const auto table = std::find_if(pages.begin(), pages.end(),
                                    [&](const TopTablePage& page) { return page.address == link.address; });
    if (link.address == 0 || table == pages.end()) continue;
    switch (link.function) {
      case TopTableFunction::kMpt:
        navigation.DecodeMpt(*table);
        break;
      case TopTableFunction::kAit:
        navigation.DecodeAit(*table);
        break;
      case TopTableFunction::kMptEx:
        navigation.DecodeMptEx(*table);
        break;
      case TopTableFunction::kNone:
        break;
    }
  }
  return navigation;
}

void TopNavigation::DecodeBtt(const TopTablePage& btt) {
  for (int row = kFirstPageRow; row <= kLastPageRow; ++row) {
    if (!btt.HasRow(row)) continue;
    m_available = true;
    const auto bytes = btt.Row(row);
    for (int column = 0; column < kPagesPerRow; ++column) {
      const uint8_t code = Nibble(bytes[static_cast<size_t>(column)]);
      if (code & kHamming84Uncorrectable) continue;
      m_codes[static_cast<size_t>((row - kFirstPageRow) * kPagesPerRow + column)] = code;
    }
  }
}

void TopNavigation::DecodeMpt(const TopTablePage& mpt) {
  for (int row = kFirstPageRow; row <= kLastPageRow; ++row) {
    if (!mpt.HasRow(row)) continue;
    const auto bytes = mpt.Row(row);
    for (int column = 0; column < kPagesPerRow; ++column) {
      const uint8_t count = Nibble(bytes[static_cast<size_t>(column)]);
      // Counts above nine are in the MPT-EX.
      if ((count & kHamming84Uncorrectable) || count == 0 || count > 9) continue;
      uint16_t& subpages = m_subpages[static_cast<size_t>((row - kFirstPageRow) * kPagesPerRow + column)];
      if (subpages == 0) subpages = count;
    }
  }
}

void TopNavigation::DecodeMptEx(const TopTablePage& mpt_ex) {
  for (int row = kFirstPageRow; row <= kLastMptExRow; ++row) {
    if (!mpt_ex.HasRow(row)) continue;
    for (size_t i = 0; i < kEntriesPerRow; ++i) {
      const Entry entry = DecodeEntry(mpt_ex.Row(row), i * kEntrySize);
      const int index = IndexOf(DecimalPage(entry.address));
      if (!entry.ok || index < 0) continue;
      unsigned count = 0;
      bool decimal = true;
      for (const uint8_t digit : entry.subcode_nibbles) {
        decimal = decimal && digit <= 9;
        count = count * 10 + digit;
      }
      if (!decimal || count == 0) continue;
      m_subpages[static_cast<size_t>(index)] = static_cast<uint16_t>(count);
    }
  }
}

void TopNavigation::DecodeAit(const TopTablePage& ait) {
  for (int row = 1; row <= kLastAitRow; ++row) {
    if (!ait.HasRow(row)) continue;
    const auto bytes = ait.Row(row);
    for (size_t offset = 0; offset + kAitEntrySize <= bytes.size(); offset += kAitEntrySize) {
      const Entry entry = DecodeEntry(bytes, offset);
      const int index = IndexOf(DecimalPage(entry.address));
      if (!entry.ok || index < 0) continue;
      TopTitle& title = m_titles[static_cast<size_t>(index)];
      if (title.length != 0) continue;  // the first table to name a page keeps it
      for (size_t i = 0; i < kTopTitleLength; ++i) {
        const uint8_t byte = bytes[offset + kEntrySize + i];
        const auto code = static_cast<uint8_t>(byte & 0x7F);
        // A character that fails its parity check, or a control code, shows as a space.
        const bool good = (std::popcount(byte) & 1) == 1 && code >= 0x20;
        title.codes[i] = static_cast<char>(good ? code : 0x20);
        if (title.codes[i] != ' ') title.length = static_cast<uint8_t>(i + 1);
      }
    }
  }
}

TopPageType TopNavigation::TypeOf(int page) const {
  const int index = IndexOf(page);
  if (index < 0) return TopPageType::kNotInTransmission;
  const uint8_t code = m_codes[static_cast<size_t>(index)];
  return code == kUnread ? TopPageType::kNotInTransmission : kTypeOfCode[code & 0xF];
}

int TopNavigation::SubpageCount(int page) const {
  const int index = IndexOf(page);
  if (index < 0) return 0;
  const uint8_t code = m_codes[static_cast<size_t>(index)];
  if (code == kUnread || code == 0) return 0;
  if (kSingleCode[code & 0xF]) return 1;
  return m_subpages[static_cast<size_t>(index)];
}

int TopNavigation::Search(int page, int step, bool (*wanted)(TopPageType)) const {
  const int start = IndexOf(page);
  if (start < 0) return 0;
  for (int distance = 1; distance < kTopPageCount; ++distance) {
    const int index = ((start + step * distance) % kTopPageCount + kTopPageCount) % kTopPageCount;
    const int candidate = kFirstTablePage + index;
    if (wanted(TypeOf(candidate))) return candidate;
  }
  return 0;
}

int TopNavigation::PreviousPage(int page) const { return Search(page, -1, InTransmission); }
int TopNavigation::NextPage(int page) const { return Search(page, 1, InTransmission); }
int TopNavigation::NextGroup(int page) const { return Search(page, 1, StartsGroup); }
int TopNavigation::NextBlock(int page) const { return Search(page, 1, StartsBlock); }

PageLinks TopNavigation::LinksFor(int page) const {
  PageLinks links;
  links.red.page = PreviousPage(page);
  links.green.page = NextPage(page);
  links.yellow.page = NextGroup(page);
  links.cyan.page = NextBlock(page);
  links.show_row_24 = links.AnyPresent();
  return links;
}

std::string_view TopNavigation::Title(int page) const {
  const int index = IndexOf(page);
  return index < 0 ? std::string_view{} : m_titles[static_cast<size_t>(index)].View();
}

std::vector<TopIndexEntry> TopNavigation::Index() const {
  std::vector<TopIndexEntry> entries;
  for (int index = 0; index < kTopPageCount; ++index) {
    const int page = kFirstTablePage + index;
    const TopPageType type = TypeOf(page);
    if (StartsGroup(type)) entries.push_back({page, type, Title(page)});
  }
  return entries;
}

}  // namespace teletext
