#include "plugin/filter.h"

#include <cstring>

#include "teletext/acquisition.h"

namespace plugin {
namespace {

constexpr char kFilterName[] = "Teletext filter";
constexpr uint16_t kStartFilterNumber = 1;
constexpr uint16_t kRestartFilterNumber = 2;

}  // namespace

std::string ChannelRecord::ChannelName() const {
  size_t length = 0;
  while (length < kChannelNameSize && bytes[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

TeletextFilter::TeletextFilter(HostLink& host, FilterRequest& request,
                               teletext::Acquisition& acquisition, uint32_t callback_address)
    : m_host(host), m_request(request), m_acquisition(acquisition),
      m_callback_address(callback_address) {}

void TeletextFilter::SetHost(uintptr_t host_window, uint32_t plugin_id) {
  m_host_window = host_window;
  m_plugin_id = plugin_id;
}

void TeletextFilter::SetChannel(const ChannelRecord& record,
                                const std::array<uint8_t, kChannelExtraSize>& /*extra*/) {
  m_channel = record;
}

void TeletextFilter::FillRequest(uint16_t filter_number) {
  // RunningFilterId and the gap belong to the host and are left alone.
  m_request.plugin_id = static_cast<uint16_t>(m_plugin_id & 0xFFFF);
  m_request.filter_number = filter_number;
  m_request.pid = m_channel.TeletextPid();
  std::memset(m_request.name, 0, sizeof(m_request.name));
  std::memcpy(m_request.name, kFilterName, sizeof(kFilterName) - 1);
  m_request.callback = m_callback_address;
}

void TeletextFilter::ResetSubtitlePageList() {
  m_acquisition.ClearListedSubtitlePages();
  if (m_settings != nullptr) m_settings->ClearSubtitlePageMenu();
}

void TeletextFilter::StartTeletextFilter() {
  ResetSubtitlePageList();
  FillRequest(kStartFilterNumber);
  m_host.SendHostMessage(m_host_window, kWmUser, kFilterStartWParam,
                         reinterpret_cast<uintptr_t>(&m_request));
  m_filter_active = true;
}

void TeletextFilter::RestartTeletextFilter() {
  m_host.SendHostMessage(m_host_window, kWmUser, kFilterStopWParam, m_request.running_filter_id);
  if (m_settings != nullptr) m_settings->SetSubtitlePage(0);
  ResetSubtitlePageList();
  FillRequest(kRestartFilterNumber);
  m_host.SendHostMessage(m_host_window, kWmUser, kFilterStartWParam,
                         reinterpret_cast<uintptr_t>(&m_request));
  m_filter_active = true;
}

void TeletextFilter::StopTeletextFilter() {
  m_host.SendHostMessage(m_host_window, kWmUser, kFilterStopWParam, m_request.running_filter_id);
  m_acquisition.ZeroStores();
  m_filter_active = false;
}

}  // namespace plugin
