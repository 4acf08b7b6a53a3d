#pragma once
// Walks the teletext PID's transport-stream payload as DVB data units
// (EN 300 472 §4) and decodes each packet's address (ETS 300 706 §7.1.2).
// Every row packet X/0..X/24, every X/26 packet, X/27/0 (the editorial
// links), X/28/0 and X/28/4 and M/29/0 and M/29/4 are handed to the sink's
// AssemblePacket synchronously; nothing is kept here but the latest header
// of each magazine. Runs on the host's filter thread: no allocation, no
// exceptions. The sink is a template parameter so that the per-packet call
// compiles into the walk.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "teletext/hamming.h"
#include "teletext/page_geometry.h"

namespace teletext {

inline constexpr size_t kPayloadBlockSize = 184;
inline constexpr size_t kDataUnitSize = 46;
inline constexpr size_t kRowSize = kPageColumns;
inline constexpr size_t kX26Size = 39;
inline constexpr size_t kHeaderNibbles = 8;
inline constexpr size_t kMagazines = 8;

inline constexpr uint8_t kDataUnitTeletext = 0x02;
inline constexpr uint8_t kDataUnitSubtitle = 0x03;
inline constexpr uint8_t kDataUnitStuffing = 0xFF;
inline constexpr uint8_t kDataUnitLength = 0x2C;
static_assert((kDataUnitTeletext | 1) == kDataUnitSubtitle);

// Latest page header of one magazine: the Hamming-decoded nibbles of bytes
// 6..13 in transmission order (units, tens, S1, S2+C4, S3, S4+C5+C6,
// C7..C10, C11..C14).
struct MagazineHeader {
  bool seen = false;
  // False when a nibble of the page number, the subcode or C4..C6 could not
  // be corrected: the header names no page that can be trusted.
  bool intact = false;
  std::array<uint8_t, kHeaderNibbles> nibbles{};  // values 0..15
  uint8_t uncorrectable = 0;  // bit i: nibble i had two bit errors (and reads 15)
};

// The nibbles that name the page and how to store it: units, tens, S1..S4, C4..C6.
inline constexpr size_t kAddressingNibbles = 6;

// Row: X/0..X/24. Enhancement: X/26. PageEnhancement: X/28 with designation
// 0 or 4. MagazineEnhancement: M/29 with designation 0 or 4. Links: X/27/0.
enum class PacketKind : uint8_t { kRow, kEnhancement, kPageEnhancement, kMagazineEnhancement, kLinks };

// The designation and the 39 bytes after it of the latest X/26, X/27, X/28
// or M/29 packet.
struct DesignatedPacket {
  std::array<uint8_t, kX26Size> bytes{};  // as received: not reversed, not decoded
  uint8_t designation = 0;                // Hamming-decoded, 0..15, never an uncorrectable one
};

inline constexpr std::array<uint8_t, kRowSize> kNoRow{};

struct PacketRecord {
  // The data bytes of the row packet being handed over, exactly as received:
  // bit order not yet corrected (ReverseBitsOfEachByte gives ETS order),
  // parity bit included. Valid during AssemblePacket for Kind Row. The
  // correction is left to the readers, which copy a page a few times a
  // second, while rows arrive by the thousand.
  std::span<const uint8_t, kRowSize> row{kNoRow};
  std::array<MagazineHeader, kMagazines> headers{};  // index = magazine & 7 (8 at 0)
  PacketKind kind = PacketKind::kRow;

  const MagazineHeader& Header(int magazine) const { return headers[magazine & 7]; }
};

struct DecoderState {
  uint8_t current_magazine = 0;       // 0..7, where 0 means magazine 8
  uint8_t current_packet_number = 0;  // 0..31
  PacketRecord packet;
  DesignatedPacket designated;
  // Packets dropped for an address that could not be corrected, counted
  // (wrapping) by magazine index where the magazine byte could be, else
  // beside: whoever sees a count move knows a packet may be missing.
  std::array<uint16_t, kMagazines> packets_lost{};
  uint16_t packets_lost_anywhere = 0;
};

// Sink: any type with void AssemblePacket(const DecoderState&). One that
// also has bool TakeRow(magazine index, packet number, row bytes) is offered
// the rows X/1..X/24 there first (nearly every packet), before the state is
// touched: a row it takes leaves the state as the packet before left it
// (but for the headers, the sink's AssemblePacket alone reads the state);
// one it declines goes on to AssemblePacket as any other packet. The offer
// is a template switch of the walk, so that a call in which the sink would
// decline every row (it has said so once per call) asks nothing per row.
template <typename Sink>
class PacketDecoder {
 public:
  explicit PacketDecoder(Sink& sink) : m_sink(sink) {}

  // One or more 184-byte payload blocks back to back; a trailing partial block
  // and negative counts are ignored.
  template <bool kOfferRows = true>
  void DecodePayload(const uint8_t* data, int32_t byte_count) {
    if (data == nullptr || byte_count < 0) return;
    const size_t count = static_cast<size_t>(byte_count);
    for (size_t offset = 0; offset + kPayloadBlockSize <= count; offset += kPayloadBlockSize) {
      DecodePayloadBlock<kOfferRows>(std::span<const uint8_t, kPayloadBlockSize>(data + offset, kPayloadBlockSize));
    }
  }

  template <bool kOfferRows = true>
  void DecodePayloadBlock(std::span<const uint8_t, kPayloadBlockSize> block) {
    size_t position = 0;
    while (position + kDataUnitSize <= kPayloadBlockSize) {
      const uint8_t unit_id = block[position];
      const uint8_t unit_length = block[position + 1];
      // Teletext and subtitle ids differ in bit 0 alone.
      if ((unit_id | 1) == kDataUnitSubtitle && unit_length == kDataUnitLength) [[likely]] {
        DecodePacket<kOfferRows>(block.subspan(position).template first<kDataUnitSize>());
        position += kDataUnitSize;
        continue;
      }
      // A PES header plus data_identifier fills the first slot and reads as length 0.
      if (unit_length == 0 || unit_id == kDataUnitStuffing) {
        position += kDataUnitSize;
        continue;
      }
      const bool teletext = unit_id == kDataUnitTeletext || unit_id == kDataUnitSubtitle;
      if (teletext || (unit_length == kDataUnitLength && NearTeletextId(unit_id))) {
        // A teletext unit of another length, or one whose id is a bit error
        // away: lost to bit errors. (VPS, WSS and the other units of
        // EN 300 775 that share a PID have ids far from these.)
        ++m_state.packets_lost_anywhere;
      }
      // Other units are stepped over by their own length.
      position += size_t{unit_length} + 2;
    }
  }

  const DecoderState& State() const { return m_state; }

 private:
  static constexpr bool NearTeletextId(uint8_t id) {
    return std::popcount(static_cast<unsigned>((id ^ kDataUnitTeletext) & ~1u)) == 1;
  }

  template <bool kOfferRows>
  void DecodePacket(std::span<const uint8_t, kDataUnitSize> unit) {
    const uint8_t a = DecodeHamming84Received(unit[4]);
    const uint8_t b = DecodeHamming84Received(unit[5]);
    // An address that cannot be corrected would file the packet anywhere.
    if ((a | b) & kHamming84Uncorrectable) [[unlikely]] {
      if (a & kHamming84Uncorrectable) {
        ++m_state.packets_lost_anywhere;
      } else {
        ++m_state.packets_lost[a & 7];
      }
      return;
    }
    const auto magazine = static_cast<uint8_t>(a & 7);
    const auto packet_number = static_cast<uint8_t>((b << 1) | (a >> 3));
    if constexpr (kOfferRows && requires { m_sink.TakeRow(uint8_t{}, uint8_t{}, unit.data()); }) {
      const bool row_1_to_24 = packet_number - 1u < 24u;
      if (row_1_to_24 && m_sink.TakeRow(magazine, packet_number, unit.data() + 6)) [[likely]] return;
    }
    m_state.current_magazine = magazine;
    m_state.current_packet_number = packet_number;
    PacketRecord& packet = m_state.packet;

    if (packet_number == 0) {
      // A header starts afresh: no enhancement data of the page before it.
      m_state.designated.bytes.fill(0);
      MagazineHeader& header = packet.headers[m_state.current_magazine];
      header.seen = true;
      uint8_t uncorrectable = 0;
      for (size_t i = 0; i < kHeaderNibbles; ++i) {
        const uint8_t nibble = DecodeHamming84Received(unit[6 + i]);
        uncorrectable = static_cast<uint8_t>(uncorrectable | ((nibble & kHamming84Uncorrectable) >> 4) << i);
        header.nibbles[i] = nibble & 0x0F;
      }
      header.uncorrectable = uncorrectable;
      header.intact = (uncorrectable & ((1u << kAddressingNibbles) - 1)) == 0;
    }

    if (packet_number <= 24) {
      packet.row = unit.template subspan<6, kRowSize>();
      packet.kind = PacketKind::kRow;
      m_sink.AssemblePacket(m_state);
      packet.row = kNoRow;  // the unit is the host's: keep no view of it
    } else if (packet_number >= 26 && packet_number <= 29) {
      const uint8_t designation = DecodeHamming84Received(unit[6]);
      if (designation & kHamming84Uncorrectable) return;  // no telling which triplets these are
      // X/28 and M/29 designations 0 and 4 carry the page's and the
      // magazine's level 2.5 presentation (ETS 300 706 §9.4.2, §9.5.1);
      // X/27/0 the editorial links (§9.6.1), the other X/27 designations
      // links this decoder does not follow.
      if (packet_number == 27 ? designation != 0
                              : packet_number != 26 && designation != 0 && designation != 4) {
        return;
      }
      m_state.designated.designation = designation;
      std::copy(unit.begin() + 7, unit.end(), m_state.designated.bytes.begin());
      packet.kind = packet_number == 26   ? PacketKind::kEnhancement
                    : packet_number == 27 ? PacketKind::kLinks
                    : packet_number == 28 ? PacketKind::kPageEnhancement
                                          : PacketKind::kMagazineEnhancement;
      m_sink.AssemblePacket(m_state);
    }
    // Packets 25 and 30..31 carry nothing this decoder keeps.
  }

  Sink& m_sink;
  DecoderState m_state;
};

}  // namespace teletext
