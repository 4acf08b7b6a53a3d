#pragma once
// The nineteen language entries, in the order of the language box, the
// language submenus and the host's commands 40503..40521, and "Automatic":
// each page in its own national subset, the choice at load. A forced
// language is for a service that signals a wrong one.

#include <array>
#include <string>
#include <string_view>

#include "render/charsets.h"
#include "ui/menu.h"
#include "shared/window_links.h"

namespace shared {

struct LanguageEntry {
  std::string_view code;
  std::wstring_view caption;
};

inline constexpr std::array<LanguageEntry, 19> kLanguages{{
    {"ARA", L"Arabic"},
    {"CZE", L"Czech/Slovak"},
    {"ENG", L"English"},
    {"EST", L"Estonian"},
    {"FRA", L"French"},
    {"DEU", L"German"},
    {"GRE", L"Greek"},
    {"ITA", L"Italian"},
    {"LET", L"Lettish/Lithuanian"},
    {"POL", L"Polish"},
    {"POR", L"Portuguese"},
    {"RUM", L"Rumanian"},
    {"CRO", L"Serbian/Croatian/Slovenian"},
    {"SER", L"Serbian/Croatian (Cyrillic)"},
    {"SPA", L"Spanish"},
    {"SWE", L"Swedish/Finnish/Hungarian"},
    {"TUR", L"Turkish"},
    {"RUS", L"Russian/Bulgarian (Cyrillic)"},
    {"UKR", L"Ukrainian (Cyrillic)"},
}};

// The language box's entry while each page shows in its own subset; the
// language code is then empty.
inline constexpr int kAutomaticLanguageEntry = -1;
inline constexpr std::wstring_view kAutomaticCaption = L"Automatic";
inline constexpr std::wstring_view kAutomaticItemName = L"Automatic1";

// The tables for a language code: its language forced, or, for the empty
// code, each page's own sets.
inline void BuildLanguageTables(render::CharTables& tables, const std::string& language_code) {
  if (language_code.empty()) {
    render::BuildAutomaticCharTables(tables);
  } else {
    render::BuildCharTables(tables, language_code);
  }
}

// Fills a "Select language" submenu: the nineteen languages in order (item
// names from their codes, "ARA1"), then "Automatic", each choosing itself.
void BuildLanguageMenu(ui::MenuItem& submenu, LanguageChoice& choice);

// Checks the item of the language in force in a language submenu: the
// nineteen languages in order, then "Automatic".
template <typename Menu>
void CheckLanguageItems(Menu& submenu, const std::string& language_code) {
  for (size_t i = 0; i < submenu.Count(); ++i) {
    auto& item = submenu.Item(i);
    const bool automatic = i == kLanguages.size();
    item.SetChecked(automatic ? language_code.empty()
                              : i < kLanguages.size() && kLanguages[i].code == language_code);
  }
}

}  // namespace shared
