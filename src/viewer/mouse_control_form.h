#pragma once
// TForm6, the small always-on-top window that drives the viewer by mouse:
// the same page rules as the viewer's keys, without the recent-pages list.

#include <memory>
#include <vector>

#include "ui/backend.h"
#include "ui/controls.h"
#include "ui/platform.h"

namespace viewer {

class TOrvaneTeletext;

class TForm6 final : public ui::FormEvents {
 public:
  // The viewer is created before this window.
  TForm6(ui::Backend& backend, ui::Platform& platform, TOrvaneTeletext& viewer);
  ~TForm6();

  ui::Form& Window() { return *m_form; }

  void FormShow() override;

  void BitBtn1Click();  // "Page +"
  void BitBtn2Click();  // "Page -"
  void BitBtn3Click();  // "Su Page +"
  void BitBtn4Click();  // "Su Page -"
  void BitBtn5Click();  // "Page +10"
  void BitBtn6Click();  // "Page -10"
  void BitBtn7Click();  // "Home"
  void ComboBox1Change();

  ui::ComboBox& ComboBox1() { return *m_combo_box; }
  ui::Button& Button(size_t index) { return *m_buttons[index]; }  // BitBtn1..7 at 0..6
  ui::Label& Label1() { return *m_label; }

 private:
  void Command(std::string_view name);

  ui::Backend& m_backend;
  ui::Platform& m_platform;  // the page box's error message
  TOrvaneTeletext& m_viewer;
  std::unique_ptr<ui::Form> m_form;
  // The controls go before the form.
  std::unique_ptr<ui::Label> m_label;
  std::unique_ptr<ui::ComboBox> m_combo_box;
  std::vector<std::unique_ptr<ui::Button>> m_buttons;
};

}  // namespace viewer
