#include "subtitles/about_form.h"

#include <array>

namespace subtitles {
namespace {

constexpr int kPanelLeft = 4;
constexpr int kPanelTop = 4;

ui::Font Tahoma(int height, bool bold, ui::Rgb color) {
  ui::Font font;
  font.name = L"Tahoma";
  font.SetHeight(height);
  font.style.bold = bold;
  font.color = color;
  return font;
}

struct LabelPlace {
  int number;
  int left, top;  // inside the panel
};

constexpr std::array<LabelPlace, 12> kLabelPlaces{{
    {1, 8, 8},     {2, 16, 32},  {3, 16, 52},  {4, 16, 72},   {5, 16, 92},  {6, 16, 112},
    {7, 16, 132},  {11, 16, 151}, {12, 16, 172}, {10, 8, 201}, {9, 8, 227},  {8, 8, 246},
}};

// The texts in the order the window sets them.
struct LabelText {
  int number;
  const wchar_t* text;
};
constexpr std::array<LabelText, 12> kLabelTexts{{
    {1, L"Orvane-Teletext 1.30"},
    {2, L"-This is MD-API plugin to show teletext and TTX subtitles with DVB applications."},
    {3, L"-It supports level 1 and 1.5."},
    {4, L"-level 1 (G0 Primary Sets and Latin National Option Sub-sets)"},
    {5, L" Level 1.5 (G2 Supplementary Sets)."},
    {6, L"-Unicode is supported, including continues characters(Arabic for example)for both of "
        L"win9x and winnt."},
    {7, L"-Save all teletext pages in memory for fast navigation."},
    {11, L"-Can save current page as bmp."},
    {12, L"-Can use any font as long as it supports the desired language(Unicode) and or teletext "
         L"fonts."},
    {9, L"With my Best wishes"},
    {8, kContactName},
    {10, L"Thanks to everyone who tried the plug-in on their own channels and reported back."},
}};

}  // namespace

TForm01::TForm01(ui::Backend& backend, ui::Platform& platform) : m_platform(platform) {
  ui::FormOptions options;
  options.class_name = L"TForm01";
  options.caption = L"About";
  options.client_width = 516;
  options.client_height = 281;
  options.border = ui::BorderStyle::kToolWindow;
  options.stay_on_top = true;
  options.font = Tahoma(11, false, {0, 0, 0});
  m_form = backend.CreateForm(options, *this);

  m_panel = m_form->CreatePanel({kPanelLeft, kPanelTop, 509, 274});
  for (const LabelPlace& place : kLabelPlaces) {
    m_labels[place.number] =
        m_form->CreateLabel(kPanelLeft + place.left, kPanelTop + place.top, L"");
  }
  m_labels[1]->SetFont(Tahoma(13, true, {0, 0, 128}));
  m_labels[10]->SetFont(Tahoma(11, false, {0, 0, 0}));
  ui::Label& contact = *m_labels[8];
  contact.SetFont(Tahoma(13, true, {0, 0, 255}));
  contact.SetCursor(ui::Cursor::kHandPoint);
  contact.SetOnClick([this] { Label8Click(); });

  m_image = m_form->CreateImage(*this);
  m_image->SetAlign(ui::ImageAlign::kNone);
  m_image->SetBounds({kPanelLeft + 436, kPanelTop + 8, 66, 50});
  DrawPicture();
  FormCreate();
}

TForm01::~TForm01() = default;

ui::Label* TForm01::LabelNumber(int number) {
  if (number < 0 || number >= static_cast<int>(std::size(m_labels))) return nullptr;
  return m_labels[number].get();
}

void TForm01::FormCreate() {
  for (const LabelText& label : kLabelTexts) m_labels[label.number]->SetCaption(label.text);
}

void TForm01::Label8Click() { m_platform.ShellOpen(kContactLink); }

// A small teletext screen: the header row, the four colour keys and a
// large "TTX" in double height yellow.
void TForm01::DrawPicture() {
  ui::Bitmap& picture = m_image->Picture();
  ui::Canvas& canvas = picture.Canvas();
  canvas.SetBrush({0, 0, 0});
  picture.SetSize(66, 50);
  canvas.FillRect({0, 0, 66, 50}, {0, 0, 0});
  canvas.FillRect({2, 2, 20, 7}, {255, 255, 255});
  canvas.FillRect({24, 2, 64, 7}, {0, 255, 255});
  ui::Font big;
  big.name = L"Courier New";
  big.SetHeight(26);
  big.style.bold = true;
  big.color = {255, 255, 0};
  canvas.SetFont(big);
  canvas.TextOutput(9, 11, u"TTX", {0, 0, 0});
  const std::array<ui::Rgb, 4> keys{{{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 255, 255}}};
  for (size_t i = 0; i < keys.size(); ++i) {
    const int left = 2 + static_cast<int>(i) * 16;
    canvas.FillRect({left, 42, left + 14, 48}, keys[i]);
  }
  m_image->Invalidate();
}

}  // namespace subtitles
