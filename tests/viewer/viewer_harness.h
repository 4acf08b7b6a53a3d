#pragma once
// A viewer window on the headless backend with everything it reaches: the
// filter and its host, the stores, the tables, a recording settings window
// and the mouse control window.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/languages.h"
#include "shared/page_history.h"
#include "plugin/filter.h"
#include "teletext/acquisition.h"
#include "ui/headless/headless_backend.h"
#include "ui/headless/headless_platform.h"
#include "shared/window_links.h"
#include "viewer/mouse_control_form.h"
#include "viewer/viewer_form.h"

namespace viewer::testing {

class RecordingHost final : public plugin::HostLink {
 public:
  void SendHostMessage(uintptr_t, uint32_t, uint32_t wparam, uintptr_t) override { sent.push_back(wparam); }
  std::vector<uint32_t> sent;  // the wParams, in order
};

// The settings window as the viewer reaches it, and the system.
class RecordingServices final : public shared::SettingsLink {
 public:
  shared::PageHistory& RecentPages() override { return history; }
  void SelectLanguage(int entry) override { languages.push_back(entry); }
  void SelectAutomaticLanguage() override { languages.push_back(shared::kAutomaticLanguageEntry); }
  void ChooseTeletextFontOffTop() override { ++font_dialogs; }
  void RefreshSubtitles() override { ++subtitle_ticks; }

  shared::PageHistory history;
  ui::headless::HeadlessPlatform platform;
  std::vector<int> languages;
  int font_dialogs = 0;
  int subtitle_ticks = 0;
};

struct ViewerHarness {
  explicit ViewerHarness(ui::ScreenSize screen) : backend(screen) {}

  int Page() const { return viewer.State().current_page; }

  ui::headless::HeadlessBackend backend;
  RecordingHost host;
  plugin::FilterRequest request{};
  teletext::Acquisition acquisition;
  plugin::TeletextFilter filter{host, request, acquisition, 0x1000};
  render::CharTables tables;
  ui::Font font = render::DefaultTeletextFont();
  std::string language_code = "ENG";
  RecordingServices services;
  TOrvaneTeletext viewer{{backend, services.platform, acquisition, filter, tables, font, language_code, services, mouse}};
  TForm6 mouse{backend, services.platform, viewer};
};

}  // namespace viewer::testing
