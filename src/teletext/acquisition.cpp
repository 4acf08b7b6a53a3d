#include "teletext/acquisition.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "teletext/hamming.h"

namespace teletext {
namespace {

// Header nibbles of the control bits that place nothing (ETS 300 706 §9.3.1).
constexpr size_t kNibbleC7C10 = 6, kNibbleC11C14 = 7;
constexpr uint8_t kC11Serial = 0x1;  // in the C11..C14 nibble
// Beside a nibble kept in a store or a table: it holds a value.
constexpr uint8_t kHeld = 0x80;
constexpr size_t kLevel25Designation4 = 1;  // X/28/4's and M/29/4's place, after /0's

// Empties the blocks of `size` bytes whose bits are set in `stale`, a run
// of neighbours at a time. Blocks already empty are only read, so slots
// nothing was ever written to stay unbacked by memory.
void ClearStaleBlocks(uint8_t* base, uint32_t stale, size_t size) {
  while (stale != 0) {
    const int first = std::countr_zero(stale);
    const int count = std::countr_one(stale >> first);
    uint8_t* block = base + static_cast<size_t>(first) * size;
    const size_t length = static_cast<size_t>(count) * size;
    if (block[0] != 0 || std::memcmp(block, block + 1, length - 1) != 0) std::memset(block, 0, length);
    stale &= ~(((1u << count) - 1) << first);
  }
}

// A received clock all of whose characters passed their parity check.
bool ClockReceivedWell(const uint8_t* clock) {
  uint64_t word;
  std::memcpy(&word, clock, kHeaderClockSize);
  return OddParityOfEachByte(word) == kLowBitOfEachByte;
}

}  // namespace

int64_t SteadyReceptionClock::Now() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(since).count() * kTicksPerSecond / 1'000'000;
}

Acquisition::Acquisition()
    : m_designations_held(static_cast<size_t>(kPageCount) * kSubpageSlots),
      m_links_held(static_cast<size_t>(kPageCount) * kSubpageSlots),
      m_level25_held(static_cast<size_t>(kPageCount) * kSubpageSlots) {}

// A control nibble that could not be corrected reads as the last good one:
// C11 as the service's (one setting for all its headers), C7..C10 and the
// national option as the page's, else the service's. Before any good C11
// the service counts as parallel, which never ends a transmission early.
std::array<uint8_t, kHeaderNibbles> Acquisition::RepairedNibbles(int magazine, const MagazineHeader& header) {
  std::array<uint8_t, kHeaderNibbles> nibbles = header.nibbles;
  if (header.intact) {
    const size_t page = static_cast<size_t>(magazine * 100 + nibbles[1] * 10 + nibbles[0] - kFirstPage);
    if ((header.uncorrectable & (1u << kNibbleC7C10)) == 0) {
      m_good_c7_c10[page] = static_cast<uint8_t>(nibbles[kNibbleC7C10] | kHeld);
    } else if (m_good_c7_c10[page] & kHeld) {
      nibbles[kNibbleC7C10] = m_good_c7_c10[page] & 0x0F;
    }
    if ((header.uncorrectable & (1u << kNibbleC11C14)) == 0) {
      m_good_c11_c14[page] = static_cast<uint8_t>(nibbles[kNibbleC11C14] | kHeld);
      m_service_c11_c14 = m_good_c11_c14[page];
    } else {
      const uint8_t options = (m_good_c11_c14[page] & kHeld)  ? m_good_c11_c14[page]
                              : (m_service_c11_c14 & kHeld) ? m_service_c11_c14
                                                             : nibbles[kNibbleC11C14];
      nibbles[kNibbleC11C14] = static_cast<uint8_t>((options & 0x0E) | (m_service_c11_c14 & kC11Serial));
    }
  }
  return nibbles;
}

// Fills the placement in place: a copy of one built aside would be read back
// wide just after its fields were written narrow, which stalls the header path.
void Acquisition::Place(int magazine, const MagazineHeader& header, Placement& placement) {
  placement = Placement{};
  placement.known = header.seen;
  placement.started = m_time;
  const DecoderState& state = m_decoder.State();
  placement.lost = state.packets_lost[static_cast<size_t>(magazine & 7)];
  placement.lost_anywhere = state.packets_lost_anywhere;
  const std::array<uint8_t, kHeaderNibbles> nibbles = RepairedNibbles(magazine, header);
  placement.header = DecodePageHeader(magazine, nibbles, header.intact);
  // A damaged header leaves the magazine without a destination until its
  // next good one: its rows are dropped rather than misfiled.
  if (!header.intact) return;
  const PageHeader& decoded = placement.header;
  placement.page = decoded.Page();
  placement.time_filling = decoded.TimeFilling();
  // Pages with a hex digit (TOP tables and the like) carry data, not text.
  const bool for_display = decoded.ForDisplay();
  placement.subtitle = decoded.subtitle && for_display;
  placement.slot = SubpageSlot(decoded.subcode & 0x7F);
  placement.erase = decoded.erase;
  placement.serial = decoded.serial;
  if (for_display && placement.slot < kSubpageSlots) {
    const size_t slot_index =
        static_cast<size_t>(placement.page - kFirstPage) * kSubpageSlots + static_cast<size_t>(placement.slot);
    if (m_page_store_usable) {
      placement.rows = m_page_store.data() + PageStoreOffset(placement.page, placement.slot);
      if (!placement.subtitle) placement.plain_rows = placement.rows;
    }
    if (m_enhancement_store_usable) {
      placement.triplets =
          m_enhancement_store.data() + EnhancementStoreOffset(placement.page, placement.slot);
      placement.designations_held = &m_designations_held[slot_index];
    }
    if (m_level25_store_usable) {
      placement.level25 = m_level25_store.data() + slot_index * kLevel25SlotSize;
      placement.level25_held = &m_level25_held[slot_index];
    }
    if (m_links_store_usable) {
      placement.links = m_links_store.data() + slot_index * kX27DataSize;
      placement.links_held = &m_links_held[slot_index];
    }
    if (m_header_store_usable && placement.rows != nullptr && StoringEnabled()) {
      uint8_t* held = m_header_store.data() + slot_index * kHeaderNibbles;
      std::memcpy(held, nibbles.data(), kHeaderNibbles);
      held[0] |= kHeld;
    }
  } else if (!for_display && !placement.time_filling) {
    // TOP tables are read for navigation only, into a store of their own.
    const int address = TopPageAddress(decoded.magazine, decoded.page_tens, decoded.page_units);
    if (m_top_tables.Keeps(address)) {
      placement.top_address = address;
      if (StoringEnabled()) m_top_tables.BeginTransmission(address, decoded.erase);
    }
  }
}

// The header is handed over as row 0 of its own page, after the decoder has
// recorded it: it ends the transmissions it closes, then works out once where
// this magazine's packets go.
void Acquisition::AssembleHeader(const DecoderState& state, Placement& placement) {
  EndTransmissions(state.current_magazine);
  const int magazine = state.current_magazine == 0 ? 8 : state.current_magazine;
  const MagazineHeader& header = state.packet.Header(magazine);
  Place(magazine, header, placement);
  if (m_observer != nullptr) [[unlikely]] m_observer->HeaderDecoded(placement.header);
  if (placement.rows != nullptr || placement.top_address != 0) {
    const auto own = static_cast<uint8_t>(1u << state.current_magazine);
    m_open_transmissions |= own;
    if (placement.serial) m_open_serial_transmissions |= own;
  }
  if (!StoringEnabled() || !header.intact) return;
  // The clock is the last eight characters of a time-filling header; rows
  // and X/26 after such a header carry none. Services that never send
  // time-filling headers still carry the clock in every page header: until
  // the first time-filling header arrives, the latest header's clock is used.
  // A digit hit by a bit error would set the PC's clock wrong: such a clock
  // is passed over.
  if (placement.time_filling) m_time_filling_seen = true;
  const uint8_t* clock = state.packet.row.data() + 32;
  if ((placement.time_filling || !m_time_filling_seen) && ClockReceivedWell(clock)) {
    ReverseBitsOfEachByte(clock, m_header_clock.data(), kHeaderClockSize);
  }
}

// A header of a magazine ends that magazine's transmission, and every serial
// one (ETS 300 706 §7.2.1).
void Acquisition::EndTransmissions(size_t magazine_index) {
  const auto own = static_cast<uint8_t>(1u << magazine_index);
  uint8_t ending = static_cast<uint8_t>((m_open_transmissions & own) | m_open_serial_transmissions);
  m_open_transmissions = static_cast<uint8_t>(m_open_transmissions & ~ending);
  m_open_serial_transmissions = static_cast<uint8_t>(m_open_serial_transmissions & ~ending);
  while (ending != 0) {
    EndTransmission(static_cast<size_t>(std::countr_zero(ending)));
    ending = static_cast<uint8_t>(ending & (ending - 1));
  }
}

// The open transmissions whose magazine has sent nothing since `reference`
// minus the time-out.
void Acquisition::EndTimedOutLocked(int64_t reference) const {
  uint8_t open = m_open_transmissions;
  while (open != 0) {
    const auto index = static_cast<size_t>(std::countr_zero(open));
    open = static_cast<uint8_t>(open & (open - 1));
    if (reference - m_last_packet[index] < kTransmissionTimeout) continue;
    const auto bit = static_cast<uint8_t>(1u << index);
    m_open_transmissions = static_cast<uint8_t>(m_open_transmissions & ~bit);
    m_open_serial_transmissions = static_cast<uint8_t>(m_open_serial_transmissions & ~bit);
    EndTransmission(index);
  }
}

// A reader with the host's clock: what was delivered by the latest call is
// all there is up to its time; after a time-out's silence of the host
// itself, up to now less the time-out. A host that delivers in bursts (a
// tenth of a second apart, say) thus never ends a page between its header
// in one burst and its rows in the next.
void Acquisition::EndTimedOutAtRead() const {
  if (m_clock == nullptr || !m_timed) return;
  EndTimedOutLocked(std::max(m_time, m_clock->Now() - kTransmissionTimeout));
}

void Acquisition::EndTimedOutTransmissions(int64_t now) {
  std::lock_guard guard(m_lock);
  if (m_timed) EndTimedOutLocked(std::max(m_time, now - kTransmissionTimeout));
}

// With the erase flag, the rows, X/26, X/27/0 and X/28 packets that the transmission
// did not carry are gone; unless a packet that may have been its own was
// lost on the way, since then what it seems to leave out may have been sent.
// Not before its end: a page being resent must not show empty between its
// header and its rows. After its end it takes nothing: stray packets of its
// magazine wait for the magazine's next header.
void Acquisition::EndTransmission(size_t magazine_index) const {
  Placement& placement = m_placements[magazine_index];
  const DecoderState& state = m_decoder.State();
  if (state.packets_lost[magazine_index] != placement.lost ||
      state.packets_lost_anywhere != placement.lost_anywhere) [[unlikely]] {
    placement.erase = false;
  }
  if (StoringEnabled()) {
    if (placement.erase && placement.rows != nullptr) {
      constexpr uint32_t kRows1To24 = 0x1FFFFFEu;
      ClearStaleBlocks(placement.rows, kRows1To24 & ~placement.rows_carried, kRowSize);
    }
    if (placement.erase && placement.triplets != nullptr) {
      uint16_t& held = *placement.designations_held;
      ClearStaleBlocks(placement.triplets, held & ~placement.designations_carried, kX26Size);
      held &= placement.designations_carried;
    }
    if (placement.erase && placement.level25 != nullptr) {
      uint8_t& held = *placement.level25_held;
      ClearStaleBlocks(placement.level25, held & ~placement.level25_carried, kX26Size);
      held &= placement.level25_carried;
    }
    if (placement.erase && placement.links != nullptr && !placement.links_carried &&
        *placement.links_held != 0) {
      ClearStaleBlocks(placement.links, 0x1u, kX27DataSize);
      *placement.links_held = 0;
    }
    if (placement.top_address != 0) PublishTopTables();
    if (m_observer != nullptr && placement.rows != nullptr && placement.triplets != nullptr) {
      m_observer->TransmissionEnded(
          {placement.page, placement.slot, placement.header, placement.started,
           std::span<const uint8_t, kPageRowsSize>(placement.rows, kPageRowsSize),
           std::span<const uint8_t, kEnhancementSlotSize>(placement.triplets, kEnhancementSlotSize)});
    }
  }
  placement.rows = nullptr;
  placement.plain_rows = nullptr;
  placement.triplets = nullptr;
  placement.designations_held = nullptr;
  placement.level25 = nullptr;
  placement.level25_held = nullptr;
  placement.links = nullptr;
  placement.links_held = nullptr;
  placement.top_address = 0;
}

// Readers see the TOP tables as their ended transmissions left them. A
// table sent again as it was (every cycle) moves nothing: readers rebuild,
// and the viewer its menu, only for a change.
void Acquisition::PublishTopTables() const {
  if (m_top_tables.Generation() == m_top_published_from) return;
  m_top_published_from = m_top_tables.Generation();
  const auto same = [](const TopTablePage& a, const TopTablePage& b) {
    return a.address == b.address && a.rows_received == b.rows_received && a.rows == b.rows;
  };
  const auto pages = m_top_tables.Pages();
  if (std::equal(pages.begin(), pages.end(), m_top_published.begin(), same)) return;
  std::copy(pages.begin(), pages.end(), m_top_published.begin());
  ++m_top_generation;
}

// Characters hit by a bit error do not replace a good copy. In an erasing
// transmission the row before it counts only when this is the same row sent
// again (MergeResentByParity); a changed row is stored as received, so no
// character of the old text shows where the new one came. A row received
// without a parity error is stored as it came either way. The header's
// eight coded bytes are always written; its clock does not tell a changed
// header from a resent one.
void Acquisition::StoreHeaderRow(Placement& placement, const uint8_t* received) {
  uint8_t* stored = placement.rows;
  const bool fresh = placement.erase && (placement.rows_carried & 1u) == 0;
  placement.rows_carried |= 1u;
  constexpr size_t kCoded = kHeaderCodedBytes;
  constexpr size_t kHeaderText = kHeaderClockColumn - kHeaderCodedBytes;
  std::memcpy(stored, received, kCoded);
  if (fresh) {
    WriteResentByParity<kHeaderText>(received + kCoded, stored + kCoded);
    WriteByParity(received + kHeaderClockColumn, stored + kHeaderClockColumn, kHeaderClockSize);
  } else {
    WriteByParity(received + kCoded, stored + kCoded, kRowSize - kCoded);
  }
}

inline void Acquisition::StoreRow(Placement& placement, int row, const uint8_t* received) {
  uint8_t* stored = placement.rows + row * kRowSize;
  const uint32_t bit = 1u << row;
  static_assert(kRowSize == 40);
  if (CopyRowIfParityGood(received, stored)) [[likely]] {
    placement.rows_carried |= bit;
    return;
  }
  const bool fresh = placement.erase && (placement.rows_carried & bit) == 0;
  placement.rows_carried |= bit;
  StoreDamagedRow(received, stored, fresh);
}

void Acquisition::StoreDamagedRow(const uint8_t* received, uint8_t* stored, bool fresh) {
  if (fresh) {
    MergeResentByParity<kRowSize>(received, stored);
  } else {
    WriteByParity(received, stored, kRowSize);
  }
}

void Acquisition::ListSubtitlePage(const Placement& placement, bool magazine_7) {
  uint8_t& listed = m_listed_subtitle_pages[static_cast<size_t>(placement.page - kFirstPage)];
  if (listed == 0xFF) return;
  listed = 0xFF;
  m_discoveries[m_discovery_count++] = {placement.page, magazine_7};
  m_discovered_in_call = true;
}

// Rows 1..24 of a stored page are nearly every packet: they take the short
// way, inlined into the walk, where nothing else wants them. They are
// offered only in a call without an observer of packets and with storing
// enabled (Receive), and taken for a page being stored that is not a
// subtitle page. Declined, a row goes the full way, AssemblePacket.
inline bool Acquisition::TakeRow(uint8_t magazine, uint8_t number, const uint8_t* row) {
  Placement& placement = m_placements[magazine];
  if (placement.plain_rows == nullptr) return false;
  m_last_packet[magazine] = m_time;
  StoreRow(placement, number, row);
  return true;
}

void Acquisition::AssemblePacket(const DecoderState& state) {
  if (m_observer_wants_packets) [[unlikely]] m_observer->AssemblePacket(state);
  m_last_packet[state.current_magazine] = m_time;
  AssembleOtherPacket(state, m_placements[state.current_magazine]);
}

void Acquisition::AssembleOtherPacket(const DecoderState& state, Placement& placement) {
  const bool row = state.packet.kind == PacketKind::kRow;
  if (row && state.current_packet_number == 0) AssembleHeader(state, placement);
  if (!placement.known) return;  // no header of this magazine yet
  if (placement.subtitle) ListSubtitlePage(placement, state.current_magazine == 7);
  if (!StoringEnabled()) return;

  if (row) {
    if (placement.rows != nullptr) {
      if (state.current_packet_number == 0) {
        StoreHeaderRow(placement, state.packet.row.data());
      } else {
        StoreRow(placement, state.current_packet_number, state.packet.row.data());
      }
    } else if (placement.top_address != 0) {
      m_top_tables.StoreReceivedRow(placement.top_address, state.current_packet_number, state.packet.row);
    }
  } else if (state.packet.kind == PacketKind::kEnhancement) {
    // Designation 15 has no place in a slot.
    if (placement.triplets != nullptr && state.designated.designation < kDesignations) {
      const auto bit = static_cast<uint16_t>(1u << state.designated.designation);
      placement.designations_carried |= bit;
      *placement.designations_held |= bit;
      std::memcpy(placement.triplets + state.designated.designation * kX26Size, state.designated.bytes.data(),
                  kX26Size);
    }
  } else if (state.packet.kind == PacketKind::kLinks) {
    if (placement.links != nullptr) {
      placement.links_carried = true;
      *placement.links_held = 1;
      std::memcpy(placement.links, state.designated.bytes.data(), kX27DataSize);
    }
  } else {
    AssembleLevel25(state, placement);
  }
}

// X/28 to the slot, M/29 to the magazine.
void Acquisition::AssembleLevel25(const DecoderState& state, Placement& placement) {
  const size_t place = state.designated.designation == 0 ? 0 : kLevel25Designation4;
  if (state.packet.kind == PacketKind::kPageEnhancement) {
    if (placement.level25 == nullptr) return;
    placement.level25_carried = static_cast<uint8_t>(placement.level25_carried | 1u << place);
    *placement.level25_held = static_cast<uint8_t>(*placement.level25_held | 1u << place);
    std::memcpy(placement.level25 + place * kX26Size, state.designated.bytes.data(), kX26Size);
  } else {
    uint8_t* magazine = m_magazine_level25[state.current_magazine].data();
    std::memcpy(magazine + place * kX26Size, state.designated.bytes.data(), kX26Size);
  }
}

void Acquisition::SetPacketObserver(PacketObserver* observer) {
  std::lock_guard guard(m_lock);
  m_observer = observer;
  m_observer_wants_packets = observer != nullptr && observer->WantsPackets();
}

void Acquisition::SetClock(const ReceptionClock* clock) {
  std::lock_guard guard(m_lock);
  m_clock = clock;
}

void Acquisition::OnFilterData(const uint8_t* data, int32_t byte_count) {
  Receive(data, byte_count, std::nullopt);
}

void Acquisition::OnFilterData(const uint8_t* data, int32_t byte_count, int64_t time) {
  Receive(data, byte_count, time);
}

// The time-outs due before this data are judged by the data that came
// before it, not by this call's time alone: the packets of one call arrived
// together, however long after the call before.
void Acquisition::Receive(const uint8_t* data, int32_t byte_count, std::optional<int64_t> given) {
  if (ActiveTeletextPid() == 0) return;
  bool discovered = false;
  {
    std::lock_guard guard(m_lock);
    const int64_t time = given ? *given : m_clock != nullptr ? m_clock->Now() : m_time;
    if (!m_timed) {
      m_timed = true;
      m_time = m_time_before = time;
    } else if (time > m_time) {
      m_time_before = m_time;
      m_time = time;
    }
    if (m_open_transmissions != 0) EndTimedOutLocked(std::max(m_time_before, m_time - kTransmissionTimeout));
    // Storing is never disabled again: a row declined for it now is judged
    // again the full way, where it may have been enabled meanwhile.
    if (!m_observer_wants_packets && StoringEnabled()) {
      m_decoder.DecodePayload<true>(data, byte_count);
    } else {
      m_decoder.DecodePayload<false>(data, byte_count);
    }
    discovered = std::exchange(m_discovered_in_call, false);
  }
  if (!discovered) return;
  if (DiscoveryListener* listener = m_listener.load()) listener->SubtitlePagesDiscovered();
}

// Rows 0..24 in ETS order.
void Acquisition::CopyRowsLocked(int page, int slot, uint8_t* out) const {
  if (!InStore(page, slot) || !m_page_store_usable) {
    std::fill_n(out, kPageRowsSize, uint8_t{0});
    return;
  }
  ReverseBitsOfEachByte(m_page_store.data() + PageStoreOffset(page, slot), out, kPageRowsSize);
}

void Acquisition::CopyPageSlot(int page, int slot, std::span<uint8_t, kSlotSize> out) const {
  std::lock_guard guard(m_lock);
  EndTimedOutAtRead();
  CopyRowsLocked(page, slot, out.data());
  // Bytes 1000..1200 are never written.
  std::fill(out.begin() + kPageRowsSize, out.end(), uint8_t{0});
}

void Acquisition::CopyEnhancementSlot(int page, int slot,
                                      std::span<uint8_t, kEnhancementSlotSize> out) const {
  std::lock_guard guard(m_lock);
  EndTimedOutAtRead();
  if (!InStore(page, slot) || !m_enhancement_store_usable) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    return;
  }
  std::memcpy(out.data(), m_enhancement_store.data() + EnhancementStoreOffset(page, slot),
              kEnhancementSlotSize);
}

void Acquisition::CopyStoredPage(int page, int slot, StoredPage& out) const {
  std::lock_guard guard(m_lock);
  EndTimedOutAtRead();
  out = StoredPage{};
  out.clock = m_header_clock;
  CopyRowsLocked(page, slot, out.rows.data());
  if (!InStore(page, slot)) return;
  const size_t slot_index = static_cast<size_t>(page - kFirstPage) * kSubpageSlots + static_cast<size_t>(slot);
  if (m_enhancement_store_usable) {
    std::memcpy(out.x26.data(), m_enhancement_store.data() + EnhancementStoreOffset(page, slot),
                kEnhancementSlotSize);
  }
  if (m_links_store_usable) {
    std::memcpy(out.x27_0.data(), m_links_store.data() + slot_index * kX27DataSize, kX27DataSize);
    out.x27_0_received = m_links_held[slot_index] != 0;
  }
  if (m_level25_store_usable) {
    const uint8_t* level25 = m_level25_store.data() + slot_index * kLevel25SlotSize;
    std::memcpy(out.x28_0.data(), level25, kX26Size);
    std::memcpy(out.x28_4.data(), level25 + kX26Size, kX26Size);
  }
  const auto& magazine = m_magazine_level25[static_cast<size_t>(page / 100) & 7];
  std::memcpy(out.m29_0.data(), magazine.data(), kX26Size);
  std::memcpy(out.m29_4.data(), magazine.data() + kX26Size, kX26Size);
  if (m_header_store_usable) {
    std::array<uint8_t, kHeaderNibbles> nibbles;
    std::memcpy(nibbles.data(), m_header_store.data() + slot_index * kHeaderNibbles, kHeaderNibbles);
    out.header_received = (nibbles[0] & kHeld) != 0;
    nibbles[0] &= 0x0F;
    if (out.header_received) out.header = DecodePageHeader(page / 100 % 10, nibbles, true);
  }
}

uint32_t Acquisition::CopyTopTables(std::span<TopTablePage, TopTableStore::kPages> out) const {
  std::lock_guard guard(m_lock);
  EndTimedOutAtRead();
  std::copy(m_top_published.begin(), m_top_published.end(), out.begin());
  return m_top_generation;
}

uint32_t Acquisition::TopTablesGeneration() const {
  std::lock_guard guard(m_lock);
  EndTimedOutAtRead();
  return m_top_generation;
}

std::array<uint8_t, kHeaderClockSize> Acquisition::HeaderClock() const {
  std::lock_guard guard(m_lock);
  return m_header_clock;
}

void Acquisition::ClearListedSubtitlePages() {
  std::lock_guard guard(m_lock);
  m_listed_subtitle_pages.fill(0);
  m_discovery_count = 0;
}

bool Acquisition::SubtitlePageListed(int page) const {
  std::lock_guard guard(m_lock);
  return IsStoredPage(page) && m_listed_subtitle_pages[static_cast<size_t>(page - kFirstPage)] == 0xFF;
}

size_t Acquisition::TakeSubtitleDiscoveries(std::span<SubtitlePageDiscovery, kListedPages> out) {
  std::lock_guard guard(m_lock);
  const size_t count = std::exchange(m_discovery_count, 0);
  std::copy_n(m_discoveries.begin(), count, out.begin());
  return count;
}

void Acquisition::ZeroLocked(ZeroedMemory& store, bool& usable) {
  if (!usable || store.Zero()) return;
  // The pages could not be had back: nothing may write there again.
  usable = false;
  for (Placement& placement : m_placements) {
    if (!m_page_store_usable) placement.rows = placement.plain_rows = nullptr;
    if (!m_enhancement_store_usable) placement.triplets = nullptr;
    if (!m_level25_store_usable) placement.level25 = nullptr;
    if (!m_links_store_usable) placement.links = nullptr;
  }
}

void Acquisition::ZeroPageStoreLocked() {
  ZeroLocked(m_page_store, m_page_store_usable);
  ZeroLocked(m_header_store, m_header_store_usable);
}

void Acquisition::ZeroEnhancementStoreLocked() {
  ZeroLocked(m_enhancement_store, m_enhancement_store_usable);
  std::fill(m_designations_held.begin(), m_designations_held.end(), uint16_t{0});
  ZeroLocked(m_level25_store, m_level25_store_usable);
  ZeroLocked(m_links_store, m_links_store_usable);
  std::fill(m_links_held.begin(), m_links_held.end(), uint8_t{0});
  std::fill(m_level25_held.begin(), m_level25_held.end(), uint8_t{0});
  for (auto& magazine : m_magazine_level25) magazine.fill(0);
  m_top_tables.Clear();
  PublishTopTables();
}

void Acquisition::EndOpenTransmissions() {
  std::lock_guard guard(m_lock);
  for (size_t index = 0; index < kMagazines; ++index) {
    if (m_open_transmissions & (1u << index)) EndTransmission(index);
  }
  m_open_transmissions = 0;
  m_open_serial_transmissions = 0;
}

void Acquisition::ZeroStores() {
  std::lock_guard guard(m_lock);
  ZeroEnhancementStoreLocked();
  ZeroPageStoreLocked();
}

void Acquisition::ZeroPageStore() {
  std::lock_guard guard(m_lock);
  ZeroPageStoreLocked();
}

}  // namespace teletext
