#pragma once
// Runs a PID's payloads through the plug-in's own acquisition, timed by the
// stream (a call per payload time, so that a file gives the same pages
// however it is read), and watches the headers on the way: which national
// option they name, and each transmission of the pages whose subtitles are
// wanted, as the store holds it when the acquisition ends it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "stream/ts_reader.h"
#include "teletext/acquisition.h"

namespace ttxdump {

inline constexpr std::size_t kSubtitleRows = 4;  // page rows 20..23, where most subtitles are
inline constexpr int kFirstSubtitleRow = 20;
// A transmission carries rows 1..23: subtitles move up over text at the
// bottom of the picture.
inline constexpr int kFirstCueRow = 1;
inline constexpr std::size_t kCueRows = 23;
inline constexpr int kNoNationalOption = 7;

// One transmission of a followed page, from its header to the header that
// ends it, as the store holds the page then: the acquisition has applied the
// erase flag, so the rows are what the broadcaster last sent.
struct Transmission {
  int page = 0;
  std::int64_t time_90k = 0;  // of the header
  int national_option = kNoNationalOption;  // C12..C14 of the header
  // Rows 1..23, 40 bytes each, ETS bit order with the parity bit; zeros
  // where the page has nothing, a space where a character failed its parity
  // check.
  std::array<std::uint8_t, kCueRows * 40> rows{};
  // The slot's X/26 triplets, as the store holds them.
  std::array<std::uint8_t, teletext::kEnhancementSlotSize> triplets{};
};

using TransmissionFunction = std::function<void(const Transmission&)>;

class StreamDecoder final : private teletext::PacketObserver {
 public:
  StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Follows the transmissions of pages (100..899) and, with subtitle_flagged,
  // of every page whose header carries C6; each is handed to on_transmission
  // when it ends.
  void Follow(std::span<const int> pages, bool subtitle_flagged, TransmissionFunction on_transmission);

  void Feed(std::span<const stream::TimedPayload> payloads);
  // The end of the stream: ends the transmissions still open, as a
  // receiver's would end once the stream fell silent.
  void Finish();

  const teletext::Acquisition& acquisition() const { return *m_acquisition; }
  bool seen(int page) const;  // a followed page had a header
  std::int64_t first_time_90k() const { return m_first_time; }
  std::int64_t last_time_90k() const { return m_last_time; }
  std::size_t headers() const { return m_headers; }
  std::uint64_t payloads() const { return m_payloads; }
  // The page store's slots that headers named, by SlotIndex: the acquisition
  // places rows only there.
  const std::vector<bool>& named_slots() const { return m_named_slots; }
  static std::size_t SlotIndex(int page, int slot) {
    return static_cast<std::size_t>(page - teletext::kFirstPage) * teletext::kSubpageSlots +
           static_cast<std::size_t>(slot);
  }

 private:
  struct Followed {
    bool wanted = false;
    bool seen = false;
  };

  void AssemblePacket(const teletext::DecoderState&) override {}
  bool WantsPackets() const override { return false; }
  void HeaderDecoded(const teletext::PageHeader& header) override;
  void TransmissionEnded(const teletext::EndedTransmission& ended) override;
  void Flush();

  std::unique_ptr<teletext::Acquisition> m_acquisition;
  std::size_t m_headers = 0;
  std::uint64_t m_payloads = 0;
  std::int64_t m_first_time = 0;
  std::int64_t m_last_time = 0;

  std::vector<bool> m_named_slots =
      std::vector<bool>(static_cast<std::size_t>(teletext::kPageCount) * teletext::kSubpageSlots);
  bool m_following = false;
  bool m_subtitle_flagged = false;
  TransmissionFunction m_on_transmission;
  std::array<Followed, teletext::kLastStoredPage + 1> m_followed{};
  // Payloads of one time, handed over together: a PES packet's may come in
  // two reads.
  static constexpr std::size_t kBatch = 16;
  std::array<std::uint8_t, kBatch * stream::kPayloadSize> m_batch{};
  std::size_t m_batched = 0;
  std::int64_t m_batch_time = 0;
};

}  // namespace ttxdump
