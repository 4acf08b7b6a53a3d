#pragma once
// The host side of acquisition: the channel record the host hands us, the
// filter request we hand back, the two WM_USER messages, and starting,
// restarting and stopping the teletext filter. All of it runs on the host's
// user-interface thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/filter_control.h"

namespace teletext {
class Acquisition;
}

namespace plugin {

inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kFilterStartWParam = 0x01020020;
inline constexpr uint32_t kFilterStopWParam = 0x01020021;

inline constexpr size_t kChannelRecordSize = 1128;
inline constexpr size_t kChannelExtraSize = 39;
using shared::kChannelNameSize;
inline constexpr size_t kTeletextPidOffset = 114;

// The host's channel record; only the name and the teletext PID are read.
struct ChannelRecord {
  std::array<uint8_t, kChannelRecordSize> bytes{};

  uint16_t TeletextPid() const {
    return static_cast<uint16_t>(bytes[kTeletextPidOffset] | bytes[kTeletextPidOffset + 1] << 8);
  }
  // 8-bit characters up to the first zero, at most 30.
  std::string ChannelName() const;
};

// Laid out byte for byte as the host reads it (little-endian, 48 bytes).
struct FilterRequest {
  uint16_t plugin_id;
  uint16_t filter_number;
  uint16_t pid;
  char name[32];
  uint16_t gap;
  uint32_t callback;
  uint32_t running_filter_id;  // written by the host
};
static_assert(sizeof(FilterRequest) == 48);
static_assert(offsetof(FilterRequest, name) == 6 && offsetof(FilterRequest, gap) == 38 &&
              offsetof(FilterRequest, callback) == 40 &&
              offsetof(FilterRequest, running_filter_id) == 44);

// Sends a message to the host's main window: SendMessageA in the DLL, a
// recorder in tests. The result is ignored.
class HostLink {
 public:
  virtual void SendHostMessage(uintptr_t host_window, uint32_t message, uint32_t wparam,
                               uintptr_t lparam) = 0;

 protected:
  ~HostLink() = default;
};

class TeletextFilter final : public shared::FilterControl {
 public:
  // callback_address is what goes into the request's Callback field: the
  // address of TeletextFilterCallback in the DLL.
  TeletextFilter(HostLink& host, FilterRequest& request, teletext::Acquisition& acquisition,
                 uint32_t callback_address);

  void SetSubtitlePageSettings(shared::SubtitlePageSettings* settings) { m_settings = settings; }

  // On_Start.
  void SetHost(uintptr_t host_window, uint32_t plugin_id);
  uintptr_t HostWindow() const override { return m_host_window; }
  uint32_t PluginId() const { return m_plugin_id; }

  // On_Channel_Change step 1; the caller decides about the restart. The
  // extra bytes after the record carry nothing the filter reads.
  void SetChannel(const ChannelRecord& record, const std::array<uint8_t, kChannelExtraSize>& extra);
  const ChannelRecord& Channel() const { return m_channel; }

  void StartTeletextFilter() override;
  void RestartTeletextFilter();
  void StopTeletextFilter() override;

  bool FilterActive() const override { return m_filter_active; }
  void ClearFilterActive() override { m_filter_active = false; }
  uint16_t ChannelTeletextPid() const override { return m_channel.TeletextPid(); }
  std::span<const uint8_t, kChannelNameSize> ChannelNameBytes() const override {
    return std::span(m_channel.bytes).first<kChannelNameSize>();
  }

 private:
  void FillRequest(uint16_t filter_number);
  void ResetSubtitlePageList();

  HostLink& m_host;
  FilterRequest& m_request;
  teletext::Acquisition& m_acquisition;
  uint32_t m_callback_address;
  shared::SubtitlePageSettings* m_settings = nullptr;
  uintptr_t m_host_window = 0;
  uint32_t m_plugin_id = 0;
  ChannelRecord m_channel;
  bool m_filter_active = false;
};

}  // namespace plugin
