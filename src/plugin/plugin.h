#pragma once
// The one object behind the DLL: it owns the acquisition side, the filter and
// the five windows, and answers the host's entry points. The exports in
// win32/exports.cpp only forward here; tests build their own Plugin on the
// headless backend.

#include <cstdint>
#include <string>

#include "plugin/filter.h"
#include "render/page_renderer.h"
#include "subtitles/about_form.h"
#include "subtitles/settings_form.h"
#include "subtitles/subtitle_form.h"
#include "teletext/acquisition.h"
#include "ui/backend.h"
#include "ui/platform.h"
#include "viewer/mouse_control_form.h"
#include "viewer/viewer_form.h"

namespace plugin {

inline constexpr char kPluginName[] = "Orvane-TTX";

// Command numbers of the EXTERN menu.
inline constexpr uint16_t kCommandShowTeletext = 40500;
inline constexpr uint16_t kCommandSelectFont = 40501;
inline constexpr uint16_t kCommandAbout = 40502;
inline constexpr uint16_t kCommandFirstLanguage = 40503;
inline constexpr uint16_t kCommandLastLanguage = 40521;

inline constexpr wchar_t kFilterClosedCaption[] = L"Done please (click remove dublicated)";

struct PluginConfig {
  ui::Backend& backend;
  HostLink& host;
  FilterRequest& request;
  uint32_t callback_address;
  ui::Platform& platform;
};

class Plugin final {
 public:
  // Creates the five windows, hidden, in their fixed order, each given the
  // others it reaches. A window that fails to be created throws; the ones
  // before it are destroyed again.
  explicit Plugin(const PluginConfig& config);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  void OnSendDllIdName(char* buffer) const;
  void OnStart(uintptr_t host_window, uint32_t plugin_id, int32_t* result);
  void OnMenuSelect(uint32_t command);
  void OnChannelChange(const uint8_t* record, const uint8_t* extra);
  void OnFilterClose();
  void OnExit();
  // TeletextFilterCallback, on whatever thread the host calls it: timed by
  // the acquisition's clock, the steady clock.
  void OnFilterData(const uint8_t* data, int32_t byte_count) {
    m_acquisition.OnFilterData(data, byte_count);
  }

  const std::string& LanguageCode() const { return m_language_code; }

  teletext::Acquisition& Acquisition() { return m_acquisition; }
  TeletextFilter& Filter() { return m_filter; }
  render::CharTables& CharTables() { return m_char_tables; }
  // Held by the settings window (the font of its Label6).
  const ui::Font& TeletextFont() const { return m_form1.TeletextFont(); }
  subtitles::TForm1& Form1() { return m_form1; }
  subtitles::TForm01& Form01() { return m_form01; }
  viewer::TOrvaneTeletext& OrvaneTeletext() { return m_viewer; }
  subtitles::TForm5& Form5() { return m_form5; }
  viewer::TForm6& Form6() { return m_form6; }

 private:
  ui::Platform& m_platform;
  teletext::SteadyReceptionClock m_clock;  // times deliveries and reads (transmission time-outs)
  teletext::Acquisition m_acquisition;
  TeletextFilter m_filter;
  std::string m_language_code;
  // Read by the viewer and the subtitles at every redraw.
  render::CharTables m_char_tables;
  // The windows, in the order they are created; each reaches those created
  // after it only from events.
  subtitles::TForm1 m_form1;
  subtitles::TForm01 m_form01;
  viewer::TOrvaneTeletext m_viewer;
  subtitles::TForm5 m_form5;
  viewer::TForm6 m_form6;
};

}  // namespace plugin
