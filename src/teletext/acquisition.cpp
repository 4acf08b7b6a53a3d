#include "teletext/acquisition.h"

#include <algorithm>

#include "teletext/hamming.h"
#include <cstring>
#include <utility>

namespace teletext {
namespace {

constexpr uint8_t kTimeFilling = 0xFF;
constexpr uint8_t kC6Bit = 0x8;  // in the nibble with S4 and C5

bool StoredPage(int page) { return page >= kFirstPage && page <= kLastStoredPage; }

}  // namespace

Acquisition::Acquisition() = default;

Acquisition::Placement Acquisition::PlacementOf(int magazine, const MagazineHeader& header) {
  const uint8_t units = header.nibbles[0];
  const uint8_t tens = header.nibbles[1];
  Placement placement;
  placement.known = header.seen;
  // Digits combine as decimal even above 9: page 1F0 lands on 250.
  placement.page = magazine * 100 + tens * 10 + units;
  placement.time_filling = tens * 16 + units == kTimeFilling;
  placement.subtitle = (header.nibbles[5] & kC6Bit) != 0 && !placement.time_filling &&
                       StoredPage(placement.page);
  const int slot = SubpageSlot(header.nibbles[2] + (header.nibbles[3] & 7) * 16);
  if (!placement.time_filling && StoredPage(placement.page) && slot < kSubpageSlots) {
    if (m_page_store_usable) {
      placement.rows = m_page_store.data() + PageStoreOffset(placement.page, slot);
    }
    if (m_enhancement_store_usable) {
      placement.triplets = m_enhancement_store.data() + EnhancementStoreOffset(placement.page, slot);
    }
  }
  return placement;
}

// The header is handed over as row 0 of its own page, after the decoder has
// recorded it: work out once where this magazine's packets go.
void Acquisition::AssembleHeader(const DecoderState& state, Placement& placement) {
  const int magazine = state.current_magazine == 0 ? 8 : state.current_magazine;
  placement = PlacementOf(magazine, state.packet.Header(magazine));
  if (!StoringEnabled()) return;
  // The clock is the last eight characters of a time-filling header; rows
  // and X/26 after such a header carry none. Services that never send
  // time-filling headers still carry the clock in every page header: until
  // the first time-filling header arrives, the latest header's clock is used.
  if (placement.time_filling) m_time_filling_seen = true;
  if (placement.time_filling || !m_time_filling_seen) {
    ReverseBitsOfEachByte(state.packet.row.data() + 32, m_header_clock.data(), kHeaderClockSize);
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
  if (m_observer != nullptr) m_observer->AssemblePacket(state);

  Placement& placement = m_placements[state.current_magazine];
  const bool row = state.packet.kind == PacketKind::Row;
  if (row && state.current_packet_number == 0) AssembleHeader(state, placement);
  if (!placement.known) return;  // no header of this magazine yet
  if (placement.subtitle) ListSubtitlePage(placement, state.current_magazine == 7);
  if (!StoringEnabled()) return;

  if (row) {
    if (placement.rows != nullptr) {
      std::memcpy(placement.rows + state.current_packet_number * kRowSize, state.packet.row.data(),
                  kRowSize);
    }
  } else if (placement.triplets != nullptr && state.x26.designation < kDesignations) {
    // Designation 15 has no place in a slot.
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

void Acquisition::ZeroStores() {
  std::lock_guard guard(m_lock);
  ZeroLocked(m_enhancement_store, m_enhancement_store_usable);
  ZeroLocked(m_page_store, m_page_store_usable);
}

void Acquisition::ZeroPageStore() {
  std::lock_guard guard(m_lock);
  ZeroLocked(m_page_store, m_page_store_usable);
}

}  // namespace teletext
