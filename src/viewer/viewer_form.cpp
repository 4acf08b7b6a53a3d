#include "viewer/viewer_form.h"

#include "shared/filter_control.h"
#include "shared/languages.h"
#include "shared/page_history.h"
#include "shared/window_links.h"
#include "teletext/acquisition.h"
#include "viewer/clock_setting.h"
#include "viewer/mouse_control_form.h"
#include "viewer/page_export.h"

namespace viewer {

TOrvaneTeletext::TOrvaneTeletext(const ViewerContext& context)
    : m_backend(context.backend),
      m_platform(context.platform),
      m_acquisition(context.acquisition),
      m_filter(context.filter),
      m_char_tables(context.char_tables),
      m_language_code(context.language_code),
      m_settings(context.settings),
      m_mouse_control(context.mouse_control),
      m_renderer(context.acquisition, context.char_tables, context.teletext_font) {
  ui::FormOptions options;
  options.class_name = L"TOrvaneTeletext";
  options.caption = L"Orvane-Teletext";
  options.client_width = 325;
  options.client_height = 390;
  options.min_width = 220;
  options.min_height = 220;
  options.placement = ui::Placement::kScreenCenter;
  options.border = ui::BorderStyle::kSizeable;
  options.stay_on_top = true;
  options.color = {0, 0, 0};
  m_form = m_backend.CreateForm(options, *this);
  m_image = m_form->CreateImage(*this);
  BuildPopupMenu1();
  m_form->SetTimer(kTimer1, kTimer1Interval);
  FormCreate();
}

// A constructor that throws runs no destructor: the form is there.
TOrvaneTeletext::~TOrvaneTeletext() {
  m_form->KillTimer(kTimer1);
  if (m_flash_running) m_form->KillTimer(kFlashTimer);
  m_form->SetPopupMenu(nullptr);
  m_popup_menu.reset();
}

void TOrvaneTeletext::BuildPopupMenu1() {
  m_popup_menu = m_backend.CreatePopupMenu(*m_form);
  ui::MenuItem& items = m_popup_menu->Items();
  shared::BuildLanguageMenu(items.Add(L"Select language", L"File1", nullptr), m_settings);
  using Handler = void (TOrvaneTeletext::*)();
  struct Entry {
    const wchar_t* caption;
    const wchar_t* name;
    Handler handler;
  };
  constexpr Entry kEntries[] = {
      {L"Select font", L"Selectfont1", &TOrvaneTeletext::Selectfont1Click},
      {L"Save current page as BMP", L"SavecurentpageasBMP1", &TOrvaneTeletext::SavecurentpageasBMP1Click},
      {L"Close", L"Close1", &TOrvaneTeletext::Close1Click},
      {L"Refresh teletext", L"Refreshteletext1", &TOrvaneTeletext::Refreshteletext1Click},
      {L"Set current time", L"Setcurrenttime1", &TOrvaneTeletext::Setcurrenttime1Click},
      {L"Save current page as unicode text", L"Savecurrentpageasunicodetext1",
       &TOrvaneTeletext::Savecurrentpageasunicodetext1Click},
      {L"Reveal", L"Reveal1", &TOrvaneTeletext::Reveal1Click},
      {L"Page index", L"PageIndex1", nullptr},
      {L"Show mouse control", L"Mousecontrol1", &TOrvaneTeletext::Mousecontrol1Click},
  };
  for (const Entry& entry : kEntries) {
    if (entry.handler == nullptr) {
      items.Add(entry.caption, entry.name, nullptr).SetEnabled(false);  // a submenu, filled by UpdatePageIndex
      continue;
    }
    items.Add(entry.caption, entry.name, [this, handler = entry.handler](ui::MenuItem&) { (this->*handler)(); });
  }
  m_form->SetPopupMenu(m_popup_menu.get());
}

void TOrvaneTeletext::FormCreate() {
  m_state.current_page = 100;
  m_state.current_subpage = 0;
}

ui::MenuItem& TOrvaneTeletext::LanguageMenu() { return m_popup_menu->Items().Item(0); }

ui::MenuItem& TOrvaneTeletext::Reveal1() { return m_popup_menu->Items().Item(kReveal1Index); }

ui::MenuItem& TOrvaneTeletext::PageIndex1() { return m_popup_menu->Items().Item(kPageIndex1Index); }

// Built again when the TOP tables change; never from one of its own items'
// clicks, which would free the item being clicked.
void TOrvaneTeletext::UpdatePageIndex() {
  if (m_in_index_click || m_index_generation == m_renderer.TopGeneration()) return;
  m_index_generation = m_renderer.TopGeneration();
  ui::MenuItem& index = PageIndex1();
  index.Clear();
  const std::vector<teletext::TopIndexEntry> entries = m_renderer.Top().Index();
  for (const teletext::TopIndexEntry& entry : entries) {
    std::wstring caption = entry.type == teletext::TopPageType::kGroup ? L"    " : L"";
    caption += std::to_wstring(entry.page);
    if (!entry.title.empty()) caption += L"  " + std::wstring(entry.title.begin(), entry.title.end());
    const int page = entry.page;
    index.Add(caption, L"PageIndex" + std::to_wstring(page), [this, page](ui::MenuItem&) {
      m_in_index_click = true;
      GoToPage({page, teletext::kAnySubcode});
      m_in_index_click = false;
    });
  }
  index.SetEnabled(!entries.empty());
}

void TOrvaneTeletext::RenderPage() {
  // Events can arrive while the window is still being put together.
  if (!m_form || !m_image) return;
  // Another page hides its concealed text again.
  if (m_reveal && m_state.current_page != m_revealed_page) {
    m_reveal = false;
    Reveal1().SetChecked(false);
  }
  m_show.reveal = m_reveal;
  m_renderer.SetShowState(m_show);
  shared::CheckLanguageItems(LanguageMenu(), m_language_code);
  const ui::Bounds window = m_form->GetBounds();
  const ui::Bounds monitor = m_backend.MonitorOf(*m_form).area;
  m_renderer.RenderPage(*m_image, m_state.current_page, m_state.current_subpage, m_state.page_entry_digits,
                        {window.width, window.height, {monitor.width, monitor.height}});
  UpdateFlashTimer();
  UpdatePageIndex();
}

void TOrvaneTeletext::SetReveal(bool on) {
  m_reveal = on;
  m_revealed_page = m_state.current_page;
  Reveal1().SetChecked(on);
  m_show.reveal = on;
  m_renderer.SetShowState(m_show);
  // Only the rows with concealed cells change.
  m_renderer.Reshow(*m_image);
}

void TOrvaneTeletext::UpdateFlashTimer() {
  const bool flashes = m_form->Showing() && m_renderer.ShownPageFlashes();
  if (flashes && !m_flash_running) {
    m_form->SetTimer(kFlashTimer, kFlashPhaseInterval);
    m_flash_running = true;
  } else if (!flashes && m_flash_running) {
    StopFlashTimer();
  }
}

void TOrvaneTeletext::StopFlashTimer() {
  if (m_flash_running) m_form->KillTimer(kFlashTimer);
  m_flash_running = false;
  // The next page with flashing text starts in the shown phase.
  m_show.flash_off = false;
  m_renderer.SetShowState(m_show);
}

void TOrvaneTeletext::FlashTimer() {
  if (!m_form->Showing() || !m_renderer.ShownPageFlashes()) {
    StopFlashTimer();
    return;
  }
  m_show.flash_off = !m_show.flash_off;
  m_renderer.SetShowState(m_show);
  m_renderer.Reshow(*m_image);
}

void TOrvaneTeletext::FormShow() {
  // An empty folder beside the host, as users of the plug-in know it.
  const std::wstring folder = m_platform.ExecutableFolder() + L"\\Teletext";
  std::wstring reason;
  if (!m_platform.FolderExists(folder)) m_platform.CreateFolder(folder, reason);
  shared::StartAcquisition(m_acquisition, m_filter);
  shared::BuildLanguageTables(m_char_tables, m_language_code);
  m_state.current_page = 100;
  m_state.current_subpage = 0;
  RenderPage();
  m_windowed_bounds = m_form->GetBounds();
}

void TOrvaneTeletext::ShowTeletext() {
  if (!m_form->Showing()) m_form->Show();
  if (m_form->GetWindowState() == ui::WindowState::kMinimized) {
    m_form->SetWindowState(ui::WindowState::kNormal);
  }
  m_form->BringToFront();
}

void TOrvaneTeletext::FormClose() {
  // With no filter requested nothing refills the pages: let their memory go.
  if (!m_filter.FilterActive()) m_acquisition.ZeroPageStore();
  if (m_mouse_control.Window().Showing()) m_mouse_control.Window().Close();
}

void TOrvaneTeletext::FormHide() {
  m_form->SetTimer(kTimer1, kTimer1Interval);
  StopFlashTimer();
}

bool TOrvaneTeletext::FullScreen() const {
  return m_form->GetBorderStyle() != ui::BorderStyle::kSizeable;
}

bool TOrvaneTeletext::Windowed() const {
  return !FullScreen() && m_form->GetWindowState() == ui::WindowState::kNormal;
}

// A minimised or maximised window's bounds are the system's, not the user's:
// WindowedBounds keeps the ones it returns to.
void TOrvaneTeletext::FormResize() {
  RenderPage();
  if (m_form && Windowed()) {
    const ui::Bounds bounds = m_form->GetBounds();
    m_windowed_bounds.width = bounds.width;
    m_windowed_bounds.height = bounds.height;
  }
}

// The page is a window of its own, so the form's paint seldom runs: a move
// is seen here.
void TOrvaneTeletext::FormMove() {
  if (m_form && Windowed()) m_windowed_bounds = m_form->GetBounds();
}

void TOrvaneTeletext::FormPaint() {
  if (Windowed()) m_windowed_bounds = m_form->GetBounds();
}

void TOrvaneTeletext::AppendHistory() { m_settings.RecentPages().Append(m_state.current_page, m_state.current_subpage); }

void TOrvaneTeletext::ShowPage(int page) {
  m_state.current_page = page;
  m_state.current_subpage = 0;
  RenderPage();
}

void TOrvaneTeletext::RunViewerCommand(std::string_view name) {
  if (viewer::RunViewerCommand(m_state, name, m_renderer.ShownLinks()) == CommandEffect::kRedraw) RenderPage();
}

void TOrvaneTeletext::FormKeyDown(int virtual_key) {
  if (virtual_key == kKeyBackspace) {
    if (const auto recent = m_settings.RecentPages().Oldest()) {
      m_state.current_page = recent->first;
      m_state.current_subpage = recent->second;
    }
    RenderPage();
  } else if (virtual_key == kKeyEscape) {
    LeaveFullScreen();
  } else if (virtual_key == kKeyF) {
    TeletextImageDblClick();
  } else {
    const std::string_view command = KeyCommand(virtual_key);
    if (!command.empty()) RunViewerCommand(command);
  }
  // Every key, whatever it did, leaves the state it ends in.
  AppendHistory();
}

void TOrvaneTeletext::FormKeyPress(char16_t character) {
  if (character == kRevealKey) Reveal1Click();
}

// A coloured label in row 24 links to its colour's page; elsewhere a page
// number on the page is the link.
void TOrvaneTeletext::ImageMouseMove(int x, int y) {
  const int rows = m_renderer.ShownRows();
  m_hovered_link = {};
  const int cell_width = m_image->Width() / render::kColumns;
  const int cell_height = m_image->Height() / rows;
  if (rows > render::kLinkRow && cell_width > 0 && cell_height > 0 && y / cell_height == render::kLinkRow &&
      x >= 0 && x / cell_width < render::kColumns) {
    const int colour = render::LinkOfCell(m_renderer.Shown().At(render::kLinkRow, x / cell_width));
    const teletext::PageLinks& links = m_renderer.ShownLinks();
    const std::array<teletext::PageLink, 4> targets{links.red, links.green, links.yellow, links.cyan};
    if (colour >= 0) m_hovered_link = targets[static_cast<size_t>(colour)];
  }
  if (!m_hovered_link.Present()) {
    const auto digits = ShownDigits(m_renderer.Shown(), m_renderer.Show().reveal);
    m_hovered_link = {HitTest(digits, x, y, m_image->Width(), m_image->Height(), rows), teletext::kAnySubcode};
  }
  m_hovered_page = m_hovered_link.page;
  m_image->SetCursor(m_hovered_page != 0 ? ui::Cursor::kHandPoint : ui::Cursor::kDefault);
}

void TOrvaneTeletext::ImageClick(int /*x*/, int /*y*/) {
  if (m_image->GetCursor() != ui::Cursor::kHandPoint || m_hovered_page < 100 || m_hovered_page > 999) return;
  GoToPage(m_hovered_link.page == m_hovered_page ? m_hovered_link : teletext::PageLink{m_hovered_page, teletext::kAnySubcode});
}

void TOrvaneTeletext::GoToPage(const teletext::PageLink& link) {
  FollowLink(m_state, link);
  RenderPage();
  AppendHistory();
}

void TOrvaneTeletext::ImageDblClick(int /*x*/, int /*y*/) { TeletextImageDblClick(); }

void TOrvaneTeletext::TeletextImageDblClick() {
  if (!FullScreen()) {
    // Full screen on the display the viewer is on, from the bounds it had
    // before it was maximised: leaving, it is maximised again.
    m_maximized_before_full_screen = m_form->GetWindowState() == ui::WindowState::kMaximized;
    if (m_maximized_before_full_screen) m_form->SetWindowState(ui::WindowState::kNormal);
    const ui::Bounds monitor = m_backend.MonitorOf(*m_form).area;
    FullScreenLayout layout = FullScreenGeometry(monitor.width, monitor.height);
    layout.window.left = monitor.left;
    layout.window.top = monitor.top;
    m_image->SetAlign(ui::ImageAlign::kNone);
    m_form->SetBorderStyle(ui::BorderStyle::kNone);
    m_form->SetBounds(layout.window);
    m_image->SetBounds(layout.image);
  } else {
    LeaveFullScreen();
  }
  RenderPage();
}

void TOrvaneTeletext::LeaveFullScreen() {
  // A maximised window is windowed already; bounds would only unmaximise it
  // in name and leave its borders off the screen.
  if (!FullScreen() && m_form->GetWindowState() != ui::WindowState::kNormal) return;
  // The size change redraws.
  m_image->SetAlign(ui::ImageAlign::kClient);
  m_form->SetBounds(m_windowed_bounds);
  m_form->SetBorderStyle(ui::BorderStyle::kSizeable);
  if (m_maximized_before_full_screen) {
    m_maximized_before_full_screen = false;
    m_form->SetWindowState(ui::WindowState::kMaximized);
  }
}

void TOrvaneTeletext::Close1Click() { m_form->Close(); }

void TOrvaneTeletext::Refreshteletext1Click() {
  m_filter.StopTeletextFilter();
  m_filter.StartTeletextFilter();
}

void TOrvaneTeletext::Mousecontrol1Click() { m_mouse_control.Window().Show(); }

void TOrvaneTeletext::Selectfont1Click() { m_settings.ChooseTeletextFontOffTop(); }

void TOrvaneTeletext::SavecurentpageasBMP1Click() {
  SavePageBitmap(m_platform, m_filter.ChannelNameBytes(), [this](const std::wstring& path, std::wstring& error) {
    // The strip beyond the last cell takes the renderer's last colour.
    ui::Bitmap& picture = m_image->Picture();
    picture.SetSize(m_image->Width(), m_image->Height());
    return m_platform.WriteFile(path, picture.BmpFileBytes(), error);
  });
}

void TOrvaneTeletext::Savecurrentpageasunicodetext1Click() {
  // The page last drawn, with its label over the header's coded bytes.
  SavePageText(m_platform, m_filter.ChannelNameBytes(), m_renderer.Shown(), m_language_code,
               m_renderer.ShownRows() > render::kLinkRow);
}

void TOrvaneTeletext::Setcurrenttime1Click() { viewer::Setcurrenttime1Click(m_platform, m_acquisition.HeaderClock()); }

void TOrvaneTeletext::FormTimer(uint32_t timer_id) {
  if (timer_id == kTimer1) Timer1Timer();
  if (timer_id == kTimer3) Timer3Timer();
  if (timer_id == kFlashTimer) FlashTimer();
}

// Rows that arrived since the last redraw show up here.
void TOrvaneTeletext::Timer1Timer() {
  if (m_form->Showing()) RenderPage();
}

// The subtitle refresh, switched on with the subtitles.
void TOrvaneTeletext::Timer3Timer() { m_settings.RefreshSubtitles(); }

void TOrvaneTeletext::SetTimer3Enabled(bool enabled) {
  if (enabled) {
    m_form->SetTimer(kTimer3, kTimer3Interval);
  } else {
    m_form->KillTimer(kTimer3);
  }
}

}  // namespace viewer
