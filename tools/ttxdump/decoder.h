#pragma once
// Runs a PID's payloads through the plug-in's own acquisition, and watches
// the packets on the way: which national option the page headers name, and
// every transmission of the page whose subtitles are wanted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/ts_reader.h"
#include "teletext/acquisition.h"

namespace ttxdump {

inline constexpr std::size_t kSubtitleRows = 4;  // page rows 20..23
inline constexpr int kFirstSubtitleRow = 20;

// One transmission of the subtitle page, from its header to the header that
// ends it, as the page store holds it at its end.
struct Transmission {
  std::int64_t time_90k = 0;  // of the header
  // Rows 20..23, 40 bytes each, ETS bit order with the parity bit; zeros
  // where nothing was received since the last erase.
  std::array<std::uint8_t, kSubtitleRows * 40> rows{};
  // The slot's X/26 triplets, as received.
  std::array<std::uint8_t, teletext::kEnhancementSlotSize> triplets{};
};

// Called now and then with the payloads done and the total.
using ProgressFunction = std::function<void(std::size_t done, std::size_t total)>;

class StreamDecoder final : private teletext::PacketObserver {
 public:
  // subtitle_page: the page (100..899) whose transmissions are kept, if any.
  explicit StreamDecoder(std::optional<int> subtitle_page = std::nullopt);
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  void Feed(std::span<const host::TimedPayload> payloads, const ProgressFunction& progress = {});

  const teletext::Acquisition& acquisition() const { return *m_acquisition; }
  // The transmissions of the subtitle page that changed it, in order.
  const std::vector<Transmission>& transmissions() const { return m_transmissions; }
  bool subtitle_page_seen() const { return m_subtitle_page_seen; }
  std::int64_t first_time_90k() const { return m_first_time; }
  std::int64_t last_time_90k() const { return m_last_time; }
  std::size_t headers() const { return m_headers; }

  // The language code of the Latin national option most headers name
  // (C12..C14), or empty without headers.
  std::string_view HeaderLanguage() const;

 private:
  void AssemblePacket(const teletext::DecoderState& state) override;
  void TransmissionEnded(int page, int slot, std::span<const std::uint8_t, 25 * 40> rows,
                         std::span<const std::uint8_t, teletext::kEnhancementSlotSize> triplets) override;
  void OnHeader(const teletext::DecoderState& state);

  std::unique_ptr<teletext::Acquisition> m_acquisition;
  std::optional<int> m_subtitle_page;
  std::array<std::size_t, 8> m_national_options{};
  std::size_t m_headers = 0;
  std::int64_t m_time = 0;
  std::int64_t m_first_time = 0;
  std::int64_t m_last_time = 0;

  // The latest header of each magazine, and the one before it of the
  // magazine whose header came last.
  std::array<std::int64_t, 8> m_header_times{};
  std::size_t m_ending_header_magazine = 0;
  std::int64_t m_earlier_header_time = 0;
  bool m_subtitle_page_seen = false;
  std::vector<Transmission> m_transmissions;
};

}  // namespace ttxdump
