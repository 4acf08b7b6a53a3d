#pragma once
// In-memory backend for tests: forms are plain state, events run at once.
// Timers and mouse input happen when the test says so.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/backend.h"
#include "ui/headless/headless_canvas.h"
#include "ui/headless/headless_controls.h"
#include "ui/headless/headless_menu.h"

namespace ui::headless {

class HeadlessForm;
class HeadlessBackend;

class HeadlessImage final : public Image {
 public:
  HeadlessImage(HeadlessForm& form, ImageEvents& events);
  ~HeadlessImage() override;
  HeadlessImage(const HeadlessImage&) = delete;
  HeadlessImage& operator=(const HeadlessImage&) = delete;

  ui::Bitmap& Picture() override { return m_picture; }
  void Invalidate() override {
    ++m_invalidations;
    m_invalidated.push_back({0, 0, m_bounds.width, m_bounds.height});
  }
  void Invalidate(const Rect& area) override {
    ++m_invalidations;
    m_invalidated.push_back(area);
  }
  void SetAlign(ImageAlign align) override;
  ImageAlign Align() const override { return m_align; }
  Bounds GetBounds() const override { return m_bounds; }
  void SetBounds(const Bounds& bounds) override {
    if (m_align == ImageAlign::kNone) m_bounds = bounds;  // else the form decides
  }
  void SetCursor(Cursor cursor) override { m_cursor = cursor; }
  Cursor GetCursor() const override { return m_cursor; }

  // The mouse, as the user would use it.
  void Click(int x, int y) { m_events.ImageClick(x, y); }
  void DblClick(int x, int y) { m_events.ImageDblClick(x, y); }
  void MouseMove(int x, int y) { m_events.ImageMouseMove(x, y); }

  HeadlessBitmap& HeadlessPicture() { return m_picture; }
  int Invalidations() const { return m_invalidations; }
  // The areas invalidated since the last clear, in order.
  std::vector<Rect>& Invalidated() { return m_invalidated; }
  void FollowClientArea();
  void DetachFromForm() { m_form = nullptr; }  // the form goes first

 private:
  HeadlessForm* m_form;
  ImageEvents& m_events;
  HeadlessBitmap m_picture;
  ImageAlign m_align = ImageAlign::kClient;
  Bounds m_bounds;
  Cursor m_cursor = Cursor::kDefault;
  int m_invalidations = 0;
  std::vector<Rect> m_invalidated;
};

class HeadlessForm final : public Form {
 public:
  HeadlessForm(const FormOptions& options, FormEvents& events, const HeadlessBackend& backend);
  ~HeadlessForm() override;

  void Show() override;
  void Hide() override;
  void Close() override;
  bool Showing() const override { return m_showing; }
  Bounds GetBounds() const override { return m_bounds; }
  void SetBounds(const Bounds& bounds) override;
  int ClientWidth() const override { return m_bounds.width; }
  int ClientHeight() const override { return m_bounds.height; }
  void SetStayOnTop(bool on_top) override { m_stay_on_top = on_top; }
  WindowState GetWindowState() const override { return m_state; }
  // Maximised fills its display's work area; Normal returns to the bounds before.
  void SetWindowState(WindowState state) override;
  void BringToFront() override { ++m_brought_to_front; }
  int BroughtToFront() const { return m_brought_to_front; }
  void SetBorderStyle(BorderStyle border) override { m_options.border = border; }
  BorderStyle GetBorderStyle() const override { return m_options.border; }
  std::wstring Caption() const override { return m_options.caption; }
  void Post(uint32_t code) override;
  std::unique_ptr<Image> CreateImage(ImageEvents& events) override;
  void SetTimer(uint32_t timer_id, uint32_t interval_ms) override;
  void KillTimer(uint32_t timer_id) override;
  void SetCursor(Cursor cursor) override { m_cursor = cursor; }
  Cursor GetCursor() const override { return m_cursor; }
  std::unique_ptr<Label> CreateLabel(int left, int top, const std::wstring& caption) override;
  std::unique_ptr<Button> CreateButton(const Bounds& bounds, const std::wstring& caption) override;
  std::unique_ptr<ComboBox> CreateComboBox(const Bounds& bounds) override;
  std::unique_ptr<Panel> CreatePanel(const Bounds& bounds) override;
  void SetPopupMenu(PopupMenu* menu) override { m_popup_menu = menu; }
  PopupMenu* ContextMenu() const { return m_popup_menu; }

  // The user's right click at a client position: the context menu opens
  // there while its auto-popup switch is on.
  void RightClick(int x, int y);

  // Runs the posts that have arrived, as the message loop would.
  void DeliverPosted();
  // Runs FormTimer when the timer is set; false when it is not.
  bool FireTimer(uint32_t timer_id);
  std::optional<uint32_t> TimerInterval(uint32_t timer_id) const;

  const FormOptions& Options() const { return m_options; }
  bool StayOnTop() const { return m_stay_on_top; }

 private:
  friend class HeadlessImage;

  FormOptions m_options;
  FormEvents& m_events;
  const HeadlessBackend& m_backend;
  Bounds m_bounds;
  Bounds m_normal_bounds;  // while minimised or maximised
  WindowState m_state = WindowState::kNormal;
  int m_brought_to_front = 0;
  bool m_showing = false;
  bool m_stay_on_top = false;
  Cursor m_cursor = Cursor::kDefault;
  std::map<uint32_t, uint32_t> m_timers;  // id -> interval
  std::vector<HeadlessImage*> m_images;
  PopupMenu* m_popup_menu = nullptr;
  std::mutex m_posted_lock;
  std::vector<uint32_t> m_posted;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(ScreenSize screen = {1920, 1080})
      : monitors{{{0, 0, screen.width, screen.height}, {0, 0, screen.width, screen.height}}} {}

  std::unique_ptr<Form> CreateForm(const FormOptions& options, FormEvents& events) override;
  ScreenSize Screen() const override { return {monitors[0].area.width, monitors[0].area.height}; }
  Monitor MonitorOf(const Form& form) const override;
  Monitor MonitorOfWindow(uintptr_t window) const override;
  int PixelsPerInch() const override { return pixels_per_inch; }

  // The displays, the primary one first, and where other programs' windows
  // are; a test may change them at any time.
  std::vector<Monitor> monitors;
  std::map<uintptr_t, Bounds> other_windows;
  int pixels_per_inch = 96;
  // The display whose area holds the centre of bounds, else the primary one.
  Monitor MonitorAt(const Bounds& bounds) const;
  std::unique_ptr<ui::Bitmap> CreateBitmap() override { return std::make_unique<HeadlessBitmap>(); }
  std::unique_ptr<PopupMenu> CreatePopupMenu(Form& owner) override;
  std::unique_ptr<TrayIcon> CreateTrayIcon(Form& owner) override;
  bool ChooseFontDialog(Form* owner, Font& font) override;

  // The user's answer to the next font dialogs: the chosen font, or nothing
  // for a cancel. Without it every dialog is cancelled. It runs while the
  // dialog is open, so it also sees the windows as they are meanwhile.
  std::function<std::optional<Font>(const Font& loaded)> font_dialog;
  struct FontDialogRecord {
    Font loaded;
    Form* owner = nullptr;
  };
  const std::vector<FontDialogRecord>& FontDialogs() const { return m_font_dialogs; }

  // Class names in creation order.
  const std::vector<std::wstring>& CreatedForms() const { return m_created; }
  // The next CreateForm of this class throws, to test a failing start-up.
  void FailNextCreate(std::wstring class_name) { m_fail_class = std::move(class_name); }

 private:
  std::vector<std::wstring> m_created;
  std::wstring m_fail_class;
  std::vector<FontDialogRecord> m_font_dialogs;
};

}  // namespace ui::headless
