#include "viewer/mouse_control_form.h"

#include <array>

#include "viewer/viewer_form.h"

namespace viewer {
namespace {

struct ButtonSpec {
  ui::Bounds bounds;
  const wchar_t* caption;
};

// BitBtn1 to BitBtn7, where the window lays them out.
constexpr std::array<ButtonSpec, 7> kButtons{{
    {{5, 55, 65, 25}, L"Page +"},
    {{75, 55, 66, 25}, L"Page -"},
    {{5, 86, 65, 25}, L"Su Page +"},
    {{75, 86, 66, 25}, L"Su Page -"},
    {{5, 117, 65, 25}, L"Page +10"},
    {{76, 117, 66, 25}, L"Page -10"},
    {{77, 24, 67, 25}, L"Home"},
}};

ui::Font WindowFont(bool bold) {
  ui::Font font;
  font.name = L"Tahoma";
  font.SetSize(8);
  font.style.bold = bold;
  return font;
}

}  // namespace

TForm6::TForm6(ui::Backend& backend, ui::Platform& platform, TOrvaneTeletext& viewer)
    : m_backend(backend), m_platform(platform), m_viewer(viewer) {
  ui::FormOptions options;
  options.class_name = L"TForm6";
  options.caption = L"Mouse control";
  options.client_width = 147;
  options.client_height = 149;
  options.border = ui::BorderStyle::kToolWindow;
  options.stay_on_top = true;
  m_form = backend.CreateForm(options, *this);

  m_label = m_form->CreateLabel(5, 8, L"Quick magazine  selection");
  m_label->SetFont(WindowFont(false));
  m_combo_box = m_form->CreateComboBox({5, 24, 66, 21});
  m_combo_box->SetItems({L"100", L"200", L"300", L"400", L"500", L"600", L"700", L"800"});
  m_combo_box->SetItemIndex(0);
  m_combo_box->SetOnChange([this] { ComboBox1Change(); });

  using Handler = void (TForm6::*)();
  constexpr std::array<Handler, 7> kHandlers{&TForm6::BitBtn1Click, &TForm6::BitBtn2Click,
                                             &TForm6::BitBtn3Click, &TForm6::BitBtn4Click,
                                             &TForm6::BitBtn5Click, &TForm6::BitBtn6Click,
                                             &TForm6::BitBtn7Click};
  for (size_t i = 0; i < kButtons.size(); ++i) {
    auto button = m_form->CreateButton(kButtons[i].bounds, kButtons[i].caption);
    button->SetFont(WindowFont(true));
    button->SetOnClick([this, handler = kHandlers[i]] { (this->*handler)(); });
    m_buttons.push_back(std::move(button));
  }
}

TForm6::~TForm6() {
  m_buttons.clear();
  m_combo_box.reset();
  m_label.reset();
}

// Bottom right of the work area of the viewer's display, above the taskbar.
void TForm6::FormShow() {
  const ui::Bounds area = m_backend.MonitorOf(m_viewer.Window()).work_area;
  ui::Bounds bounds = m_form->GetBounds();
  bounds.top = area.top + area.height - bounds.height;
  bounds.left = area.left + area.width - bounds.width;
  m_form->SetBounds(bounds);
}

void TForm6::Command(std::string_view name) { m_viewer.RunViewerCommand(name); }

void TForm6::BitBtn1Click() { Command("Up"); }
void TForm6::BitBtn2Click() { Command("Down"); }
void TForm6::BitBtn3Click() { Command("Right"); }
void TForm6::BitBtn4Click() { Command("Left"); }
void TForm6::BitBtn5Click() { Command("ProgUp"); }
void TForm6::BitBtn6Click() { Command("ProgDown"); }
void TForm6::BitBtn7Click() { Command("RCL"); }

void TForm6::ComboBox1Change() {
  const PageBoxChoice choice = ChoosePageFromText(m_combo_box->Text());
  if (!choice.error_message.empty()) {
    m_platform.ShowMessage(choice.error_message);
    return;
  }
  if (choice.page != 0) m_viewer.ShowPage(choice.page);
}

}  // namespace viewer
