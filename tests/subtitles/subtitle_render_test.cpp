// RenderSubtitle and the subtitle window, through the plug-in's own paths:
// pages fed as the host feeds them, subtitles switched on from the tray.

#include <functional>
#include <string>

#include "plugin_fixture.h"

namespace subtitles::test {
namespace {

constexpr size_t kEnableItem = 4;

class SubtitleRender : public PluginFixture {
 protected:
  void Enable() { ChooseFromTray({kEnableItem}); }
  // The dialog's answer for the next "Subtitle font".
  void ChooseSubtitleFontOfHeight(int pixels) {
    backend.font_dialog = [pixels](const ui::Font& loaded) -> std::optional<ui::Font> {
      ui::Font chosen = loaded;
      chosen.SetHeight(pixels);
      return chosen;
    };
    ChooseFromTray({3});
  }
  ui::Bounds WindowBounds() { return Form5().Window().GetBounds(); }
};

TEST_F(SubtitleRender, ShowsTheBoxedTextOfRows20To23WithoutColumn39) {
  std::string row20 = Boxed("Bonjour");
  row20.resize(39, ' ');
  row20 += '#';  // column 39
  Enable();  // storing starts with it
  FeedPage(1, 0x00, {{5, "NOT BOXED"}, {19, "NOR THIS"}, {20, row20}, {21, Boxed("\x01" "rouge")},
                     {22, "unboxed"}, {23, Boxed("fin")}});
  ChooseFromTray({5});
  SubtitleLog().ClearLog();
  Enable();  // SpinEdit2 still holds 100; the enable draws at once
  EXPECT_EQ(Form5().ActiveSubtitlePage(), 100);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::u16string>{Shown("  Bonjour"), Shown("   rouge"), Shown(""),
                                                        Shown("  fin")}));
  for (size_t row = 0; row < 4; ++row) {
    const auto& text = SubtitleLog().Texts()[row];
    EXPECT_EQ(text.x, 1);
    EXPECT_EQ(text.y, static_cast<int>(row) * Form5().SubtitleCellHeight());
    EXPECT_TRUE(text.in_path);
  }
}

TEST_F(SubtitleRender, EachRowIsOneFilledAndOutlinedPathDrawnTransparent) {
  Enable();
  FeedPage(1, 0x00, {{22, Boxed("Hello")}});
  SubtitleLog().ClearLog();
  Timer3Tick();
  const auto& paths = SubtitleLog().Paths();
  ASSERT_EQ(paths.size(), 4u);
  for (const auto& path : paths) {
    EXPECT_EQ(path.text_count, 1u);
    EXPECT_EQ(path.brush, (ui::Rgb{255, 251, 240}));
    EXPECT_EQ(path.pen, (ui::Rgb{128, 0, 0}));
    EXPECT_EQ(path.pen_width, 1);
  }
  EXPECT_EQ(SubtitleLog().GetBackgroundMode(), ui::BackgroundMode::kOpaque);  // restored
  ui::Bitmap& image = Form5().SubtitleImage();
  const int row_top = 2 * Form5().SubtitleCellHeight();
  const int h_left = 1 + Form5().SubtitleCellWidth();  // after two narrower spaces
  EXPECT_EQ(image.Pixel(h_left + 2, row_top + 3), (ui::Rgb{255, 251, 240}));  // inside "H"
  const int past_the_text = 1 + 39 * Form5().SubtitleCellWidth() + 2;  // still in the last cell
  EXPECT_EQ(image.Pixel(past_the_text, row_top + 3), (ui::Rgb{0, 0, 0}));
}

TEST_F(SubtitleRender, SupplementaryCharactersOfRows20To23ComeFromG2) {
  Enable();
  FeedPage(1, 0x00, {{21, Boxed("cafe")}});
  const std::array<ttxenc::G2Character, 1> accent{{{21, 5, 0x42}}};  // G2 0x42: acute accent
  std::vector<ttxenc::DataUnit> units{ttxenc::EncodeHeader({1, 0x00, 0, 0, "ORVANE"})};
  for (const auto& [designation, triplets] : ttxenc::G2Enhancement(accent)) {
    units.push_back(ttxenc::EncodeX26(1, designation, triplets));
  }
  Feed(units);
  SubtitleLog().ClearLog();
  Timer3Tick();
  const char16_t g2 = static_cast<char16_t>(plugin.CharTables().G2Map[0x42 - 0x20]);
  EXPECT_EQ(Form5().SubtitlePage().At(21, 5).character, g2);
  EXPECT_EQ(DrawnTexts()[1].substr(2, 4), (std::u16string{u'c', u'a', u'f', g2}));
}

TEST_F(SubtitleRender, NothingIsReadWithoutAPageOrWithoutStoring) {
  Enable();
  FeedPage(1, 0x00, {{20, Boxed("TEXT")}});
  ChooseFromTray({5});  // disable: ActiveSubtitlePage 0
  SubtitleLog().ClearLog();
  ChooseFromTray({3});  // "Subtitle font" renders, cancelled
  EXPECT_EQ(DrawnTexts(), std::vector<std::u16string>(4, Shown("")));
}

// After a font change the text takes the new font at once, the window only
// at the next render.
TEST_F(SubtitleRender, WindowSizeFollowsTheFontOneRenderLate) {
  struct Step {
    const char* when;
    std::function<void()> act;
    int width, height, text_height;  // cells half as wide as high in the test font model
  };
  const Step steps[] = {
      // Measured in the prepared 28 points (38 pixels here), drawn in the 37-pixel font.
      {"enabled", [this] { Enable(); }, 40 * (19 + 2), 4 * 38, 37},
      {"font of 20 pixels chosen", [this] { ChooseSubtitleFontOfHeight(20); }, 40 * (18 + 2), 4 * 37, 20},
      {"next tick", [this] { Timer3Tick(); }, 40 * (10 + 2), 4 * 20, 20},
  };
  for (const Step& step : steps) {
    step.act();
    SCOPED_TRACE(step.when);
    EXPECT_EQ(WindowBounds().width, step.width);
    EXPECT_EQ(WindowBounds().height, step.height);
    EXPECT_EQ(Form5().SubtitleImage().Width(), step.width);
    EXPECT_EQ(Form5().SubtitleImage().Height(), step.height);
    EXPECT_EQ(ui::headless::FontHeight(SubtitleLog().Texts().back().font), step.text_height);
  }
  EXPECT_EQ(WindowBounds().left, 0);
  EXPECT_EQ(WindowBounds().top, 1024 / 2);
}

TEST_F(SubtitleRender, TheStripRightOfTheLastCellKeepsItsPixels) {
  struct Case {
    int font_height;  // cells half as wide
    int strip;
  };
  for (const Case c : {Case{20, 76}, Case{22, 77}}) {
    SCOPED_TRACE(c.font_height);
    Enable();
    ChooseSubtitleFontOfHeight(c.font_height);
    Timer3Tick();  // now sized for the font
    auto& image = static_cast<ui::headless::HeadlessBitmap&>(Form5().SubtitleImage());
    const int width = image.Width();
    image.Fill({0, 0, width, image.Height()}, {1, 2, 3});
    FeedPage(1, 0x00, {{21, Boxed("ANOTHER LINE " + std::to_string(c.font_height))}});  // drawn anew
    Timer3Tick();
    EXPECT_EQ(image.Pixel(width - c.strip, 0), (ui::Rgb{1, 2, 3}));
    EXPECT_EQ(image.Pixel(width - c.strip - 1, 0), (ui::Rgb{0, 0, 0}));
    EXPECT_EQ(image.Pixel(width - 1, image.Height() - 1), (ui::Rgb{1, 2, 3}));
    ChooseFromTray({5});
  }
}

TEST_F(SubtitleRender, TheTimerTakesThePageSettingAtEachTick) {
  Enable();
  FeedPage(8, 0x88, {{20, Boxed("huit")}});
  FeedPage(7, 0x77, {{20, Boxed("sept")}});
  Form1().SubtitlePageItemClick(888);
  EXPECT_EQ(Form5().ActiveSubtitlePage(), 100);  // not before the tick
  Timer3Tick();
  EXPECT_EQ(Form5().ActiveSubtitlePage(), 888);
  EXPECT_EQ(DrawnTexts().back(), Shown("")) << "row 23";
  EXPECT_EQ(DrawnTexts()[DrawnTexts().size() - 4], Shown("  huit"));
}

TEST_F(SubtitleRender, TheWindowIsASeeThroughTopmostFrameWithoutInput) {
  const auto& options = Headless(Form5().Window()).Options();
  EXPECT_EQ(options.border, ui::BorderStyle::kNone);
  EXPECT_TRUE(options.stay_on_top);
  EXPECT_TRUE(options.transparent_black);
  EXPECT_FALSE(options.takes_input);
  EXPECT_EQ(options.color, (ui::Rgb{0, 0, 0}));
  EXPECT_EQ(WindowBounds(), (ui::Bounds{0, 0, 1280, 512}));
  EXPECT_EQ(Form5().Image1().Align(), ui::ImageAlign::kClient);
}

// 40 cells of a font too wide for the display are drawn in the largest size
// of it that fits; the setting keeps the size the user chose. The window
// goes to the display of the host's window.
TEST_F(SubtitleRender, TheWindowNeverRunsOffTheHostsDisplay) {
  struct Case {
    const char* name;
    ui::Bounds host;     // where the host's window is
    ui::Bounds display;  // the display it is on
    int drawn_height;    // the largest whose cells (half as wide) fit: 40 * (h / 2 + 2) <= width
  };
  const ui::Monitor second{{1280, 0, 1024, 768}, {1280, 0, 1024, 768}};
  backend.monitors.push_back(second);
  const Case cases[] = {
      {"primary", {100, 100, 800, 600}, {0, 0, 1280, 1024}, 61},
      {"second", {1400, 100, 800, 600}, second.area, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.other_windows[0x1111] = c.host;  // the plug-in's HostWindow
    ChooseSubtitleFontOfHeight(80);  // 40 * (40 + 2) = 1680 pixels at its own size
    Enable();
    Timer3Tick();
    EXPECT_EQ(WindowBounds().left, c.display.left);
    EXPECT_EQ(WindowBounds().top, c.display.top + c.display.height / 2);
    EXPECT_LE(WindowBounds().width, c.display.width);
    EXPECT_EQ(ui::headless::FontHeight(SubtitleLog().Texts().back().font), c.drawn_height);
    EXPECT_EQ(Form1().SubtitleFont().height, 80);
    EXPECT_EQ(Form1().SpinEdit1().Value(), 60);
    ChooseFromTray({5});
  }
}

TEST_F(SubtitleRender, ATickThatWouldDrawTheSameDrawsNothing) {
  FeedPage(1, 0x00, {{20, Boxed("Same words")}});
  Enable();
  Timer3Tick();  // sized for the font now
  auto& image = static_cast<ui::headless::HeadlessImage&>(Form5().Image1());
  const size_t texts = SubtitleLog().Texts().size();
  const int shown = image.Invalidations();
  Timer3Tick();
  Timer3Tick();
  EXPECT_EQ(SubtitleLog().Texts().size(), texts);
  EXPECT_EQ(image.Invalidations(), shown);

  FeedPage(1, 0x00, {{21, Boxed("New words")}});
  Timer3Tick();
  EXPECT_EQ(SubtitleLog().Texts().size(), texts + 4);
  EXPECT_EQ(DrawnTexts()[DrawnTexts().size() - 3], Shown("  New words"));
  EXPECT_EQ(image.Invalidations(), shown + 1);
}

// Subtitles moved up over text at the bottom of the picture: the window
// grows upwards from the rows 20..23 place, each row at its own height.
TEST_F(SubtitleRender, BoxedTextAboveRow20GrowsTheWindowUpwards) {
  ChooseSubtitleFontOfHeight(20);
  Enable();
  Timer3Tick();  // sized for the font
  const int h = Form5().SubtitleCellHeight();
  const int bottom = WindowBounds().top + WindowBounds().height;
  FeedPage(1, 0x00, {{1, "unboxed, a TV hides it"}, {2, Boxed("First line")}, {3, Boxed("\x03" "second")},
                     {21, "not boxed either"}});
  SubtitleLog().ClearLog();
  Timer3Tick();
  std::vector<std::u16string> expected(22, Shown(""));  // rows 2..23
  expected[0] = Shown("  First line");
  expected[1] = Shown("   second");
  EXPECT_EQ(DrawnTexts(), expected);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(SubtitleLog().Texts()[i].y, static_cast<int>(i) * h) << "row " << i + 2;
  }
  EXPECT_EQ(WindowBounds().height, 22 * h);
  EXPECT_EQ(WindowBounds().top + WindowBounds().height, bottom) << "row 23 stays where it was";
  EXPECT_EQ(Form5().SubtitleImage().Height(), 22 * h);

  // Back to row 20..23 text: the window shrinks back down.
  FeedPage(1, 0x00, {{2, " "}, {3, " "}, {22, Boxed("low again")}});
  SubtitleLog().ClearLog();
  Timer3Tick();
  EXPECT_EQ(DrawnTexts().size(), 4u);
  EXPECT_EQ(WindowBounds().top, 1024 / 2);
  EXPECT_EQ(WindowBounds().height, 4 * h);
}

// In the default font the rows 1..23 are taller than half the display: the
// window starts at the display's top and never outgrows it.
TEST_F(SubtitleRender, AWindowOfManyRowsStaysOnItsDisplay) {
  Enable();
  FeedPage(1, 0x00, {{1, Boxed("top")}, {23, Boxed("bottom")}});
  Timer3Tick();
  SubtitleLog().ClearLog();
  FeedPage(1, 0x00, {{23, Boxed("bottom!")}});
  Timer3Tick();
  EXPECT_EQ(DrawnTexts().size(), 23u);
  EXPECT_EQ(WindowBounds().top, 0);
  EXPECT_LE(WindowBounds().height, 1024);
  EXPECT_EQ(WindowBounds().height, std::min(1024, 23 * Form5().SubtitleCellHeight()));
}

TEST_F(SubtitleRender, DoubleHeightRowsAreDrawnTwiceAsHighAndHideTheRowBelow) {
  Enable();
  Timer3Tick();
  FeedPage(1, 0x00, {{20, "\x0D\x0B\x0B" "Big words"}, {21, Boxed("lower half, never shown")},
                     {22, Boxed("small")}});
  SubtitleLog().ClearLog();
  Timer3Tick();
  const int h = Form5().SubtitleCellHeight();
  const auto& texts = SubtitleLog().Texts();
  ASSERT_EQ(texts.size(), 3u);  // rows 20, 22, 23
  EXPECT_EQ(texts[0].text, Shown("   Big words"));
  EXPECT_EQ(texts[0].y, 0);
  EXPECT_EQ(ui::headless::FontHeight(texts[0].font), 2 * h);
  EXPECT_EQ(ui::headless::ModelCharWidth(texts[0].font), ui::headless::ModelCharWidth(texts[1].font))
      << "double height keeps the width";
  EXPECT_EQ(texts[1].text, Shown("  small"));
  EXPECT_EQ(texts[1].y, 2 * h);
  EXPECT_EQ(ui::headless::FontHeight(texts[1].font), h);
}

// Two speakers in two colours: cream with the maroon outline by default,
// their teletext colours with the option; the box behind the text with the
// other. Both take effect at the command.
TEST_F(SubtitleRender, TheOptionsDrawTheBroadcastColoursAndABox) {
  Enable();
  Timer3Tick();
  FeedPage(1, 0x00, {{21, Boxed("\x03" "Yellow" "\x06" "Cyan")}});
  Timer3Tick();
  const int w = Form5().SubtitleCellWidth();
  ui::MenuItem& items = Form1().PopupMenu1().Items();
  struct Step {
    const char* what;
    size_t item;  // 0: none chosen
    bool colours_checked, box_checked;
    std::vector<std::pair<ui::Rgb, ui::Rgb>> row21_paths;  // brush, pen
    size_t boxes;  // fills beyond the cleared cells: one box, row 21's
  };
  const ui::Rgb cream{255, 251, 240}, maroon{128, 0, 0}, dark{16, 16, 16};
  const Step steps[] = {
      {"default", 0, false, false, {{cream, maroon}}, 0},
      {"colours", kSubtitleColoursIndex, true, false, {{{255, 255, 0}, dark}, {{0, 255, 255}, dark}}, 0},
      {"and box", kSubtitleBoxIndex, true, true, {{{255, 255, 0}, dark}, {{0, 255, 255}, dark}}, 1},
      {"box only", kSubtitleColoursIndex, false, true, {{cream, maroon}}, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    SubtitleLog().ClearLog();
    if (step.item != 0) ChooseFromTray({step.item});
    EXPECT_EQ(items.Item(kSubtitleColoursIndex).Checked(), step.colours_checked);
    EXPECT_EQ(items.Item(kSubtitleBoxIndex).Checked(), step.box_checked);
    if (step.item == 0) continue;
    const auto& paths = SubtitleLog().Paths();
    ASSERT_EQ(paths.size(), 3 + step.row21_paths.size()) << "drawn at once";
    for (size_t i = 0; i < step.row21_paths.size(); ++i) {
      EXPECT_EQ(paths[1 + i].brush, step.row21_paths[i].first);
      EXPECT_EQ(paths[1 + i].pen, step.row21_paths[i].second);
    }
    if (step.row21_paths.size() == 2) {
      EXPECT_EQ(SubtitleLog().Texts()[2].x, 1 + 10 * w) << "the second speaker at its column";
    }
    EXPECT_EQ(SubtitleLog().FillCount(), 4u * 40u + step.boxes);
  }
}

}  // namespace
}  // namespace subtitles::test
