// The settings window's tray menu and the operations behind it: subtitles on
// and off, the subtitle page, the language and the two fonts; and the About
// window.

#include <functional>

#include "plugin_fixture.h"
#include "subtitles/about_form.h"

namespace subtitles::test {
namespace {

enum TrayItem : size_t { kShow, kLanguage, kTeletextFont, kSubtitleFont, kEnable, kDisable, kPages };

class Settings : public PluginFixture {
 protected:
  ui::headless::HeadlessForm& Viewer() { return Headless(plugin.OrvaneTeletext().Window()); }
};

TEST_F(Settings, TrayMenuItemsInOrder) {
  struct Item {
    const wchar_t* caption;
    const wchar_t* name;
  };
  const Item expected[] = {
      {L"Show Teletext", L"SavecurentpageasBMP1"}, {L"Select language", L"File1"},
      {L"Teletext Font", L"eletextFont1"},         {L"Subtitle font", L"Subtitlefont1"},
      {L"Enable subtitles", L"Close1"},            {L"Disable subtitles", L"Refreshteletext1"},
      {L"Select subtitle page", L"Selectsubtitlepage1"},
      {L"Subtitle colours as broadcast", L"Subtitlecolours1"}, {L"Subtitle background box", L"Subtitlebox1"},
  };
  ui::MenuItem& items = Form1().PopupMenu1().Items();
  ASSERT_EQ(items.Count(), std::size(expected));
  for (size_t i = 0; i < items.Count(); ++i) {
    EXPECT_EQ(items.Item(i).Caption(), expected[i].caption);
    EXPECT_EQ(items.Item(i).Name(), expected[i].name);
  }
  ui::MenuItem& languages = items.Item(kLanguage);
  ASSERT_EQ(languages.Count(), shared::kLanguages.size() + 1);
  EXPECT_EQ(languages.Item(0).Name(), L"ARA1");
  EXPECT_EQ(languages.Item(18).Caption(), L"Ukrainian (Cyrillic)");
  EXPECT_EQ(languages.Item(19).Caption(), L"Automatic");
  EXPECT_TRUE(languages.Item(19).Checked());  // the choice at load
  EXPECT_EQ(items.Item(kPages).Count(), 0u);
  EXPECT_FALSE(items.Item(kSubtitleColoursIndex).Checked());  // the look of cream text at load
  EXPECT_FALSE(items.Item(kSubtitleBoxIndex).Checked());
}

TEST_F(Settings, DefaultsOfTheSettings) {
  EXPECT_EQ(Form1().SpinEdit1().Value(), 28);
  EXPECT_EQ(Form1().SpinEdit2().Value(), 100);
  EXPECT_EQ(Form1().SubtitleFont(), DefaultSubtitleFont());
  EXPECT_EQ(FontSizeInPoints(Form1().SubtitleFont(), 96), 28);
  EXPECT_EQ(&plugin.TeletextFont(), &Form1().Label6().font);  // one TeletextFont
  EXPECT_EQ(Form1().TeletextFont().charset, ui::kArabicCharset);
  EXPECT_EQ(Form1().ComboBox1().items.size(), 19u);
  EXPECT_EQ(Form1().LanguageIndex(), shared::kAutomaticLanguageEntry);
  EXPECT_TRUE(plugin.LanguageCode().empty());  // each page in its own subset
  EXPECT_FALSE(Form1().SubtitlesEnabled());
  EXPECT_EQ(Form1().CheckBox2().caption, L"CheckBox2");
  EXPECT_TRUE(TrayIcon().Visible());
  EXPECT_TRUE(Form1().PopupMenu1().AutoPopup());
}

TEST_F(Settings, EnableAndDisableEachRunOnceWhenRepeated) {
  struct Step {
    TrayItem item;
    bool showing, timer;
    const wchar_t* caption;
    size_t start_messages;
  };
  const Step steps[] = {
      {kEnable, true, true, L"Subtitle Enabled", 1},
      {kEnable, true, true, L"Subtitle Enabled", 1},
      {kDisable, false, false, L"Subtitle Disabled", 1},
      {kDisable, false, false, L"Subtitle Disabled", 1},
  };
  int renders = 0;
  for (const Step& step : steps) {
    const size_t drawn_before = SubtitleLog().Texts().size();
    ChooseFromTray({step.item});
    SCOPED_TRACE(Form1().CheckBox2().caption);
    EXPECT_EQ(Form5().Window().Showing(), step.showing);
    EXPECT_EQ(Viewer().TimerInterval(viewer::kTimer3), step.timer ? std::optional<uint32_t>(500) : std::nullopt);
    EXPECT_EQ(Form1().CheckBox2().caption, step.caption);
    EXPECT_EQ(host.messages.size(), step.start_messages);
    renders += SubtitleLog().Texts().size() > drawn_before ? 1 : 0;
  }
  EXPECT_EQ(renders, 1);
  EXPECT_FALSE(plugin.Filter().FilterActive());  // cleared without a stop
  EXPECT_EQ(Form5().ActiveSubtitlePage(), 0);
}

TEST_F(Settings, DisableThenEnableAsksForTheFilterAgain) {
  ChooseFromTray({kEnable});
  ChooseFromTray({kDisable});
  ChooseFromTray({kEnable});
  EXPECT_EQ(SentWParams(), (std::vector<uint32_t>{plugin::kFilterStartWParam, plugin::kFilterStartWParam}));
  EXPECT_EQ(host.messages[1].request.pid, 0x042C);
  EXPECT_TRUE(plugin.Acquisition().StoringEnabled());
  EXPECT_EQ(Form5().Window().GetBounds().top, 1024 / 2);
  EXPECT_EQ(plugin.LanguageCode(), "");  // the enable keeps Automatic
  EXPECT_TRUE(plugin.CharTables().Automatic);
}

TEST_F(Settings, APageItemWhileSubtitlesAreOffOnlySetsThePage) {
  ChooseFromTray({kShow});  // the viewer starts the filter; discovery needs it
  FeedPage(8, 0x88, {{20, "x"}}, ttxenc::kC6Subtitle);
  RunUiThread();
  ASSERT_EQ(Form1().SubtitlePageMenu(), std::vector<std::wstring>{L"Page: 888"});
  const size_t messages = host.messages.size();
  ChooseFromTray({kPages, 0});
  EXPECT_EQ(Form1().SpinEdit2().Value(), 888);
  EXPECT_EQ(Form5().ActiveSubtitlePage(), 0);
  EXPECT_FALSE(Form5().Window().Showing());
  EXPECT_FALSE(Viewer().TimerInterval(viewer::kTimer3));
  EXPECT_EQ(host.messages.size(), messages);
  ChooseFromTray({kEnable});
  EXPECT_EQ(Form5().ActiveSubtitlePage(), 888);
}

TEST_F(Settings, TheTrayMenuOpensOnlyWhileItsSwitchIsOn) {
  Form1().CheckBox1().checked = false;
  Form1().CheckBox3Click();
  TrayIcon().RightClick();
  EXPECT_TRUE(TrayMenu().Popups().empty());
  Form1().CheckBox1().checked = true;
  Form1().CheckBox3Click();
  TrayIcon().RightClick();
  EXPECT_EQ(TrayMenu().Popups().size(), 1u);
}

TEST_F(Settings, ClosingFromTheHostKeepsTheTrayIcon) {
  TrayIcon().SetVisible(false);
  plugin.OnExit();
  EXPECT_TRUE(TrayIcon().Visible());
  EXPECT_FALSE(Form1().Window().Showing());
}

// A fresh plug-in per case, outside a test fixture.
struct FreshPlugin : PluginFixture {
  void TestBody() override {}
  using PluginFixture::ChooseFromTray;
  using PluginFixture::plugin;
  using PluginFixture::ViewerRedraws;
};

// Every place that offers a language gives the same state.
TEST(SettingsLanguage, SameResultFromHostTrayAndViewerMenus) {
  struct Way {
    const char* name;
    std::function<void(FreshPlugin&)> choose;
  };
  const Way ways[] = {
      {"host command", [](FreshPlugin& f) { f.plugin.OnMenuSelect(40507); }},
      {"tray menu", [](FreshPlugin& f) { f.ChooseFromTray({kLanguage, 4}); }},
      {"viewer menu", [](FreshPlugin& f) {
         f.plugin.OrvaneTeletext().LanguageMenu().Item(4).Click();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    FreshPlugin fresh;
    fresh.plugin.CharTables().TablesLanguage = "stale";
    const int redraws = fresh.ViewerRedraws();
    way.choose(fresh);
    EXPECT_EQ(fresh.plugin.Form1().LanguageIndex(), 4);
    EXPECT_EQ(fresh.plugin.LanguageCode(), "FRA");
    EXPECT_EQ(fresh.plugin.CharTables().TablesLanguage, "FRA");
    EXPECT_EQ(fresh.ViewerRedraws(), redraws + 1);
    EXPECT_FALSE(fresh.plugin.OrvaneTeletext().Window().Showing());
  }
}

// "Automatic" in the tray's and the viewer's language menus undoes a forced
// language; the item in force is checked in both menus.
TEST(SettingsLanguage, AutomaticFromTrayOrViewerGoesBackToEachPagesOwnSubset) {
  struct Way {
    const char* name;
    std::vector<size_t> tray_path;  // empty: the viewer's menu
  };
  for (const Way& way : {Way{"tray menu", {kLanguage, 19}}, Way{"viewer menu", {}}}) {
    SCOPED_TRACE(way.name);
    FreshPlugin fresh;
    fresh.plugin.OnMenuSelect(40508);  // German, from the host
    ASSERT_EQ(fresh.plugin.LanguageCode(), "DEU");
    ASSERT_FALSE(fresh.plugin.CharTables().Automatic);
    ui::MenuItem& tray = fresh.plugin.Form1().PopupMenu1().Items().Item(kLanguage);
    ui::MenuItem& viewer = fresh.plugin.OrvaneTeletext().PopupMenu1().Items().Item(0);
    for (ui::MenuItem* menu : {&tray, &viewer}) {
      EXPECT_TRUE(menu->Item(5).Checked());
      EXPECT_FALSE(menu->Item(19).Checked());
    }
    const int redraws = fresh.ViewerRedraws();
    if (way.tray_path.empty()) {
      viewer.Item(19).Click();
    } else {
      fresh.ChooseFromTray(way.tray_path);
    }
    EXPECT_EQ(fresh.plugin.LanguageCode(), "");
    EXPECT_TRUE(fresh.plugin.CharTables().Automatic);
    EXPECT_EQ(fresh.plugin.Form1().LanguageIndex(), shared::kAutomaticLanguageEntry);
    EXPECT_EQ(fresh.ViewerRedraws(), redraws + 1);
    for (ui::MenuItem* menu : {&tray, &viewer}) {
      EXPECT_FALSE(menu->Item(5).Checked());
      EXPECT_TRUE(menu->Item(19).Checked());
    }
  }
}

TEST_F(Settings, TeletextFontDialogCancelledStillRebuildsAndRedraws) {
  struct Way {
    const char* name;
    std::function<void()> choose;
    bool viewer_on_top_meanwhile;
  };
  const Way ways[] = {
      {"host command", [this] { plugin.OnMenuSelect(40501); }, true},
      {"tray menu", [this] { ChooseFromTray({kTeletextFont}); }, false},
      {"viewer menu", [this] { plugin.OrvaneTeletext().Selectfont1Click(); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    plugin.CharTables().TablesLanguage = "stale";
    // A subpage the viewer has not drawn yet: the redraw brings it.
    ++plugin.OrvaneTeletext().State().current_subpage;
    const int redraws = ViewerRedraws();
    std::optional<bool> on_top_meanwhile;
    backend.font_dialog = [&](const ui::Font& loaded) -> std::optional<ui::Font> {
      EXPECT_EQ(loaded, Form1().TeletextFont());
      on_top_meanwhile = Viewer().StayOnTop();
      return std::nullopt;
    };
    way.choose();
    EXPECT_EQ(on_top_meanwhile, way.viewer_on_top_meanwhile);
    EXPECT_TRUE(Viewer().StayOnTop());
    EXPECT_EQ(Form1().TeletextFont(), render::DefaultTeletextFont());
    EXPECT_EQ(plugin.CharTables().TablesLanguage, "");  // rebuilt, for the code not yet derived
    EXPECT_EQ(ViewerRedraws(), redraws + 1);
  }
}

TEST_F(Settings, TeletextFontConfirmedTakesEveryAttribute) {
  ui::Font chosen;
  chosen.name = L"Liberation Mono";
  chosen.SetSize(14);
  chosen.style.italic = true;
  chosen.color = {0, 128, 0};
  chosen.charset = ui::kRussianCharset;
  backend.font_dialog = [&](const ui::Font&) { return std::optional<ui::Font>(chosen); };
  plugin.OnMenuSelect(40501);
  EXPECT_EQ(plugin.TeletextFont(), chosen);
}

TEST_F(Settings, SubtitleFontSizeTakesTheDialogsSizeAlsoOnCancel) {
  struct Case {
    const char* name;
    std::optional<int> chosen_points;
    int size;
  };
  for (const Case c : {Case{"cancelled", std::nullopt, 28}, Case{"confirmed", 20, 20}}) {
    SCOPED_TRACE(c.name);
    Form1().SpinEdit1().SetValue(99);
    backend.font_dialog = [&](const ui::Font& loaded) -> std::optional<ui::Font> {
      EXPECT_EQ(loaded, Form1().SubtitleFont());
      if (!c.chosen_points) return std::nullopt;
      ui::Font font = loaded;
      font.SetSize(*c.chosen_points);
      return font;
    };
    const size_t drawn = SubtitleLog().Texts().size();
    ChooseFromTray({kSubtitleFont});
    EXPECT_EQ(Form1().SpinEdit1().Value(), c.size);
    EXPECT_EQ(SubtitleLog().Texts().size(), drawn + 4);  // rendered
    EXPECT_FALSE(Form5().Window().Showing());             // and still hidden
    EXPECT_TRUE(Headless(Form5().Window()).StayOnTop());
  }
}

// The dialog gives a pixel height; the size setting is in points at the
// screen's resolution.
TEST_F(Settings, SubtitleFontSizeIsInPointsAtTheScreensResolution) {
  struct Case {
    int dpi, pixels, points;
  };
  for (const Case c : {Case{96, 37, 28}, Case{120, 47, 28}, Case{144, 56, 28}, Case{120, 30, 18}}) {
    SCOPED_TRACE(c.dpi);
    backend.pixels_per_inch = c.dpi;
    backend.font_dialog = [&](const ui::Font& loaded) -> std::optional<ui::Font> {
      ui::Font font = loaded;
      font.SetHeight(c.pixels);
      return font;
    };
    ChooseFromTray({kSubtitleFont});
    EXPECT_EQ(Form1().SpinEdit1().Value(), c.points);
  }
}

TEST_F(Settings, ShowTeletextShowsTheViewerOnce) {
  ChooseFromTray({kShow});
  plugin.OrvaneTeletext().State().current_page = 321;
  ChooseFromTray({kShow});  // already showing: no show sequence again
  EXPECT_TRUE(Viewer().Showing());
  EXPECT_EQ(plugin.OrvaneTeletext().State().current_page, 321);

  // Minimised it still shows, but the command brings it back, from either menu.
  for (const auto& show : {std::function<void()>([this] { ChooseFromTray({kShow}); }),
                           std::function<void()>([this] { plugin.OnMenuSelect(40500); })}) {
    Viewer().SetWindowState(ui::WindowState::kMinimized);
    const int fronts = Viewer().BroughtToFront();
    show();
    EXPECT_EQ(Viewer().GetWindowState(), ui::WindowState::kNormal);
    EXPECT_EQ(Viewer().BroughtToFront(), fronts + 1);
    EXPECT_EQ(plugin.OrvaneTeletext().State().current_page, 321);
  }
}

TEST_F(Settings, AboutWindowTextsAndContact) {
  TForm01& about = plugin.Form01();
  const std::pair<int, const wchar_t*> texts[] = {
      {1, L"Orvane-Teletext 1.30"},
      {2, L"-This is MD-API plugin to show teletext and TTX subtitles with DVB applications."},
      {3, L"-It supports level 1 and 1.5."},
      {4, L"-level 1 (G0 Primary Sets and Latin National Option Sub-sets)"},
      {5, L" Level 1.5 (G2 Supplementary Sets)."},
      {6, L"-Unicode is supported, including continues characters(Arabic for example)for both of win9x and winnt."},
      {7, L"-Save all teletext pages in memory for fast navigation."},
      {11, L"-Can save current page as bmp."},
      {12, L"-Can use any font as long as it supports the desired language(Unicode) and or teletext fonts."},
      {9, L"With my Best wishes"},
      {8, L"Orvane-Teletext developers"},
  };
  for (const auto& [number, text] : texts) {
    ASSERT_NE(about.LabelNumber(number), nullptr) << number;
    EXPECT_EQ(about.LabelNumber(number)->Caption(), text) << number;
  }
  EXPECT_EQ(about.LabelNumber(2)->GetBounds().left, 4 + 16);
  EXPECT_EQ(about.LabelNumber(8)->GetBounds().top, 4 + 246);
  EXPECT_EQ(about.LabelNumber(8)->GetCursor(), ui::Cursor::kHandPoint);
  EXPECT_EQ(about.Panel1().GetBounds(), (ui::Bounds{4, 4, 509, 274}));
  EXPECT_EQ(about.Image1().GetBounds(), (ui::Bounds{440, 12, 66, 50}));

  for (int number : {1, 9, 10}) static_cast<ui::headless::HeadlessLabel*>(about.LabelNumber(number))->Click();
  EXPECT_TRUE(platform.opened.empty());
  static_cast<ui::headless::HeadlessLabel*>(about.LabelNumber(8))->Click();
  EXPECT_EQ(platform.opened, std::vector<std::wstring>{L"mailto:orvane-teletext@users.noreply.invalid"});

  plugin.OnMenuSelect(40502);
  plugin.OnMenuSelect(40502);
  EXPECT_TRUE(about.Window().Showing());
  about.Window().Close();
  EXPECT_FALSE(about.Window().Showing());
  EXPECT_EQ(about.LabelNumber(3)->Caption(), L"-It supports level 1 and 1.5.");
}

}  // namespace
}  // namespace subtitles::test
