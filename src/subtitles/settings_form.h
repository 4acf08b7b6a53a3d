#pragma once
// TForm1, the settings window. It is never shown: its controls hold the
// user's settings, and it owns the tray icon and its menu. Switching the
// subtitles on and off and the language and font choices run here, whichever
// menu they come from.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/filter_control.h"
#include "shared/languages.h"
#include "shared/page_history.h"
#include "render/charsets.h"
#include "render/page_renderer.h"
#include "shared/window_links.h"
#include "teletext/acquisition.h"
#include "ui/backend.h"
#include "ui/spin_edit.h"

namespace viewer {
class TOrvaneTeletext;
}

namespace subtitles {

class TForm5;

// A control of the never-shown window that only holds a value.
struct CheckBoxState {
  std::wstring caption;
  bool checked = false;
};
struct FontLabel {
  std::wstring caption;
  ui::Font font;
};
struct ListBoxState {
  std::vector<std::wstring> items;
  int item_index = -1;
};

// What the settings window shares with the rest of the plug-in. The viewer
// and the subtitle window are created after it: they are reached only from
// events, which start after the load.
struct SettingsContext {
  ui::Backend& backend;
  teletext::Acquisition& acquisition;
  shared::FilterControl& filter;
  render::CharTables& char_tables;
  std::string& language_code;  // LanguageCode; empty: Automatic
  viewer::TOrvaneTeletext& viewer;
  TForm5& subtitle_window;
};

ui::Font DefaultSubtitleFont();
// A font's size in points, also when it is given as a pixel height (at the
// screen's dots per inch, rounded).
int FontSizeInPoints(const ui::Font& font, int pixels_per_inch);

inline constexpr int kLanguageMenuIndex = 1;        // in PopupMenu1
inline constexpr int kSelectSubtitlePageIndex = 6;
inline constexpr int kSubtitleColoursIndex = 7;
inline constexpr int kSubtitleBoxIndex = 8;

class TForm1 final : public ui::FormEvents,
                     public shared::SettingsLink,
                     public shared::SubtitlePageSettings,
                     public teletext::DiscoveryListener {
 public:
  explicit TForm1(const SettingsContext& context);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  ui::Form& Window() { return *m_form; }
  ui::PopupMenu& PopupMenu1() { return *m_popup_menu; }
  ui::TrayIcon& CoolTrayIcon1() { return *m_tray_icon; }
  ui::MenuItem& Selectsubtitlepage1() { return PopupMenu1().Items().Item(kSelectSubtitlePageIndex); }

  // shared::SubtitlePageSettings
  void ClearSubtitlePageMenu() override { Selectsubtitlepage1().Clear(); }
  void SetSubtitlePage(int page) override { m_spin_edit2.SetValue(page); }

  // The captions of the "Select subtitle page" submenu, in order.
  std::vector<std::wstring> SubtitlePageMenu();
  // A discovered page's item: SpinEdit2 takes its page, the next Timer3
  // tick shows it.
  void SubtitlePageItemClick(int page) { m_spin_edit2.SetValue(page); }

  // The host's notice that it closed the filter.
  void FilterClosed(std::wstring_view caption) { m_label2_caption = caption; }

  // shared::SettingsLink
  shared::PageHistory& RecentPages() override { return m_list_view1; }
  void RefreshSubtitles() override;

  // teletext::DiscoveryListener, on the filter thread: only hands over.
  void SubtitlePagesDiscovered() override;
  void FormPosted(uint32_t code) override;
  bool FormCloseQuery() override;

  // SubtitlesEnabled: a change of CheckBox2 runs CheckBox2Click.
  void SetCheckBox2Checked(bool checked);
  bool SubtitlesEnabled() const { return m_check_box2.checked; }
  void EnableSubtitles();
  void DisableSubtitles();
  // The tray menu's pop-up switch follows CheckBox1, captioned "auto detect
  // language": the system's handler reads that box, not its own.
  void CheckBox3Click();

  // Language and fonts.
  int LanguageIndex() const { return m_combo_box1.item_index; }
  void SelectLanguage(int entry) override;
  // "Automatic": each page in its own national subset again.
  void SelectAutomaticLanguage() override;
  void ComboBox1Select();
  void ChooseTeletextFont();  // the host's "Select font"
  // The viewer's "Select font" and the tray's "Teletext Font": the viewer
  // leaves the always-on-top state while the dialog is open.
  void ChooseTeletextFontOffTop() override;
  void ChooseSubtitleFont();
  const ui::Font& TeletextFont() const { return m_label6.font; }
  const ui::Font& SubtitleFont() const { return m_label4.font; }

  // The tray menu's handlers. The items kept their names when their captions
  // changed; eletextFont1 is "Teletext Font".
  void SavecurentpageasBMP1Click();  // "Show Teletext": opens the viewer
  void Close1Click() { SetCheckBox2Checked(true); }             // "Enable subtitles"
  void Refreshteletext1Click() { SetCheckBox2Checked(false); }  // "Disable subtitles"

  // The controls of the never-shown window, which hold the settings; tests
  // set them as the user's clicks would.
  ui::SpinEdit& SpinEdit1() { return m_spin_edit1; }  // SubtitleFontSize
  ui::SpinEdit& SpinEdit2() { return m_spin_edit2; }  // SubtitlePage
  const FontLabel& Label4() const { return m_label4; }  // SubtitleFont
  const FontLabel& Label6() const { return m_label6; }  // TeletextFont
  const ListBoxState& ComboBox1() const { return m_combo_box1; }
  CheckBoxState& CheckBox1() { return m_check_box1; }
  const CheckBoxState& CheckBox2() const { return m_check_box2; }
  const std::wstring& Label2Caption() const { return m_label2_caption; }

 private:
  void FormCreate();
  void BuildPopupMenu1();
  void CheckBox2Click();
  // "Subtitle colours as broadcast", "Subtitle background box": checked
  // items that switch one option of the subtitle window; on is its new state.
  void SubtitleOptionClick(ui::MenuItem& item, bool on);
  void DeriveLanguageCode();
  void RebuildTables();
  void CheckLanguageItems();
  void AddDiscoveredSubtitlePages();

  SettingsContext m_context;
  ui::SpinEdit m_spin_edit1{0, 0, 28};
  ui::SpinEdit m_spin_edit2{100, 999, 100};
  FontLabel m_label4{L"Subtitle Font", DefaultSubtitleFont()};
  FontLabel m_label6{L"Teletext Font", render::DefaultTeletextFont()};
  ListBoxState m_combo_box1;
  shared::PageHistory m_list_view1;
  CheckBoxState m_check_box1{L"auto detect language", true};
  CheckBoxState m_check_box2{L"CheckBox2", false};
  // Kept though the window is never shown: the host's filter-closed notice
  // lands here.
  std::wstring m_label2_caption;
  std::unique_ptr<ui::Form> m_form;
  std::unique_ptr<ui::PopupMenu> m_popup_menu;  // after the form: it goes first
  std::unique_ptr<ui::TrayIcon> m_tray_icon;    // goes before the menu it opens
};

}  // namespace subtitles
