#pragma once
// Child controls as the system's own window classes (STATIC, BUTTON,
// COMBOBOX). Their notifications reach the form, which hands them on.

#include <windows.h>

#include <functional>
#include <optional>

#include "ui/controls.h"
#include "ui/win32/unique_handle.h"

namespace ui::win32 {

class Win32Form;

class Win32Control {
 public:
  virtual ~Win32Control();
  Win32Control(const Win32Control&) = delete;
  Win32Control& operator=(const Win32Control&) = delete;

  HWND Handle() const { return m_window.get(); }
  // A WM_COMMAND notification from the control.
  virtual void Command(WORD /*code*/) {}
  // The text colour of a static control, for WM_CTLCOLORSTATIC.
  virtual std::optional<Rgb> TextColor() const { return std::nullopt; }
  virtual Cursor PointerShape() const { return Cursor::kDefault; }
  // The form is going first: the window goes with it.
  void DetachFromForm();

 protected:
  Win32Control(Win32Form& form, const wchar_t* window_class, DWORD style, const Bounds& bounds,
               const std::wstring& text);
  void ApplyFont(const Font& font);

  Win32Form* m_form;
  UniqueWindow m_window;
  UniqueFont m_font_handle;  // selected into the control: freed after it is replaced
};

class Win32Label final : public Label, public Win32Control {
 public:
  Win32Label(Win32Form& form, int left, int top, const std::wstring& caption, const Font& font);

  std::wstring Caption() const override { return m_caption; }
  void SetCaption(const std::wstring& caption) override;
  void SetFont(const Font& font) override;
  const Font& GetFont() const override { return m_font; }
  void SetCursor(Cursor cursor) override { m_cursor = cursor; }
  Cursor GetCursor() const override { return m_cursor; }
  void SetOnClick(std::function<void()> on_click) override { m_on_click = std::move(on_click); }
  Bounds GetBounds() const override { return m_bounds; }

  void Command(WORD code) override;
  std::optional<Rgb> TextColor() const override { return m_font.color; }
  Cursor PointerShape() const override { return m_cursor; }

 private:
  void AutoSize();

  std::wstring m_caption;
  Font m_font;
  Cursor m_cursor = Cursor::kDefault;
  std::function<void()> m_on_click;
  Bounds m_bounds;
};

class Win32Button final : public Button, public Win32Control {
 public:
  Win32Button(Win32Form& form, const Bounds& bounds, const std::wstring& caption, const Font& font);

  std::wstring Caption() const override { return m_caption; }
  void SetFont(const Font& font) override;
  const Font& GetFont() const override { return m_font; }
  void SetOnClick(std::function<void()> on_click) override { m_on_click = std::move(on_click); }
  void Click() override;
  Bounds GetBounds() const override { return m_bounds; }

  void Command(WORD code) override;

 private:
  std::wstring m_caption;
  Font m_font;
  std::function<void()> m_on_click;
  Bounds m_bounds;
};

class Win32ComboBox final : public ComboBox, public Win32Control {
 public:
  Win32ComboBox(Win32Form& form, const Bounds& bounds, const Font& font);

  void SetItems(const std::vector<std::wstring>& items) override;
  std::vector<std::wstring> Items() const override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  std::wstring Text() const override;
  void SetText(const std::wstring& text) override;
  void SetOnChange(std::function<void()> on_change) override { m_on_change = std::move(on_change); }
  Bounds GetBounds() const override { return m_bounds; }

  void Command(WORD code) override;

 private:
  std::function<void()> m_on_change;
  Bounds m_bounds;
};

class Win32Panel final : public Panel, public Win32Control {
 public:
  Win32Panel(Win32Form& form, const Bounds& bounds);
  Bounds GetBounds() const override { return m_bounds; }
  std::optional<Rgb> TextColor() const override { return Rgb{}; }

 private:
  Bounds m_bounds;
};

}  // namespace ui::win32
