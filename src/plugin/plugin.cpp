#include "plugin/plugin.h"

#include <array>
#include <cstring>

namespace plugin {

namespace {

// The acquisition is timed by the plug-in's clock from the start.
teletext::Acquisition& ClockedBy(teletext::Acquisition& acquisition, const teletext::ReceptionClock& clock) {
  acquisition.SetClock(&clock);
  return acquisition;
}

}  // namespace

Plugin::Plugin(const PluginConfig& config)
    : m_platform(config.platform),
      m_filter(config.host, config.request, ClockedBy(m_acquisition, m_clock), config.callback_address),
      m_form1({config.backend, m_acquisition, m_filter, m_char_tables, m_language_code, m_viewer, m_form5}),
      m_form01(config.backend, m_platform),
      m_viewer({config.backend, m_platform, m_acquisition, m_filter, m_char_tables, m_form1.TeletextFont(),
                m_language_code, m_form1, m_form6}),
      m_form5(config.backend, m_acquisition, m_filter, m_char_tables, m_form1.SubtitleFont()),
      m_form6(config.backend, m_platform, m_viewer) {
  m_filter.SetSubtitlePageSettings(&m_form1);
  m_acquisition.SetDiscoveryListener(&m_form1);
}

Plugin::~Plugin() {
  // The filter thread may still call in while the windows go.
  m_acquisition.SetDiscoveryListener(nullptr);
}

void Plugin::OnSendDllIdName(char* buffer) const {
  std::memcpy(buffer, kPluginName, sizeof(kPluginName));  // the name and its zero: 11 bytes
}

void Plugin::OnStart(uintptr_t host_window, uint32_t plugin_id, int32_t* result) {
  m_filter.SetHost(host_window, plugin_id);
  if (result != nullptr) *result = 0;
}

void Plugin::OnMenuSelect(uint32_t command) {
  const auto number = static_cast<uint16_t>(command & 0xFFFF);
  if (number == kCommandShowTeletext) {
    m_viewer.ShowTeletext();
  } else if (number == kCommandSelectFont) {
    m_form1.ChooseTeletextFont();  // the viewer's stacking stays as it is
  } else if (number == kCommandAbout) {
    m_form01.Window().Show();
  } else if (number >= kCommandFirstLanguage && number <= kCommandLastLanguage) {
    m_form1.SelectLanguage(number - kCommandFirstLanguage);
  }
}

void Plugin::OnChannelChange(const uint8_t* record, const uint8_t* extra) {
  ChannelRecord channel;
  std::memcpy(channel.bytes.data(), record, kChannelRecordSize);
  std::array<uint8_t, kChannelExtraSize> extra_copy{};
  std::memcpy(extra_copy.data(), extra, kChannelExtraSize);
  m_filter.SetChannel(channel, extra_copy);
  if (m_viewer.Window().Showing() || m_filter.FilterActive()) m_filter.RestartTeletextFilter();
}

void Plugin::OnFilterClose() { m_form1.FilterClosed(kFilterClosedCaption); }

void Plugin::OnExit() { m_form1.Window().Close(); }

}  // namespace plugin
