#pragma once
// Controls for tests: plain state, and the user's clicks and typing are
// calls the test makes.

#include <functional>

#include "ui/controls.h"

namespace ui::headless {

class HeadlessLabel final : public Label {
 public:
  HeadlessLabel(int left, int top, const std::wstring& caption, const Font& font);

  std::wstring Caption() const override { return m_caption; }
  void SetCaption(const std::wstring& caption) override;
  void SetFont(const Font& font) override;
  const Font& GetFont() const override { return m_font; }
  void SetCursor(Cursor cursor) override { m_cursor = cursor; }
  Cursor GetCursor() const override { return m_cursor; }
  void SetOnClick(std::function<void()> on_click) override { m_on_click = std::move(on_click); }
  Bounds GetBounds() const override { return m_bounds; }

  void Click();  // as the user's click

 private:
  void AutoSize();

  std::wstring m_caption;
  Font m_font;
  Cursor m_cursor = Cursor::kDefault;
  std::function<void()> m_on_click;
  Bounds m_bounds;
};

class HeadlessButton final : public Button {
 public:
  HeadlessButton(const Bounds& bounds, const std::wstring& caption, const Font& font)
      : m_bounds(bounds), m_caption(caption), m_font(font) {}

  std::wstring Caption() const override { return m_caption; }
  void SetFont(const Font& font) override { m_font = font; }
  const Font& GetFont() const override { return m_font; }
  void SetOnClick(std::function<void()> on_click) override { m_on_click = std::move(on_click); }
  void Click() override;
  Bounds GetBounds() const override { return m_bounds; }

 private:
  Bounds m_bounds;
  std::wstring m_caption;
  Font m_font;
  std::function<void()> m_on_click;
};

class HeadlessComboBox final : public ComboBox {
 public:
  explicit HeadlessComboBox(const Bounds& bounds) : m_bounds(bounds) {}

  void SetItems(const std::vector<std::wstring>& items) override;
  std::vector<std::wstring> Items() const override { return m_items; }
  int ItemIndex() const override { return m_index; }
  void SetItemIndex(int index) override;
  std::wstring Text() const override { return m_text; }
  void SetText(const std::wstring& text) override;
  void SetOnChange(std::function<void()> on_change) override { m_on_change = std::move(on_change); }
  Bounds GetBounds() const override { return m_bounds; }

  // The user picks item index from the list: the text follows, the handler runs.
  void Choose(int index);

 private:
  Bounds m_bounds;
  std::vector<std::wstring> m_items;
  int m_index = -1;
  std::wstring m_text;
  std::function<void()> m_on_change;
};

class HeadlessPanel final : public Panel {
 public:
  explicit HeadlessPanel(const Bounds& bounds) : m_bounds(bounds) {}
  Bounds GetBounds() const override { return m_bounds; }

 private:
  Bounds m_bounds;
};

}  // namespace ui::headless
