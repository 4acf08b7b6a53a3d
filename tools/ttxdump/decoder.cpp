#include "ttxdump/decoder.h"

#include <algorithm>
#include <cstring>

#include "teletext/hamming.h"
#include "teletext/page_store.h"

namespace ttxdump {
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

void StreamDecoder::Flush() {
  if (m_batched == 0) return;
  m_acquisition->OnFilterData(m_batch.data(), static_cast<std::int32_t>(m_batched * stream::kPayloadSize),
                              m_batch_time);
  m_batched = 0;
}

void StreamDecoder::Feed(std::span<const stream::TimedPayload> payloads) {
  if (payloads.empty()) return;
  if (m_payloads == 0) m_first_time = payloads.front().time_90k;
  m_last_time = payloads.back().time_90k;
  m_payloads += payloads.size();
  // Payloads go to the core in batches, as a host hands them over, each of
  // one time only (those of one PES packet): the time-outs and the times of
  // the headers are then the stream's, whatever the reads.
  for (const stream::TimedPayload& payload : payloads) {
    if (m_batched > 0 && payload.time_90k != m_batch_time) Flush();
    if (m_batched == 0) m_batch_time = payload.time_90k;
    std::memcpy(m_batch.data() + m_batched * stream::kPayloadSize, payload.bytes.data(), stream::kPayloadSize);
    if (++m_batched == kBatch) Flush();
  }
}

void StreamDecoder::Finish() {
  Flush();
  // The recording's end ends the transmissions still open, as far as they came.
  m_acquisition->EndOpenTransmissions();
}

void StreamDecoder::HeaderDecoded(const teletext::PageHeader& header) {
  ++m_headers;
  if (!header.intact) return;
  // Where the acquisition places the rows that follow, if anywhere.
  const int page = header.Page();
  const int slot = teletext::SubpageSlot(header.subcode & 0x7F);
  if (header.ForDisplay() && page <= teletext::kLastStoredPage && slot < teletext::kSubpageSlots) {
    m_named_slots[SlotIndex(page, slot)] = true;
  }
}

// Called by the acquisition, its lock held: nothing here may call it back.
void StreamDecoder::TransmissionEnded(const teletext::EndedTransmission& ended) {
  const int page = ended.page;
  if (!m_following || page < teletext::kFirstPage || page > teletext::kLastStoredPage || ended.slot != 0) return;
  Followed& followed = m_followed[static_cast<std::size_t>(page)];
  if (!followed.wanted && !(m_subtitle_flagged && ended.header.subtitle)) return;
  followed.wanted = true;
  followed.seen = true;
  Transmission transmission;
  transmission.page = page;
  transmission.time_90k = ended.started;
  transmission.national_option = ended.header.national_option;
  teletext::ReverseBitsOfEachByte(ended.rows.data() + kFirstCueRow * teletext::kRowSize,
                                  transmission.rows.data(), transmission.rows.size());
  teletext::SpaceForParityErrors(transmission.rows.data(), transmission.rows.size());
  std::copy(ended.triplets.begin(), ended.triplets.end(), transmission.triplets.begin());
  m_on_transmission(transmission);
}

}  // namespace ttxdump
