#pragma once
// The nineteen language entries, in the order of the language box, the
// language submenus and the host's commands 40503..40521.

#include <array>
#include <string_view>

namespace forms {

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

inline constexpr int kDefaultLanguageEntry = 2;  // "ENG"

}  // namespace forms
