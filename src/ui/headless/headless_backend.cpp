#include "ui/headless/headless_backend.h"

#include <algorithm>
#include <stdexcept>

namespace ui::headless {

HeadlessImage::HeadlessImage(HeadlessForm& form, ImageEvents& events)
    : m_form(&form), m_events(events) {
  form.m_images.push_back(this);
  FollowClientArea();
}

HeadlessImage::~HeadlessImage() {
  if (m_form != nullptr) std::erase(m_form->m_images, this);
}

void HeadlessImage::SetAlign(ImageAlign align) {
  m_align = align;
  FollowClientArea();
}

void HeadlessImage::FollowClientArea() {
  if (m_align == ImageAlign::kClient && m_form != nullptr) {
    m_bounds = {0, 0, m_form->ClientWidth(), m_form->ClientHeight()};
  }
}

HeadlessForm::HeadlessForm(const FormOptions& options, FormEvents& events,
                           const HeadlessBackend& backend)
    : m_options(options), m_events(events), m_backend(backend), m_stay_on_top(options.stay_on_top) {
  const ScreenSize screen = backend.Screen();
  // The headless frame has no border: outer size equals client size.
  m_bounds = {options.left, options.top, options.client_width, options.client_height};
  if (options.placement == Placement::kScreenCenter) {
    m_bounds.left = (screen.width - m_bounds.width) / 2;
    m_bounds.top = (screen.height - m_bounds.height) / 2;
  }
}

HeadlessForm::~HeadlessForm() {
  for (HeadlessImage* image : m_images) image->DetachFromForm();
}

void HeadlessForm::Show() {
  if (m_showing) return;
  m_showing = true;
  m_events.FormShow();
}

void HeadlessForm::Hide() {
  if (!m_showing) return;
  m_showing = false;
  m_events.FormHide();
}

void HeadlessForm::Close() {
  if (!m_events.FormCloseQuery()) return;
  m_events.FormClose();
  Hide();
}

void HeadlessForm::SetBounds(const Bounds& bounds) {
  const bool resized = bounds.width != m_bounds.width || bounds.height != m_bounds.height;
  const bool moved = bounds.left != m_bounds.left || bounds.top != m_bounds.top;
  m_bounds = bounds;
  if (resized) {
    for (HeadlessImage* image : m_images) image->FollowClientArea();
    m_events.FormResize();
  }
  if (moved) m_events.FormMove();
}

void HeadlessForm::SetWindowState(WindowState state) {
  if (state == m_state) return;
  if (m_state == WindowState::kNormal) m_normal_bounds = m_bounds;
  m_state = state;
  if (state == WindowState::kMaximized) {
    SetBounds(m_backend.MonitorAt(m_normal_bounds).work_area);
  } else if (state == WindowState::kNormal) {
    SetBounds(m_normal_bounds);
  }
}

void HeadlessForm::Post(uint32_t code) {
  std::lock_guard guard(m_posted_lock);
  m_posted.push_back(code);
}

void HeadlessForm::DeliverPosted() {
  std::vector<uint32_t> posted;
  {
    std::lock_guard guard(m_posted_lock);
    posted.swap(m_posted);
  }
  for (uint32_t code : posted) m_events.FormPosted(code);
}

std::unique_ptr<Image> HeadlessForm::CreateImage(ImageEvents& events) {
  return std::make_unique<HeadlessImage>(*this, events);
}

void HeadlessForm::SetTimer(uint32_t timer_id, uint32_t interval_ms) {
  m_timers[timer_id] = interval_ms;
}

void HeadlessForm::KillTimer(uint32_t timer_id) { m_timers.erase(timer_id); }

bool HeadlessForm::FireTimer(uint32_t timer_id) {
  if (!m_timers.contains(timer_id)) return false;
  m_events.FormTimer(timer_id);
  return true;
}

std::optional<uint32_t> HeadlessForm::TimerInterval(uint32_t timer_id) const {
  const auto found = m_timers.find(timer_id);
  if (found == m_timers.end()) return std::nullopt;
  return found->second;
}

std::unique_ptr<Label> HeadlessForm::CreateLabel(int left, int top, const std::wstring& caption) {
  return std::make_unique<HeadlessLabel>(left, top, caption, m_options.font);
}

std::unique_ptr<Button> HeadlessForm::CreateButton(const Bounds& bounds, const std::wstring& caption) {
  return std::make_unique<HeadlessButton>(bounds, caption, m_options.font);
}

std::unique_ptr<ComboBox> HeadlessForm::CreateComboBox(const Bounds& bounds) {
  return std::make_unique<HeadlessComboBox>(bounds);
}

std::unique_ptr<Panel> HeadlessForm::CreatePanel(const Bounds& bounds) {
  return std::make_unique<HeadlessPanel>(bounds);
}

void HeadlessForm::RightClick(int x, int y) {
  if (m_popup_menu != nullptr && m_popup_menu->AutoPopup()) {
    m_popup_menu->Popup(m_bounds.left + x, m_bounds.top + y);
  }
}

std::unique_ptr<PopupMenu> HeadlessBackend::CreatePopupMenu(Form& /*owner*/) {
  return std::make_unique<HeadlessPopupMenu>();
}

std::unique_ptr<TrayIcon> HeadlessBackend::CreateTrayIcon(Form& /*owner*/) {
  return std::make_unique<HeadlessTrayIcon>();
}

bool HeadlessBackend::ChooseFontDialog(Form* owner, Font& font) {
  m_font_dialogs.push_back({font, owner});
  if (!font_dialog) return false;
  const std::optional<Font> chosen = font_dialog(font);
  if (!chosen) return false;
  font = *chosen;
  return true;
}

std::unique_ptr<Form> HeadlessBackend::CreateForm(const FormOptions& options, FormEvents& events) {
  if (!m_fail_class.empty() && m_fail_class == options.class_name) {
    m_fail_class.clear();
    throw std::runtime_error("form creation failed");
  }
  m_created.push_back(options.class_name);
  return std::make_unique<HeadlessForm>(options, events, *this);
}

Monitor HeadlessBackend::MonitorAt(const Bounds& bounds) const {
  const int x = bounds.left + bounds.width / 2;
  const int y = bounds.top + bounds.height / 2;
  for (const Monitor& monitor : monitors) {
    const Bounds& area = monitor.area;
    if (x >= area.left && x < area.left + area.width && y >= area.top && y < area.top + area.height) {
      return monitor;
    }
  }
  return monitors[0];
}

Monitor HeadlessBackend::MonitorOf(const Form& form) const { return MonitorAt(form.GetBounds()); }

Monitor HeadlessBackend::MonitorOfWindow(uintptr_t window) const {
  const auto found = other_windows.find(window);
  return found != other_windows.end() ? MonitorAt(found->second) : monitors[0];
}

}  // namespace ui::headless
