#include "ttxdump/decoder.h"

#include <algorithm>
#include <cstring>

#include "teletext/hamming.h"

namespace ttxdump {
namespace {

constexpr std::size_t kC11C14 = 7;  // header nibble
constexpr std::size_t kProgressStep = 1024;

// Latin national options 0..7 of the headers' C12 C13 C14; 7 names none.
constexpr std::array<std::string_view, 8> kLatinOptionLanguages = {
    "ENG", "DEU", "SWE", "ITA", "FRA", "POR", "CZE", ""};

}  // namespace

StreamDecoder::StreamDecoder(std::optional<int> subtitle_page)
    : m_acquisition(std::make_unique<teletext::Acquisition>()), m_subtitle_page(subtitle_page) {
  // Any PID will do: the payloads handed over are the PID's already.
  m_acquisition->SetActiveTeletextPid(1);
  m_acquisition->EnableStoring();
  m_acquisition->SetPacketObserver(this);
}

void StreamDecoder::Feed(std::span<const host::TimedPayload> payloads,
                         const ProgressFunction& progress) {
  if (!payloads.empty()) {
    m_first_time = payloads.front().time_90k;
    m_last_time = payloads.back().time_90k;
  }
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    m_time = payloads[i].time_90k;
    m_acquisition->OnFilterData(payloads[i].bytes.data(),
                                static_cast<std::int32_t>(host::kPayloadSize));
    if (progress && i % kProgressStep == 0) progress(i, payloads.size());
  }
  // The recording's end ends the subtitle page's last transmission, as far as it came.
  if (m_subtitle_page) m_acquisition->EndOpenTransmissions();
  if (progress) progress(payloads.size(), payloads.size());
}

std::string_view StreamDecoder::HeaderLanguage() const {
  if (m_headers == 0) return {};
  const auto most = std::max_element(m_national_options.begin(), m_national_options.end());
  return kLatinOptionLanguages[static_cast<std::size_t>(most - m_national_options.begin())];
}

void StreamDecoder::AssemblePacket(const teletext::DecoderState& state) {
  if (state.packet.kind == teletext::PacketKind::Row && state.current_packet_number == 0) {
    OnHeader(state);
  }
}

void StreamDecoder::OnHeader(const teletext::DecoderState& state) {
  const auto& nibbles = state.packet.headers[state.current_magazine].nibbles;
  ++m_headers;
  const unsigned c11_c14 = nibbles[kC11C14];
  // C12 C13 C14 are bits 1..3 of the nibble; the option reads them C12 first.
  ++m_national_options[((c11_c14 >> 1) & 1) << 2 | ((c11_c14 >> 2) & 1) << 1 | ((c11_c14 >> 3) & 1)];
  // Seen before the acquisition: this header may end the transmission that
  // the magazine's previous header started.
  m_ending_header_magazine = state.current_magazine;
  m_earlier_header_time = m_header_times[state.current_magazine];
  m_header_times[state.current_magazine] = m_time;
}

// The acquisition has ended a transmission and applied its erase flag: the
// slot holds what the broadcaster last sent, as the plug-in shows it.
void StreamDecoder::TransmissionEnded(int page, int slot, std::span<const std::uint8_t, 25 * 40> rows,
                                      std::span<const std::uint8_t, teletext::kEnhancementSlotSize> triplets) {
  if (!m_subtitle_page || page != *m_subtitle_page || slot != 0) return;
  m_subtitle_page_seen = true;
  Transmission current;
  const std::size_t magazine = static_cast<std::size_t>(page / 100) & 7;
  current.time_90k =
      magazine == m_ending_header_magazine ? m_earlier_header_time : m_header_times[magazine];
  teletext::ReverseBitsOfEachByte(rows.data() + kFirstSubtitleRow * 40, current.rows.data(),
                                  current.rows.size());
  std::copy(triplets.begin(), triplets.end(), current.triplets.begin());
  if (!m_transmissions.empty()) {
    const Transmission& last = m_transmissions.back();
    if (last.rows == current.rows && last.triplets == current.triplets) return;  // a repeat
  }
  m_transmissions.push_back(current);
}

}  // namespace ttxdump
