#include "ttxdump/decoder.h"

#include <algorithm>
#include <cstring>

#include "teletext/hamming.h"
#include "teletext/page_store.h"

namespace ttxdump {
namespace {

constexpr std::size_t kUnits = 0, kTens = 1, kS1 = 2, kS2C4 = 3, kS4C5C6 = 5, kC11C14 = 7;  // header nibbles
constexpr std::uint8_t kC4Erase = 0x8;   // in the nibble with S2
constexpr std::uint8_t kC6Subtitle = 0x8;  // in the nibble with S4
constexpr int kTimeFilling = 0xFF;
constexpr std::size_t kRowBytes = 40;

// Latin national options 0..7 of the headers' C12 C13 C14; 7 names none.
constexpr std::array<std::string_view, 8> kLatinOptionLanguages = {
    "ENG", "DEU", "SWE", "ITA", "FRA", "POR", "CZE", ""};

// Calls f(offset) for each teletext data unit of a payload, found as the
// packet decoder finds them.
template <typename F>
void ForEachUnit(std::span<const std::uint8_t, host::kPayloadSize> payload, F&& f) {
  std::size_t position = 0;
  while (position + teletext::kDataUnitSize <= host::kPayloadSize) {
    const std::uint8_t unit_id = payload[position];
    const std::uint8_t unit_length = payload[position + 1];
    if (unit_length == 0 || unit_id == teletext::kDataUnitStuffing) {
      position += teletext::kDataUnitSize;
      continue;
    }
    if ((unit_id == teletext::kDataUnitTeletext || unit_id == teletext::kDataUnitSubtitle) &&
        unit_length == teletext::kDataUnitLength) {
      f(position);
    }
    position += std::size_t{unit_length} + 2;
  }
}

int NationalOption(unsigned c11_c14) {
  // C12 C13 C14 are bits 1..3 of the nibble; the option reads them C12 first.
  return static_cast<int>(((c11_c14 >> 1) & 1) << 2 | ((c11_c14 >> 2) & 1) << 1 | ((c11_c14 >> 3) & 1));
}

}  // namespace

std::string_view LatinOptionLanguage(int national_option) {
  return kLatinOptionLanguages[static_cast<std::size_t>(national_option & 7)];
}

StreamDecoder::StreamDecoder() : m_acquisition(std::make_unique<teletext::Acquisition>()) {
  for (std::size_t at = 0; at < m_unit_block.size(); at += teletext::kDataUnitSize) {
    m_unit_block[at] = teletext::kDataUnitStuffing;
    m_unit_block[at + 1] = teletext::kDataUnitLength;
  }
  // Any PID will do: the payloads handed over are the PID's already.
  m_acquisition->SetActiveTeletextPid(1);
  m_acquisition->EnableStoring();
  m_acquisition->SetPacketObserver(this);
}

void StreamDecoder::Follow(std::span<const int> pages, bool subtitle_flagged,
                           TransmissionFunction on_transmission) {
  for (const int page : pages) {
    if (page >= teletext::kFirstPage && page <= teletext::kLastStoredPage) m_followed[page].wanted = true;
  }
  m_subtitle_flagged = subtitle_flagged;
  m_on_transmission = std::move(on_transmission);
  m_following = static_cast<bool>(m_on_transmission);
}

bool StreamDecoder::seen(int page) const {
  return page >= teletext::kFirstPage && page <= teletext::kLastStoredPage && m_followed[page].seen;
}

void StreamDecoder::Feed(std::span<const host::TimedPayload> payloads) {
  if (payloads.empty()) return;
  if (m_payloads == 0) m_first_time = payloads.front().time_90k;
  m_last_time = payloads.back().time_90k;
  m_payloads += payloads.size();
  // Payloads go to the core in batches, as a host hands them over; with a
  // page to follow, one with a header goes alone, so that the header gets
  // its payload's time and the store can be read around it.
  std::size_t batched = 0;
  const auto flush = [&] {
    if (batched > 0) m_acquisition->OnFilterData(m_batch.data(), static_cast<std::int32_t>(batched * host::kPayloadSize));
    batched = 0;
  };
  for (const host::TimedPayload& payload : payloads) {
    if (m_following) {
      const Headers headers = HeadersIn(payload.bytes);
      if (headers.any) {
        flush();
        m_time = payload.time_90k;
        FeedAlone(payload.bytes, headers.ends_one);
        continue;
      }
    }
    std::memcpy(m_batch.data() + batched * host::kPayloadSize, payload.bytes.data(), host::kPayloadSize);
    if (++batched == kBatch) flush();
  }
  flush();
}

StreamDecoder::Headers StreamDecoder::HeadersIn(std::span<const std::uint8_t, host::kPayloadSize> payload) const {
  // A header ends a transmission when its magazine has one open, or when
  // one began earlier in the payload.
  Headers headers;
  std::array<bool, teletext::kMagazines> header_seen{};
  ForEachUnit(payload, [&](std::size_t at) {
    const std::uint8_t a = teletext::DecodeHamming84Received(payload[at + 4]);
    const std::uint8_t b = teletext::DecodeHamming84Received(payload[at + 5]);
    if (((b << 1) | (a >> 3)) != 0) return;
    headers.any = true;
    if (m_open[a & 7].active || header_seen[a & 7]) headers.ends_one = true;
    header_seen[a & 7] = true;
  });
  return headers;
}

// The store can be read only between two calls of the acquisition, and a
// transmission must be read after the header that ends it is placed and
// before the next packet lands: so a payload with such a header goes in a
// data unit at a time, each in a block of stuffing, walked as the packet
// decoder walks a block.
void StreamDecoder::FeedAlone(std::span<const std::uint8_t, host::kPayloadSize> payload, bool ends_one) {
  if (!ends_one) {
    m_acquisition->OnFilterData(payload.data(), static_cast<std::int32_t>(host::kPayloadSize));
    return;
  }
  ForEachUnit(payload, [&](std::size_t at) {
    std::memcpy(m_unit_block.data(), payload.data() + at, teletext::kDataUnitSize);
    m_acquisition->OnFilterData(m_unit_block.data(), static_cast<std::int32_t>(host::kPayloadSize));
    if (!m_ended.empty()) ReadEnded();
  });
}

void StreamDecoder::Finish() {
  for (Open& open : m_open) {
    if (open.active) End(open);
  }
  ReadEnded();
}

std::string_view StreamDecoder::HeaderLanguage() const {
  if (m_headers == 0) return {};
  const auto most = std::max_element(m_national_options.begin(), m_national_options.end());
  return kLatinOptionLanguages[static_cast<std::size_t>(most - m_national_options.begin())];
}

void StreamDecoder::AssemblePacket(const teletext::DecoderState& state) {
  const bool row = state.packet.kind == teletext::PacketKind::Row;
  if (row && state.current_packet_number == 0) {
    OnHeader(state);
    return;
  }
  if (!m_following) return;
  Open& open = m_open[state.current_magazine & 7];
  if (!open.active) return;
  if (row) {
    const int number = state.current_packet_number;
    if (number >= kFirstSubtitleRow && number < kFirstSubtitleRow + static_cast<int>(kSubtitleRows)) {
      m_followed[open.transmission.page].erased_rows &= static_cast<std::uint8_t>(~(1u << (number - kFirstSubtitleRow)));
    }
  } else if (state.x26.designation < teletext::kDesignations) {
    open.designations |= static_cast<std::uint16_t>(1u << state.x26.designation);
  }
}

void StreamDecoder::OnHeader(const teletext::DecoderState& state) {
  const auto& nibbles = state.packet.headers[state.current_magazine].nibbles;
  ++m_headers;
  const int national_option = NationalOption(nibbles[kC11C14]);
  ++m_national_options[static_cast<std::size_t>(national_option)];
  const int magazine = state.current_magazine == 0 ? 8 : state.current_magazine;
  const int tens = nibbles[kTens];
  const int units = nibbles[kUnits];
  const bool time_filling = tens * 16 + units == kTimeFilling;
  // Where the acquisition places the rows that follow: digits combine as
  // decimal there, even above 9.
  const int stored_page = magazine * 100 + tens * 10 + units;
  const int slot = teletext::SubpageSlot(nibbles[kS1] + (nibbles[kS2C4] & 7) * 16);
  if (!time_filling && stored_page <= teletext::kLastStoredPage && slot < teletext::kSubpageSlots) {
    m_named_slots[SlotIndex(stored_page, slot)] = true;
  }
  if (!m_following) return;

  // The next header of the magazine ends the page, in serial mode as in
  // parallel: a magazine's packets belong to its latest header, as they do in
  // the page store.
  Open& open = m_open[state.current_magazine & 7];
  if (open.active) End(open);

  if (time_filling || tens > 9 || units > 9) return;
  const int page = stored_page;
  if (page > teletext::kLastStoredPage || slot >= teletext::kSubpageSlots) return;
  Followed& followed = m_followed[page];
  if (!followed.wanted && !(m_subtitle_flagged && (nibbles[kS4C5C6] & kC6Subtitle))) return;
  followed.wanted = true;
  followed.seen = true;
  // The page store keeps the rows of earlier transmissions; a subtitle
  // decoder clears the page on an erase header, and so does this until the
  // store does it itself.
  if (nibbles[kS2C4] & kC4Erase) followed.erased_rows = 0x0F;
  open.active = true;
  open.slot = slot;
  open.designations = 0;
  open.transmission.page = page;
  open.transmission.time_90k = m_time;
  open.transmission.national_option = national_option;
}

void StreamDecoder::End(Open& open) {
  open.active = false;
  open.erased_rows = m_followed[open.transmission.page].erased_rows;
  m_ended.push_back(open);
}

void StreamDecoder::ReadEnded() {
  std::array<std::uint8_t, teletext::kSlotSize> slot{};
  for (Open& open : m_ended) {
    Transmission& t = open.transmission;
    m_acquisition->CopyPageSlot(t.page, open.slot, slot);
    const std::uint8_t erased = open.erased_rows;
    for (std::size_t r = 0; r < kSubtitleRows; ++r) {
      std::uint8_t* row = t.rows.data() + r * kRowBytes;
      if (erased & (1u << r)) {
        std::fill_n(row, kRowBytes, 0);
      } else {
        std::memcpy(row, slot.data() + (kFirstSubtitleRow + r) * kRowBytes, kRowBytes);
      }
    }
    // Enhancements come with each transmission: those of earlier ones that
    // this one did not send again do not apply to it.
    m_acquisition->CopyEnhancementSlot(t.page, open.slot, t.triplets);
    for (int d = 0; d < teletext::kDesignations; ++d) {
      if ((open.designations & (1u << d)) == 0) {
        std::fill_n(t.triplets.data() + d * teletext::kX26Size, teletext::kX26Size, 0);
      }
    }
    m_on_transmission(t);
  }
  m_ended.clear();
}

}  // namespace ttxdump
