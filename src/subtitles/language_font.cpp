// The language and font choices of TForm1, shared by the host's menu, the
// viewer's menu and the tray menu.

#include "subtitles/settings_form.h"
#include "subtitles/subtitle_form.h"
#include "viewer/viewer_form.h"

namespace subtitles {

int FontSizeInPoints(const ui::Font& font, int pixels_per_inch) {
  if (font.size != 0) return font.size;
  if (pixels_per_inch <= 0) pixels_per_inch = 96;
  return (font.height * 72 + pixels_per_inch / 2) / pixels_per_inch;
}

void TForm1::SelectLanguage(int entry) {
  m_combo_box1.item_index = entry;  // from code: no event of the box runs
  ComboBox1Select();
}

void TForm1::SelectAutomaticLanguage() {
  m_combo_box1.item_index = shared::kAutomaticLanguageEntry;
  ComboBox1Select();
}

void TForm1::ComboBox1Select() {
  DeriveLanguageCode();
  RebuildTables();
  CheckLanguageItems();
  m_context.viewer.RenderPage();
}

// The box at Automatic leaves the code empty; an entry outside the box
// leaves it as it was.
void TForm1::DeriveLanguageCode() {
  const int entry = m_combo_box1.item_index;
  if (entry == shared::kAutomaticLanguageEntry) {
    m_context.language_code.clear();
    return;
  }
  if (entry < 0 || entry >= static_cast<int>(shared::kLanguages.size())) return;
  m_context.language_code = std::string(shared::kLanguages[static_cast<size_t>(entry)].code);
}

void TForm1::RebuildTables() { shared::BuildLanguageTables(m_context.char_tables, m_context.language_code); }

void TForm1::CheckLanguageItems() {
  shared::CheckLanguageItems(m_popup_menu->Items().Item(kLanguageMenuIndex), m_context.language_code);
}

// FontDialog1 and FontDialog2 start from the label's font each time, so
// they live only for the dialog.
void TForm1::ChooseTeletextFont() {
  ui::Font font_dialog1 = m_label6.font;
  if (m_context.backend.ChooseFontDialog(m_form.get(), font_dialog1)) m_label6.font = font_dialog1;
  // Cancelled or not, the page is laid out again.
  RebuildTables();
  m_context.viewer.RenderPage();
}

void TForm1::ChooseTeletextFontOffTop() {
  // Otherwise the dialog could open behind the viewer.
  m_context.viewer.Window().SetStayOnTop(false);
  ChooseTeletextFont();
  m_context.viewer.Window().SetStayOnTop(true);
}

void TForm1::ChooseSubtitleFont() {
  ui::Font font_dialog2 = m_label4.font;
  if (m_context.backend.ChooseFontDialog(m_form.get(), font_dialog2)) m_label4.font = font_dialog2;
  // Cancelled, the dialog still holds the font it started from.
  m_spin_edit1.SetValue(FontSizeInPoints(font_dialog2, m_context.backend.PixelsPerInch()));
  RebuildTables();
  m_context.subtitle_window.RenderSubtitle();
}

}  // namespace subtitles
