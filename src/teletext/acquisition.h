#pragma once
// Everything the host's filter thread writes: the packet decoder, the page
// and enhancement stores, the header clock and the subtitle page list, and
// the switches the user-interface thread sets to let data in
// (ActiveTeletextPid, StoringEnabled). TeletextFilterCallback lands here.
//
// The page store keeps row bytes as they arrived; the copies handed to
// readers are in ETS 300 706 bit order. Correcting on the way out costs a
// page per redraw instead of every row on the filter thread.
//
// A transmission of a page (ETS 300 706 §7.2.1) ends at the next header of
// its magazine (of any magazine when it is serial, C11), and when its
// magazine has sent nothing for 100 ms (annex B.9 bounds the gap between the
// packets of one page): what it carried is then the page, with the erase
// flag (C4) alone. An ended transmission takes nothing more. Time is the
// caller's, in 90 kHz ticks: the stream's own time for a file, a monotonic
// clock for a live host (ReceptionClock); a reader's copy first ends what has
// timed out by then, so the ended state shows without a further packet.
//
// One lock per callback call guards the decoder and the stores, so a reader's
// copy of a slot is never half old and half new, and zeroing cannot race a
// callback. Subtitle pages found on the filter thread are queued here; the
// user-interface thread takes them (after a wake-up from the listener) and
// builds its menu items itself.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "teletext/packet_decoder.h"
#include "teletext/page_geometry.h"
#include "teletext/page_header.h"
#include "teletext/page_links.h"
#include "teletext/page_store.h"
#include "teletext/top.h"
#include "teletext/zeroed_memory.h"

namespace teletext {

inline constexpr int kListedPages = 800;  // pages 100..899
inline constexpr int64_t kTicksPerSecond = 90'000;
// A magazine silent this long has ended its transmission (ETS 300 706 annex B.9).
inline constexpr int64_t kTransmissionTimeout = kTicksPerSecond / 10;
// X/28/0 and X/28/4 of a slot, M/29/0 and M/29/4 of a magazine.
inline constexpr size_t kLevel25Packets = 2;
inline constexpr size_t kLevel25SlotSize = kLevel25Packets * kX26Size;  // 78

// The time of a live host's deliveries and reads, in 90 kHz ticks, never
// going back.
class ReceptionClock {
 public:
  virtual int64_t Now() const = 0;

 protected:
  ~ReceptionClock() = default;
};

// std::chrono::steady_clock.
class SteadyReceptionClock final : public ReceptionClock {
 public:
  int64_t Now() const override;
};

// A transmission as it ended, the store's lock held.
struct EndedTransmission {
  int page = 0;
  int slot = 0;
  const PageHeader& header;  // the header that started it, control bits repaired
  int64_t started = 0;       // the time of that header
  // The slot's rows as the store keeps them (bit order as received, parity
  // bit kept), the erase flag applied, and its X/26 triplets.
  std::span<const uint8_t, kPageRowsSize> rows;
  std::span<const uint8_t, kEnhancementSlotSize> triplets;
};

// What the store holds for one page and subpage and its magazine, in one
// copy: rows in ETS bit order (parity bit kept), triplet packets and X/27/0
// as received, zeros for what never came (the slot's own parts of a page
// that is not a stored one, IsStoredPage, always).
struct StoredPage {
  std::array<uint8_t, kPageRowsSize> rows{};
  std::array<uint8_t, kEnhancementSlotSize> x26{};
  // X/27/0, for DecodePageLinks. Zeros do not decode as no link: only
  // x27_0_received tells a page without links.
  std::array<uint8_t, kX27DataSize> x27_0{};
  bool x27_0_received = false;
  std::array<uint8_t, kX26Size> x28_0{}, x28_4{}, m29_0{}, m29_4{};
  // The slot's latest header, decoded, its C7..C14 the last good ones where
  // they could not be corrected; header_received false (and header default)
  // before any.
  PageHeader header;
  bool header_received = false;
  std::array<uint8_t, kHeaderClockSize> clock{};  // HeaderClock()
};

struct SubtitlePageDiscovery {
  int page = 0;
  bool magazine_7 = false;
};

// Test and tool seam: sees every packet handed to AssemblePacket, before it
// is stored, every page header as decoded, and every transmission of a
// stored page once it has ended. Called with the store's lock held, on the
// filter thread; with a clock, a transmission that times out may end on a
// reader's thread instead.
class PacketObserver {
 public:
  virtual void AssemblePacket(const DecoderState& state) = 0;
  // False for an observer of headers and transmissions alone, asked once when
  // it is set: its AssemblePacket is then never called, and rows are stored
  // the short way, as with no observer.
  virtual bool WantsPackets() const { return true; }
  // Each header, after AssemblePacket saw it; intact false when its page
  // or subcode could not be corrected.
  virtual void HeaderDecoded(const PageHeader& /*header*/) {}
  virtual void TransmissionEnded(const EndedTransmission& /*transmission*/) {}

 protected:
  ~PacketObserver() = default;
};

// Told on the filter thread, outside the lock, that discoveries are waiting.
// It must only hand over to the user-interface thread (post a message).
class DiscoveryListener {
 public:
  virtual void SubtitlePagesDiscovered() = 0;

 protected:
  ~DiscoveryListener() = default;
};

class Acquisition final {
 public:
  Acquisition();  // reserves the stores; throws std::bad_alloc without the space
  Acquisition(const Acquisition&) = delete;
  Acquisition& operator=(const Acquisition&) = delete;

  // The body of TeletextFilterCallback: data is dropped while no PID is
  // active. The time is of the data (90 kHz ticks, not decreasing); without
  // it, the clock's time, or without a clock the time of the call before.
  void OnFilterData(const uint8_t* data, int32_t byte_count, int64_t time);
  void OnFilterData(const uint8_t* data, int32_t byte_count);
  // A live host's clock: deliveries without a time and every reader's copy
  // take their time from it. Set before data arrives; null for none.
  void SetClock(const ReceptionClock* clock);

  void SetActiveTeletextPid(uint16_t pid) { m_active_teletext_pid.store(pid); }
  uint16_t ActiveTeletextPid() const { return m_active_teletext_pid.load(); }
  void EnableStoring() { m_storing_enabled.store(true); }
  bool StoringEnabled() const { return m_storing_enabled.load(); }

  // Readers: consistent copies in ETS bit order (the X/26 triplets as
  // received, as their decoder wants them). Slots outside the stores read as
  // zeros. With a clock, each first ends the transmissions timed out by now.
  void CopyPageSlot(int page, int slot, std::span<uint8_t, kSlotSize> out) const;
  void CopyEnhancementSlot(int page, int slot, std::span<uint8_t, kEnhancementSlotSize> out) const;
  void CopyStoredPage(int page, int slot, StoredPage& out) const;
  // Ends the transmissions whose magazine has been silent for the time-out
  // by now, as a reader without a clock sees them.
  void EndTimedOutTransmissions(int64_t now);
  // The clock of the latest time-filling header, or of the latest header of
  // any page while no time-filling header has come.
  std::array<uint8_t, kHeaderClockSize> HeaderClock() const;
  // The TOP table pages (the BTT, 1F0, and the pages its links name) as
  // their latest ended transmissions left them, never one half received.
  // Both return the generation, which moves whenever the copy would differ:
  // a reader rebuilds its TopNavigation only then.
  uint32_t CopyTopTables(std::span<TopTablePage, TopTableStore::kPages> out) const;
  uint32_t TopTablesGeneration() const;

  // Subtitle pages: the list and the queue of pages not yet taken.
  void SetDiscoveryListener(DiscoveryListener* listener) { m_listener.store(listener); }
  void ClearListedSubtitlePages();  // drops the queue too
  bool SubtitlePageListed(int page) const;
  // Moves the queued discoveries, oldest first, into out; returns how many.
  size_t TakeSubtitleDiscoveries(std::span<SubtitlePageDiscovery, kListedPages> out);

  // Ends every transmission still open, as the end of a recording does.
  void EndOpenTransmissions();

  void ZeroStores();     // every store: rows, headers, X/26, X/27, X/28, M/29, TOP tables
  void ZeroPageStore();  // the rows and the headers alone

  // Test and tool seam: every packet handed to AssemblePacket.
  void SetPacketObserver(PacketObserver* observer);  // also while the host feeds

 private:
  // Where a magazine's packets go, worked out once from its latest header,
  // and what the transmission that header started has carried so far.
  struct Placement {
    bool known = false;  // a header of the magazine has been seen
    int page = 0;
    int slot = 0;
    bool time_filling = false;
    bool subtitle = false;  // a subtitle page worth listing
    // Where the slot's rows, triplets and X/28 packets start in the stores;
    // null where the packets are not stored (page out of range or not for
    // display, slot beyond 49, time filling, a header that could not be
    // corrected, a transmission that has ended).
    uint8_t* rows = nullptr;
    // rows, where its rows 1..24 may take the walk's short way (TakeRow):
    // not for a subtitle page, whose every packet lists it.
    uint8_t* plain_rows = nullptr;
    uint8_t* triplets = nullptr;
    uint16_t* designations_held = nullptr;  // with triplets: which of the slot's hold data
    uint8_t* level25 = nullptr;
    uint8_t* level25_held = nullptr;  // with level25: bit 0 X/28/0, bit 1 X/28/4 hold data
    uint8_t* links = nullptr;  // X/27/0
    uint8_t* links_held = nullptr;  // with links: nonzero once the slot holds one
    // A TOP table page the TopTableStore keeps (its address), whose rows go
    // there instead; 0 for any other page.
    int top_address = 0;
    // The transmission: open until the header that ends it (the magazine's
    // next one, or any magazine's when it is serial, C11) or the time-out.
    bool serial = false;
    bool erase = false;  // C4: what it does not carry is empty once it ends
    uint32_t rows_carried = 0;          // bit r for row r
    uint16_t designations_carried = 0;  // bit d for X/26 designation d
    uint8_t level25_carried = 0;        // bit 0 X/28/0, bit 1 X/28/4
    bool links_carried = false;
    // The decoder's counts of lost packets (its magazine's, anywhere) when
    // it started: a packet lost since may be one it carried.
    uint16_t lost = 0;
    uint16_t lost_anywhere = 0;
    int64_t started = 0;
    PageHeader header;
  };

  friend class PacketDecoder<Acquisition>;
  void Receive(const uint8_t* data, int32_t byte_count, std::optional<int64_t> time);
  void AssemblePacket(const DecoderState& state);
  bool TakeRow(uint8_t magazine, uint8_t number, const uint8_t* row);
  void AssembleOtherPacket(const DecoderState& state, Placement& placement);
  void AssembleHeader(const DecoderState& state, Placement& placement);
  void AssembleLevel25(const DecoderState& state, Placement& placement);
  std::array<uint8_t, kHeaderNibbles> RepairedNibbles(int magazine, const MagazineHeader& header);
  void EndTransmissions(size_t magazine_index);
  void EndTransmission(size_t magazine_index) const;
  void EndTimedOutLocked(int64_t reference) const;
  void EndTimedOutAtRead() const;
  void StoreRow(Placement& placement, int row, const uint8_t* received);
  void StoreHeaderRow(Placement& placement, const uint8_t* received);
  void StoreDamagedRow(const uint8_t* received, uint8_t* stored, bool fresh);
  void ListSubtitlePage(const Placement& placement, bool magazine_7);
  void Place(int magazine, const MagazineHeader& header, Placement& placement);
  void ZeroLocked(ZeroedMemory& store, bool& usable);
  void ZeroPageStoreLocked();
  void ZeroEnhancementStoreLocked();
  void PublishTopTables() const;
  void CopyRowsLocked(int page, int slot, uint8_t* out) const;
  bool InStore(int page, int slot) const {
    return page >= kFirstPage && page < kFirstPage + kPageCount && slot >= 0 && slot < kSubpageSlots;
  }

  mutable std::mutex m_lock;
  PacketDecoder<Acquisition> m_decoder{*this};
  ZeroedMemory m_page_store{kPageStoreSize};
  ZeroedMemory m_enhancement_store{kEnhancementStoreSize};
  // Per slot: the latest header's eight nibbles, the first marked as held;
  // and X/28/0, X/28/4. Slots never written stay unbacked.
  ZeroedMemory m_header_store{static_cast<size_t>(kPageCount) * kSubpageSlots * kHeaderNibbles};
  ZeroedMemory m_level25_store{static_cast<size_t>(kPageCount) * kSubpageSlots * kLevel25SlotSize};
  ZeroedMemory m_links_store{static_cast<size_t>(kPageCount) * kSubpageSlots * kX27DataSize};
  // Per slot, bit d for each X/26 designation that holds data, so that an
  // erase need not look at the fourteen a page never sends.
  std::vector<uint16_t> m_designations_held;
  std::vector<uint8_t> m_links_held;  // per slot: X/27/0 holds data
  std::vector<uint8_t> m_level25_held;  // per slot: bit 0 X/28/0, bit 1 X/28/4 hold data
  bool m_page_store_usable = true;
  bool m_enhancement_store_usable = true;
  bool m_header_store_usable = true;
  bool m_level25_store_usable = true;
  bool m_links_store_usable = true;
  // The TOP tables as they arrive, and the copy readers get, taken when a
  // transmission of one of them ends.
  mutable TopTableStore m_top_tables;
  mutable std::array<TopTablePage, TopTableStore::kPages> m_top_published{};
  mutable uint32_t m_top_published_from = 0;  // the store's generation it was taken at
  mutable uint32_t m_top_generation = 0;
  // M/29/0 and M/29/4 per magazine index, kept until replaced.
  std::array<std::array<uint8_t, kLevel25SlotSize>, kMagazines> m_magazine_level25{};
  // The last header nibbles C7..C10 and C11..C14 that could be corrected,
  // per page (index page - 100) and of the service, marked as held: a
  // damaged control nibble is read as the last good one.
  std::array<uint8_t, kPageCount> m_good_c7_c10{};
  std::array<uint8_t, kPageCount> m_good_c11_c14{};
  uint8_t m_service_c11_c14 = 0;
  // Written by readers too, when they end timed-out transmissions: all under m_lock.
  mutable std::array<Placement, kMagazines> m_placements{};  // index = magazine & 7
  // Bit per magazine index: a transmission of a stored page is open, and it is serial.
  mutable uint8_t m_open_transmissions = 0;
  mutable uint8_t m_open_serial_transmissions = 0;
  // The time of the latest data, of the data before it, and of each
  // magazine's latest packet.
  bool m_timed = false;
  int64_t m_time = 0;
  int64_t m_time_before = 0;
  std::array<int64_t, kMagazines> m_last_packet{};
  const ReceptionClock* m_clock = nullptr;
  std::array<uint8_t, kHeaderClockSize> m_header_clock{};
  bool m_time_filling_seen = false;
  std::array<uint8_t, kListedPages> m_listed_subtitle_pages{};
  // At most one entry per listed page between two clears: the queue cannot overflow.
  std::array<SubtitlePageDiscovery, kListedPages> m_discoveries{};
  size_t m_discovery_count = 0;
  bool m_discovered_in_call = false;

  std::atomic<uint16_t> m_active_teletext_pid{0};
  std::atomic<bool> m_storing_enabled{false};
  std::atomic<DiscoveryListener*> m_listener{nullptr};
  PacketObserver* m_observer = nullptr;
  bool m_observer_wants_packets = false;  // m_observer, and its WantsPackets()
};

}  // namespace teletext
