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
// One lock per callback call guards the decoder and the stores, so a reader's
// copy of a slot is never half old and half new, and zeroing cannot race a
// callback. Subtitle pages found on the filter thread are queued here; the
// user-interface thread takes them (after a wake-up from the listener) and
// builds its menu items itself.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "teletext/packet_decoder.h"
#include "teletext/page_store.h"
#include "teletext/zeroed_memory.h"

namespace teletext {

inline constexpr int kListedPages = 800;  // pages 100..899

struct SubtitlePageDiscovery {
  int page = 0;
  bool magazine_7 = false;
};

// Test and tool seam: sees every packet handed to AssemblePacket, before it
// is stored, and every transmission of a stored page once it has ended.
class PacketObserver {
 public:
  virtual void AssemblePacket(const DecoderState& state) = 0;
  // Called with the store's lock held, after the erase flag has been applied:
  // the slot's rows as the store keeps them (bit order as received, parity
  // bit kept) and its X/26 triplets.
  virtual void TransmissionEnded(int /*page*/, int /*slot*/,
                                 std::span<const uint8_t, 25 * kRowSize> /*rows*/,
                                 std::span<const uint8_t, kEnhancementSlotSize> /*triplets*/) {}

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

  // The body of TeletextFilterCallback: data is dropped while no PID is active.
  void OnFilterData(const uint8_t* data, int32_t byte_count);

  void SetActiveTeletextPid(uint16_t pid) { m_active_teletext_pid.store(pid); }
  uint16_t ActiveTeletextPid() const { return m_active_teletext_pid.load(); }
  void EnableStoring() { m_storing_enabled.store(true); }
  bool StoringEnabled() const { return m_storing_enabled.load(); }

  // Readers: consistent copies in ETS bit order (the X/26 triplets as
  // received, as their decoder wants them). Slots outside the stores read as zeros.
  void CopyPageSlot(int page, int slot, std::span<uint8_t, kSlotSize> out) const;
  void CopyEnhancementSlot(int page, int slot, std::span<uint8_t, kEnhancementSlotSize> out) const;
  // The clock of the latest time-filling header, or of the latest header of
  // any page while no time-filling header has come.
  std::array<uint8_t, kHeaderClockSize> HeaderClock() const;

  // Subtitle pages: the list and the queue of pages not yet taken.
  void SetDiscoveryListener(DiscoveryListener* listener) { m_listener.store(listener); }
  void ClearListedSubtitlePages();  // drops the queue too
  bool SubtitlePageListed(int page) const;
  // Moves the queued discoveries, oldest first, into out; returns how many.
  size_t TakeSubtitleDiscoveries(std::span<SubtitlePageDiscovery, kListedPages> out);

  // Ends every transmission still open, as the end of a recording does.
  void EndOpenTransmissions();

  void ZeroStores();     // both stores
  void ZeroPageStore();  // the page store alone

  // Test seams: every packet handed to AssemblePacket, and the decoder state.
  void SetPacketObserver(PacketObserver* observer);  // also while the host feeds
  const DecoderState& DecoderStateForTest() const { return m_decoder.State(); }

 private:
  // Where a magazine's packets go, worked out once from its latest header,
  // and what the transmission that header started has carried so far.
  struct Placement {
    bool known = false;  // a header of the magazine has been seen
    int page = 0;
    int slot = 0;
    bool time_filling = false;
    bool subtitle = false;  // a subtitle page worth listing
    // Where the slot's rows and triplets start in the stores; null where the
    // packets are not stored (page out of range or not for display, slot
    // beyond 49, time filling, a header that could not be corrected).
    uint8_t* rows = nullptr;
    uint8_t* triplets = nullptr;
    uint16_t* designations_held = nullptr;  // with triplets: which of the slot's hold data
    // The transmission: open until the header that ends it (the magazine's
    // next one, or any magazine's when it is serial, C11).
    bool serial = false;
    bool erase = false;  // C4: what it does not carry is empty once it ends
    uint32_t rows_carried = 0;          // bit r for row r
    uint16_t designations_carried = 0;  // bit d for X/26 designation d
  };

  friend class PacketDecoder<Acquisition>;
  void AssemblePacket(const DecoderState& state);
  void AssembleHeader(const DecoderState& state, Placement& placement);
  void EndTransmissions(size_t magazine_index);
  void EndTransmission(Placement& placement);
  void StoreRow(Placement& placement, int row, const uint8_t* received);
  void ListSubtitlePage(const Placement& placement, bool magazine_7);
  void Place(int magazine, const MagazineHeader& header, Placement& placement);
  void ZeroLocked(ZeroedMemory& store, bool& usable);
  void ZeroEnhancementStoreLocked();

  mutable std::mutex m_lock;
  PacketDecoder<Acquisition> m_decoder{*this};
  ZeroedMemory m_page_store{kPageStoreSize};
  ZeroedMemory m_enhancement_store{kEnhancementStoreSize};
  // Per slot, bit d for each X/26 designation that holds data, so that an
  // erase need not look at the fourteen a page never sends.
  std::vector<uint16_t> m_designations_held;
  bool m_page_store_usable = true;
  bool m_enhancement_store_usable = true;
  std::array<Placement, kMagazines> m_placements{};  // index = magazine & 7
  // Bit per magazine index: a transmission of a stored page is open, and it is serial.
  uint8_t m_open_transmissions = 0;
  uint8_t m_open_serial_transmissions = 0;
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
};

}  // namespace teletext
