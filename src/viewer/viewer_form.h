#pragma once
// TOrvaneTeletext, the teletext viewer window. Showing it starts acquisition;
// its image shows the page that RenderPage drew.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "render/page_renderer.h"
#include "ui/backend.h"
#include "ui/menu.h"
#include "ui/platform.h"
#include "viewer/navigation.h"

namespace shared {
class FilterControl;
class SettingsLink;
}  // namespace shared
namespace teletext {
class Acquisition;
}

namespace viewer {

class TForm6;

// What the viewer is given at creation. The tables, the font and the
// language code belong to the plug-in and are read at every redraw. The
// mouse control window is created after the viewer: it is reached only from
// events, which start after the load.
struct ViewerContext {
  ui::Backend& backend;
  ui::Platform& platform;
  teletext::Acquisition& acquisition;
  shared::FilterControl& filter;
  render::CharTables& char_tables;
  const ui::Font& teletext_font;
  const std::string& language_code;
  shared::SettingsLink& settings;
  TForm6& mouse_control;
};

inline constexpr uint32_t kTimer1 = 1;  // periodic redraw
inline constexpr uint32_t kTimer3 = 3;  // subtitle refresh
inline constexpr uint32_t kFlashTimer = 4;  // the blink, while the page has flashing cells
inline constexpr uint32_t kTimer1Interval = 2000;
inline constexpr uint32_t kTimer3Interval = 500;
// Each phase of the blink: shown, then hidden, about once a second.
inline constexpr uint32_t kFlashPhaseInterval = 500;

// The key that reveals concealed text and hides it again, as on a TV's
// remote control: a character, so that every keyboard layout has it.
inline constexpr char16_t kRevealKey = u'?';
inline constexpr size_t kReveal1Index = 7;  // in PopupMenu1, before "Show mouse control"
inline constexpr size_t kPageIndex1Index = 8;  // the TOP page index, before "Show mouse control"

class TOrvaneTeletext final : public ui::FormEvents, public ui::ImageEvents {
 public:
  // The tables, the font and the language code belong
  // to the plug-in and are read at every redraw.
  explicit TOrvaneTeletext(const ViewerContext& context);
  ~TOrvaneTeletext();

  ui::Form& Window() { return *m_form; }
  ui::Image& TeletextImage() { return *m_image; }
  render::PageRenderer& Renderer() { return m_renderer; }

  // Draws the current page into TeletextImage.
  void RenderPage();

  ui::PopupMenu& PopupMenu1() { return *m_popup_menu; }

  void FormShow() override;
  void FormClose() override;
  void FormHide() override;
  void FormResize() override;
  void FormMove() override;
  void FormPaint() override;
  void FormKeyDown(int virtual_key) override;
  void FormKeyPress(char16_t character) override;
  void FormTimer(uint32_t timer_id) override;

  void ImageClick(int x, int y) override;
  void ImageDblClick(int x, int y) override;
  void ImageMouseMove(int x, int y) override;

  // "Show Teletext" from the host's menu and the tray menu: shows the
  // window, or brings it back restored and in front when it is minimised.
  void ShowTeletext();

  // The mouse control's page box: the page chosen, subpage 0, drawn; no
  // recent-pages entry.
  void ShowPage(int page);
  // The command interpreter behind the keys, with its redraw.
  void RunViewerCommand(std::string_view name);
  // Double click and F: full screen, or back to the window.
  void TeletextImageDblClick();
  void LeaveFullScreen();
  bool FullScreen() const;
  // Sizeable border, neither minimised nor maximised: WindowedBounds follows.
  bool Windowed() const;

  // The context menu's handlers.
  void Close1Click();
  void Refreshteletext1Click();
  void Mousecontrol1Click();
  void Selectfont1Click();
  void SavecurentpageasBMP1Click();
  void Savecurrentpageasunicodetext1Click();
  void Setcurrenttime1Click();
  // "Reveal": concealed text shown, or hidden again; off at a page change.
  void Reveal1Click() { SetReveal(!m_reveal); }
  void SetReveal(bool on);
  bool Revealed() const { return m_reveal; }
  ui::MenuItem& Reveal1();
  ui::MenuItem& LanguageMenu();
  // The TOP blocks and groups with their titles; disabled without TOP.
  ui::MenuItem& PageIndex1();

  // The blink: each tick shows or hides the flashing cells, drawing their rows only.
  void FlashTimer();

  void Timer1Timer();
  void Timer3Timer();
  void SetTimer3Enabled(bool enabled);

  // CurrentPage, CurrentSubpage, PageEntryDigits; tests set it directly.
  ViewerState& State() { return m_state; }
  const ViewerState& State() const { return m_state; }
  int HoveredPage() const { return m_hovered_page; }
  const ui::Bounds& WindowedBounds() const { return m_windowed_bounds; }

 private:
  void FormCreate();
  void BuildPopupMenu1();
  void AppendHistory();
  void UpdatePageIndex();
  void GoToPage(const teletext::PageLink& link);
  // The blink runs while the window shows a page with flashing cells.
  void UpdateFlashTimer();
  void StopFlashTimer();

  ui::Backend& m_backend;
  ui::Platform& m_platform;
  teletext::Acquisition& m_acquisition;
  shared::FilterControl& m_filter;
  render::CharTables& m_char_tables;
  const std::string& m_language_code;
  shared::SettingsLink& m_settings;
  TForm6& m_mouse_control;  // closes with the viewer
  ViewerState m_state;
  int m_hovered_page = 0;
  teletext::PageLink m_hovered_link;  // m_hovered_page, with the subpage a row 24 label names
  ui::Bounds m_windowed_bounds;
  render::PageRenderer m_renderer;
  std::unique_ptr<ui::Form> m_form;
  std::unique_ptr<ui::Image> m_image;  // after the form: it goes first
  std::unique_ptr<ui::PopupMenu> m_popup_menu;
  bool m_maximized_before_full_screen = false;
  bool m_reveal = false;
  int m_revealed_page = 0;  // the page the reveal was for
  bool m_flash_running = false;
  std::optional<uint32_t> m_index_generation;  // of the tables PageIndex1 shows
  bool m_in_index_click = false;               // its items must outlive their own click
  render::ShowState m_show;
};

}  // namespace viewer
