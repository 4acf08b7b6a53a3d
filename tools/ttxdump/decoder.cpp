#include "ttxdump/decoder.h"

#include <algorithm>
#include <cstring>

#include "teletext/hamming.h"
#include "teletext/page_store.h"

namespace ttxdump {
namespace {

constexpr std::size_t kUnits = 0, kTens = 1, kS1 = 2, kS2C4 = 3, kS4C5C6 = 5, kC11C14 = 7;  // header nibbles
constexpr std::uint8_t kC6Subtitle = 0x8;  // in the nibble with S4

// Latin national options 0..7 of the headers' C12 C13 C14; 7 names none.
constexpr std::array<std::string_view, 8> kLatinOptionLanguages = {
    "ENG", "DEU", "SWE", "ITA", "FRA", "POR", "CZE", ""};

int NationalOption(unsigned c11_c14) {
  // C12 C13 C14 are bits 1..3 of the nibble; the option reads them C12 first.
  return static_cast<int>(((c11_c14 >> 1) & 1) << 2 | ((c11_c14 >> 2) & 1) << 1 | ((c11_c14 >> 3) & 1));
}

}  // namespace

std::string_view LatinOptionLanguage(int national_option) {
  return kLatinOptionLanguages[static_cast<std::size_t>(national_option & 7)];
}

StreamDecoder::StreamDecoder() : m_acquisition(std::make_unique<teletext::Acquisition>()) {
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
  // page to follow, a batch holds payloads of one time only (those of one
  // PES packet), so that every header in it gets its time.
  std::size_t batched = 0;
  std::int64_t batch_time = 0;
  const auto flush = [&] {
    if (batched == 0) return;
    m_time = batch_time;
    m_acquisition->OnFilterData(m_batch.data(), static_cast<std::int32_t>(batched * host::kPayloadSize));
    batched = 0;
  };
  for (const host::TimedPayload& payload : payloads) {
    if (m_following && batched > 0 && payload.time_90k != batch_time) flush();
    if (batched == 0) batch_time = payload.time_90k;
    std::memcpy(m_batch.data() + batched * host::kPayloadSize, payload.bytes.data(), host::kPayloadSize);
    if (++batched == kBatch) flush();
  }
  flush();
}

void StreamDecoder::Finish() {
  // The recording's end ends the transmissions still open, as far as they came.
  m_latest_magazine = teletext::kMagazines;
  if (m_following) m_acquisition->EndOpenTransmissions();
}

std::string_view StreamDecoder::HeaderLanguage() const {
  if (m_headers == 0) return {};
  const auto most = std::max_element(m_national_options.begin(), m_national_options.end());
  return kLatinOptionLanguages[static_cast<std::size_t>(most - m_national_options.begin())];
}

void StreamDecoder::AssemblePacket(const teletext::DecoderState& state) {
  if (state.packet.kind == teletext::PacketKind::Row && state.current_packet_number == 0) OnHeader(state);
}

void StreamDecoder::OnHeader(const teletext::DecoderState& state) {
  const auto& nibbles = state.packet.headers[state.current_magazine].nibbles;
  ++m_headers;
  const int national_option = NationalOption(nibbles[kC11C14]);
  ++m_national_options[static_cast<std::size_t>(national_option)];
  const int magazine = state.current_magazine == 0 ? 8 : state.current_magazine;
  const int tens = nibbles[kTens];
  const int units = nibbles[kUnits];
  // Where the acquisition places the rows that follow, if anywhere.
  const int page = magazine * 100 + tens * 10 + units;
  const int slot = teletext::SubpageSlot(nibbles[kS1] + (nibbles[kS2C4] & 7) * 16);
  if (tens <= 9 && units <= 9 && page <= teletext::kLastStoredPage && slot < teletext::kSubpageSlots) {
    m_named_slots[SlotIndex(page, slot)] = true;
  }
  if (!m_following) return;
  const std::size_t index = state.current_magazine & 7;
  m_ended_by_latest = m_latest[index];
  m_latest_magazine = index;
  m_latest[index] = {m_time, national_option, (nibbles[kS4C5C6] & kC6Subtitle) != 0};
}

// Called by the acquisition, its lock held: nothing here may call it back.
void StreamDecoder::TransmissionEnded(int page, int slot,
                                      std::span<const std::uint8_t, 25 * teletext::kRowSize> rows,
                                      std::span<const std::uint8_t, teletext::kEnhancementSlotSize> triplets) {
  if (!m_following || page < teletext::kFirstPage || page > teletext::kLastStoredPage || slot != 0) return;
  const std::size_t magazine = static_cast<std::size_t>(page / 100) & 7;
  // A header ends its magazine's transmission (and every serial one) just
  // after it has been seen here.
  const HeaderInfo& header = magazine == m_latest_magazine ? m_ended_by_latest : m_latest[magazine];
  Followed& followed = m_followed[static_cast<std::size_t>(page)];
  if (!followed.wanted && !(m_subtitle_flagged && header.subtitle)) return;
  followed.wanted = true;
  followed.seen = true;
  Transmission transmission;
  transmission.page = page;
  transmission.time_90k = header.time_90k;
  transmission.national_option = header.national_option;
  teletext::ReverseBitsOfEachByte(rows.data() + kFirstSubtitleRow * teletext::kRowSize, transmission.rows.data(),
                                  transmission.rows.size());
  std::copy(triplets.begin(), triplets.end(), transmission.triplets.begin());
  m_on_transmission(transmission);
}

}  // namespace ttxdump
