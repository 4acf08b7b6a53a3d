/*
 * Builds the tray icon and its menu, and carries out what the menu asks for. "Enable subtitles"
 * and "Disable subtitles" only change a check box state, and that change runs the matching start
 * or stop sequence. Newly found subtitle pages are announced on the filter thread, cross over as a
 * posted form message and are then added to the submenu. Items are looked up by position, so the
 * order in which the menu is built has to agree with the index constants in the header.
 */
#include "subtitles/settings_form.h"

#include <array>

#include "subtitles/subtitle_form.h"
#include "viewer/viewer_form.h"

namespace subtitles {
namespace {

constexpr uint32_t kSubtitlePagesPosted = 1;
constexpr std::wstring_view kPageItemPrefix = L"Page: ";

}  // namespace

ui::Font DefaultSubtitleFont() {
  ui::Font font;
  font.name = L"Lucida Sans Unicode";
  // FontSizeInPoints gives the 28 back at 96 dots per inch: (37 * 72 + 48) / 96 = 2712 / 96, cut
  // to 28, the number m_spin_edit1 starts with.
  font.SetHeight(37);  // 28 points at 96 dots per inch
  font.style.bold = true;
  font.charset = ui::kAnsiCharset;
  return font;
}

// The menu and the tray icon are created from the form, so it comes first. FormCreate comes last
// because it already works on the menu.
TForm1::TForm1(const SettingsContext& context) : m_context(context) {
  for (const shared::LanguageEntry& language : shared::kLanguages) {
    // Entry i of the box is entry i of kLanguages; DeriveLanguageCode indexes the table with the
    // box's index.
    m_combo_box1.items.emplace_back(language.code.begin(), language.code.end());
  }
  // Set directly, not through SelectAutomaticLanguage: that would render in the viewer, which is
  // created after this window.
  m_combo_box1.item_index = shared::kAutomaticLanguageEntry;

  ui::FormOptions options;
  options.class_name = L"TForm1";
  options.caption = L"Settinges";
  options.client_width = 463;
  options.client_height = 380;
  options.border = ui::BorderStyle::kToolWindow;
  options.stay_on_top = true;
  options.font.name = L"Tahoma";
  options.font.SetHeight(13);
  options.font.style.bold = true;
  m_form = context.backend.CreateForm(options, *this);
  m_popup_menu = context.backend.CreatePopupMenu(*m_form);
  m_popup_menu->SetKeyboardHome([this] { return m_context.filter.HostWindow(); });
  BuildPopupMenu1();
  m_tray_icon = context.backend.CreateTrayIcon(*m_form);
  m_tray_icon->SetHint(L"Orvane-Teletext");
  m_tray_icon->SetPopupMenu(m_popup_menu.get());
  m_tray_icon->SetVisible(true);
  FormCreate();
}

// The tray icon leaves the notification area as it goes, before the window.
TForm1::~TForm1() = default;

// The positions are fixed: languages at 1, the page submenu at 6, colours at 7, box at 8. An item
// put in before one of these shifts it, and the constants in the header must move with it.
void TForm1::BuildPopupMenu1() {
  ui::MenuItem& items = m_popup_menu->Items();
  items.Add(L"Show Teletext", L"SavecurentpageasBMP1",
            [this](ui::MenuItem&) { SavecurentpageasBMP1Click(); });
  ui::MenuItem& languages = items.Add(L"Select language", L"File1", nullptr);
  shared::BuildLanguageMenu(languages, *this);
  shared::CheckLanguageItems(languages, m_context.language_code);
  items.Add(L"Teletext Font", L"eletextFont1", [this](ui::MenuItem&) { ChooseTeletextFontOffTop(); });
  items.Add(L"Subtitle font", L"Subtitlefont1", [this](ui::MenuItem&) { ChooseSubtitleFont(); });
  items.Add(L"Enable subtitles", L"Close1", [this](ui::MenuItem&) { Close1Click(); });
  items.Add(L"Disable subtitles", L"Refreshteletext1", [this](ui::MenuItem&) { Refreshteletext1Click(); });
  items.Add(L"Select subtitle page", L"Selectsubtitlepage1", nullptr);
  items.Add(L"Subtitle colours as broadcast", L"Subtitlecolours1", [this](ui::MenuItem& item) {
    SubtitleOptionClick(item, m_context.subtitle_window.ToggleBroadcastColours());
  });
  items.Add(L"Subtitle background box", L"Subtitlebox1", [this](ui::MenuItem& item) {
    SubtitleOptionClick(item, m_context.subtitle_window.ToggleBackgroundBox());
  });
}

// The toggle has already run as the argument, so on is the new state. With subtitles off only the
// check mark changes; the option shows at the next render.
void TForm1::SubtitleOptionClick(ui::MenuItem& item, bool on) {
  item.SetChecked(on);
  // At once, as the next tick would.
  if (SubtitlesEnabled()) m_context.subtitle_window.RenderSubtitle();
}

// A default set in the header runs no handler, so CheckBox3Click is called here to pass
// CheckBox1's initial state to the menu.
void TForm1::FormCreate() {
  CheckBox3Click();
  m_label2_caption.clear();
  m_context.acquisition.ClearListedSubtitlePages();
  m_context.filter.ClearFilterActive();
}

void TForm1::CheckBox3Click() { m_popup_menu->SetAutoPopup(m_check_box1.checked); }

bool TForm1::FormCloseQuery() {
  m_tray_icon->SetVisible(true);
  return true;
}

void TForm1::SavecurentpageasBMP1Click() { m_context.viewer.ShowTeletext(); }

// A repeated "Enable subtitles" stops at the comparison and does not restart the sequence. Calling
// EnableSubtitles directly would start it but leave SubtitlesEnabled() as it was.
void TForm1::SetCheckBox2Checked(bool checked) {
  if (m_check_box2.checked == checked) return;  // no change, no click
  m_check_box2.checked = checked;
  CheckBox2Click();
}

void TForm1::CheckBox2Click() {
  if (m_check_box2.checked) {
    EnableSubtitles();
  } else {
    DisableSubtitles();
  }
}

// The order matters: PrepareSubtitleImage puts the font on the canvas that RenderSubtitle measures
// its cells in, and ComboBox1Select rebuilds the tables that the page is decoded with. The timer
// starts last, when page, font and tables are ready.
void TForm1::EnableSubtitles() {
  shared::StartAcquisition(m_context.acquisition, m_context.filter);

  // On the host's display: its left edge, half way down.
  TForm5& subtitles = m_context.subtitle_window;
  const ui::Bounds area = subtitles.HostMonitor().area;
  subtitles.Place(area.left, area.top + area.height / 2);
  subtitles.Window().Show();

  subtitles.SetActiveSubtitlePage(m_spin_edit2.Value());
  subtitles.PrepareSubtitleImage(m_spin_edit1.Value());
  ComboBox1Select();
  subtitles.RenderSubtitle();
  m_context.viewer.SetTimer3Enabled(true);
  m_check_box2.caption = L"Subtitle Enabled";
}

void TForm1::DisableSubtitles() {
  // Stopped first: a later tick would make the page setting active again, over the 0 set next.
  m_context.viewer.SetTimer3Enabled(false);
  m_context.subtitle_window.SetActiveSubtitlePage(0);
  m_check_box2.caption = L"Subtitle Disabled";
  m_context.subtitle_window.Window().Hide();
  // No stop message: the host's filter keeps delivering, and the next
  // request for it goes out as if none were running.
  m_context.filter.ClearFilterActive();
}

void TForm1::SubtitlePagesDiscovered() { m_form->Post(kSubtitlePagesPosted); }

void TForm1::FormPosted(uint32_t code) {
  if (code == kSubtitlePagesPosted) AddDiscoveredSubtitlePages();
}

// Runs from the posted message, not on the filter thread. A message that finds nothing waiting
// gets a count of 0 and adds nothing.
void TForm1::AddDiscoveredSubtitlePages() {
  std::array<teletext::SubtitlePageDiscovery, teletext::kListedPages> found;
  const size_t count = m_context.acquisition.TakeSubtitleDiscoveries(found);
  ui::MenuItem& submenu = Selectsubtitlepage1();
  for (size_t i = 0; i < count; ++i) {
    const int page = found[i].page;
    submenu.Add(std::wstring(kPageItemPrefix) + std::to_wstring(page), L"",
                [this, page](ui::MenuItem&) { SubtitlePageItemClick(page); });
    // If several pages in one batch carry the flag, the last one stays as the setting.
    if (found[i].magazine_7) SetSubtitlePage(found[i].page);
  }
}

std::vector<std::wstring> TForm1::SubtitlePageMenu() {
  std::vector<std::wstring> captions;
  ui::MenuItem& submenu = Selectsubtitlepage1();
  for (size_t i = 0; i < submenu.Count(); ++i) captions.push_back(submenu.Item(i).Caption());
  return captions;
}

// The setting is read at each call, so choosing a page only has to change SpinEdit2.
void TForm1::RefreshSubtitles() { m_context.subtitle_window.Timer3Tick(m_spin_edit2.Value()); }

}  // namespace subtitles
