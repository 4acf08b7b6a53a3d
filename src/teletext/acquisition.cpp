#include "teletext/acquisition.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "teletext/hamming.h"

namespace teletext {
namespace {

constexpr uint8_t kTimeFilling = 0xFF;
// Control bits, by header nibble (ETS 300 706 §9.3.1).
constexpr size_t kNibbleS2C4 = 3, kNibbleS4C5C6 = 5, kNibbleC11C14 = 7;
constexpr uint8_t kC4Erase = 0x8;
constexpr uint8_t kC6Subtitle = 0x8;
constexpr uint8_t kC11Serial = 0x1;
constexpr int kLastRow = 24;

bool StoredPage(int page) { return page >= kFirstPage && page <= kLastStoredPage; }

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

Acquisition::Acquisition()
    : m_designations_held(static_cast<size_t>(kPageCount) * kSubpageSlots) {}

// Fills the placement in place: a copy of one built aside would be read back
// wide just after its fields were written narrow, which stalls the header path.
void Acquisition::Place(int magazine, const MagazineHeader& header, Placement& placement) {
  placement = Placement{};
  placement.known = header.seen;
  // A damaged header leaves the magazine without a destination until its
  // next good one: its rows are dropped rather than misfiled.
  if (!header.intact) return;
  const uint8_t units = header.nibbles[0];
  const uint8_t tens = header.nibbles[1];
  placement.page = magazine * 100 + tens * 10 + units;
  placement.time_filling = tens * 16 + units == kTimeFilling;
  // Pages with a hex digit (TOP tables and the like) carry data, not text.
  const bool for_display = units <= 9 && tens <= 9;
  placement.subtitle = (header.nibbles[kNibbleS4C5C6] & kC6Subtitle) != 0 && for_display;
  placement.slot = SubpageSlot(header.nibbles[2] + (header.nibbles[kNibbleS2C4] & 7) * 16);
  placement.erase = (header.nibbles[kNibbleS2C4] & kC4Erase) != 0;
  placement.serial = (header.nibbles[kNibbleC11C14] & kC11Serial) != 0;
  if (for_display && placement.slot < kSubpageSlots) {
    if (m_page_store_usable) {
      placement.rows = m_page_store.data() + PageStoreOffset(placement.page, placement.slot);
    }
    if (m_enhancement_store_usable) {
      placement.triplets =
          m_enhancement_store.data() + EnhancementStoreOffset(placement.page, placement.slot);
      placement.designations_held =
          &m_designations_held[static_cast<size_t>(placement.page - kFirstPage) * kSubpageSlots +
                               static_cast<size_t>(placement.slot)];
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
  if (placement.rows != nullptr) {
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
    EndTransmission(m_placements[static_cast<size_t>(std::countr_zero(ending))]);
    ending = static_cast<uint8_t>(ending & (ending - 1));
  }
}

// With the erase flag, the rows and X/26 packets that the transmission did
// not carry are gone. Not before its end: a page being resent must not show
// empty between its header and its rows.
void Acquisition::EndTransmission(Placement& placement) {
  if (!StoringEnabled()) return;
  if (placement.erase && placement.rows != nullptr) {
    constexpr uint32_t kRows1To24 = 0x1FFFFFEu;
    ClearStaleBlocks(placement.rows, kRows1To24 & ~placement.rows_carried, kRowSize);
  }
  if (placement.erase && placement.triplets != nullptr) {
    uint16_t& held = *placement.designations_held;
    ClearStaleBlocks(placement.triplets, held & ~placement.designations_carried, kX26Size);
    held &= placement.designations_carried;
  }
  if (m_observer != nullptr && placement.rows != nullptr && placement.triplets != nullptr) {
    m_observer->TransmissionEnded(
        placement.page, placement.slot, std::span<const uint8_t, 25 * kRowSize>(placement.rows, 25 * kRowSize),
        std::span<const uint8_t, kEnhancementSlotSize>(placement.triplets, kEnhancementSlotSize));
  }
}

// Characters hit by a bit error do not replace a good copy; within an
// erasing transmission, what came before it counts as not received. The
// header's eight coded bytes are always written.
inline void Acquisition::StoreRow(Placement& placement, int row, const uint8_t* received) {
  uint8_t* stored = placement.rows + row * kRowSize;
  const uint32_t bit = 1u << row;
  const bool fresh = placement.erase && (placement.rows_carried & bit) == 0;
  placement.rows_carried |= bit;
  constexpr size_t kHeaderCodedBytes = 8;
  if (fresh) {
    std::memcpy(stored, received, kRowSize);
  } else if (row == 0) {
    std::memcpy(stored, received, kHeaderCodedBytes);
    WriteByParity(received + kHeaderCodedBytes, stored + kHeaderCodedBytes, kRowSize - kHeaderCodedBytes);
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

void Acquisition::AssemblePacket(const DecoderState& state) {
  if (m_observer != nullptr) [[unlikely]] m_observer->AssemblePacket(state);

  Placement& placement = m_placements[state.current_magazine];
  const bool row = state.packet.kind == PacketKind::Row;
  if (row && state.current_packet_number == 0) [[unlikely]] AssembleHeader(state, placement);
  if (!placement.known) return;  // no header of this magazine yet
  if (placement.subtitle) [[unlikely]] ListSubtitlePage(placement, state.current_magazine == 7);
  if (!StoringEnabled()) return;

  if (row) {
    if (placement.rows != nullptr) [[likely]] {
      StoreRow(placement, state.current_packet_number, state.packet.row.data());
    }
  } else if (placement.triplets != nullptr && state.x26.designation < kDesignations) {
    // Designation 15 has no place in a slot.
    const auto bit = static_cast<uint16_t>(1u << state.x26.designation);
    placement.designations_carried |= bit;
    *placement.designations_held |= bit;
    std::memcpy(placement.triplets + state.x26.designation * kX26Size, state.x26.bytes.data(),
                kX26Size);
  }
}

void Acquisition::SetPacketObserver(PacketObserver* observer) {
  std::lock_guard guard(m_lock);
  m_observer = observer;
}

void Acquisition::OnFilterData(const uint8_t* data, int32_t byte_count) {
  if (ActiveTeletextPid() == 0) return;
  bool discovered = false;
  {
    std::lock_guard guard(m_lock);
    m_decoder.DecodePayload(data, byte_count);
    discovered = std::exchange(m_discovered_in_call, false);
  }
  if (!discovered) return;
  if (DiscoveryListener* listener = m_listener.load()) listener->SubtitlePagesDiscovered();
}

void Acquisition::CopyPageSlot(int page, int slot, std::span<uint8_t, kSlotSize> out) const {
  std::lock_guard guard(m_lock);
  if (page < kFirstPage || page >= kFirstPage + kPageCount || slot < 0 || slot >= kSubpageSlots ||
      !m_page_store_usable) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    return;
  }
  // Rows 0..24 in ETS order; bytes 1000..1200 are never written.
  constexpr size_t kRowsSize = 25 * kRowSize;
  ReverseBitsOfEachByte(m_page_store.data() + PageStoreOffset(page, slot), out.data(), kRowsSize);
  std::fill(out.begin() + kRowsSize, out.end(), uint8_t{0});
}

void Acquisition::CopyEnhancementSlot(int page, int slot,
                                      std::span<uint8_t, kEnhancementSlotSize> out) const {
  std::lock_guard guard(m_lock);
  if (page < kFirstPage || page >= kFirstPage + kPageCount || slot < 0 || slot >= kSubpageSlots ||
      !m_enhancement_store_usable) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    return;
  }
  std::memcpy(out.data(), m_enhancement_store.data() + EnhancementStoreOffset(page, slot),
              kEnhancementSlotSize);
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
  return StoredPage(page) && m_listed_subtitle_pages[static_cast<size_t>(page - kFirstPage)] == 0xFF;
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
    if (!m_page_store_usable) placement.rows = nullptr;
    if (!m_enhancement_store_usable) placement.triplets = nullptr;
  }
}

void Acquisition::ZeroEnhancementStoreLocked() {
  ZeroLocked(m_enhancement_store, m_enhancement_store_usable);
  std::fill(m_designations_held.begin(), m_designations_held.end(), uint16_t{0});
}

void Acquisition::EndOpenTransmissions() {
  std::lock_guard guard(m_lock);
  for (size_t index = 0; index < kMagazines; ++index) {
    if (m_open_transmissions & (1u << index)) EndTransmission(m_placements[index]);
  }
  m_open_transmissions = 0;
  m_open_serial_transmissions = 0;
}

void Acquisition::ZeroStores() {
  std::lock_guard guard(m_lock);
  ZeroEnhancementStoreLocked();
  ZeroLocked(m_page_store, m_page_store_usable);
}

void Acquisition::ZeroPageStore() {
  std::lock_guard guard(m_lock);
  ZeroLocked(m_page_store, m_page_store_usable);
}

}  // namespace teletext
