#include "shared/languages.h"

namespace shared {

void BuildLanguageMenu(ui::MenuItem& submenu, LanguageChoice& choice) {
  for (size_t entry = 0; entry < kLanguages.size(); ++entry) {
    const LanguageEntry& language = kLanguages[entry];
    submenu.Add(std::wstring(language.caption), std::wstring(language.code.begin(), language.code.end()) + L"1",
                [&choice, entry](ui::MenuItem&) { choice.SelectLanguage(static_cast<int>(entry)); });
  }
  submenu.Add(std::wstring(kAutomaticCaption), std::wstring(kAutomaticItemName),
              [&choice](ui::MenuItem&) { choice.SelectAutomaticLanguage(); });
}

}  // namespace shared
