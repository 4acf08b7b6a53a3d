#include "ui/win32/win32_controls.h"

#include <stdexcept>

#include "ui/win32/dc_guards.h"
#include "ui/win32/win32_form.h"
#include "ui/win32/win32_font.h"

namespace ui::win32 {
namespace {

// Room below a combo box for its list.
constexpr int kDropDownHeight = 200;

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return text;
}

}  // namespace

Win32Control::Win32Control(Win32Form& form, const wchar_t* window_class, DWORD style,
                           const Bounds& bounds, const std::wstring& text)
    : m_form(&form) {
  HWND window = CreateWindowExW(0, window_class, text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, bounds.left,
                                bounds.top, bounds.width, bounds.height, form.Handle(), nullptr,
                                form.Instance(), nullptr);
  if (window == nullptr) throw std::runtime_error("CreateWindowExW failed for a control");
  m_window.reset(window);
  // A new child would go below its siblings: later controls go on top, as
  // they are drawn over the panels created before them.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  form.AddControl(this);
}

Win32Control::~Win32Control() {
  if (m_form != nullptr) m_form->RemoveControl(this);
  m_window.reset();  // before the font it shows
}

void Win32Control::DetachFromForm() {
  m_window.release();  // DestroyWindow of the form takes it
  m_form = nullptr;
}

void Win32Control::ApplyFont(const Font& font) {
  const LOGFONTW description = ToLogFont(font, ScreenDpi());
  UniqueFont created(CreateFontIndirectW(&description));
  if (!created) return;
  if (m_window) SendMessageW(m_window.get(), WM_SETFONT, reinterpret_cast<WPARAM>(created.get()), TRUE);
  m_font_handle = std::move(created);
}

Win32Label::Win32Label(Win32Form& form, int left, int top, const std::wstring& caption,
                       const Font& font)
    : Win32Control(form, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, {left, top, 1, 1}, caption),
      m_caption(caption),
      m_font(font),
      m_bounds{left, top, 0, 0} {
  ApplyFont(m_font);
  AutoSize();
}

void Win32Label::SetCaption(const std::wstring& caption) {
  m_caption = caption;
  if (m_window) SetWindowTextW(m_window.get(), caption.c_str());
  AutoSize();
}

void Win32Label::SetFont(const Font& font) {
  m_font = font;
  ApplyFont(m_font);
  AutoSize();
}

void Win32Label::AutoSize() {
  if (!m_window) return;
  SIZE size{};
  {
    const WindowDc dc(m_window.get());
    if (!dc) return;
    const SelectedObject font(dc.get(), m_font_handle ? static_cast<HGDIOBJ>(m_font_handle.get())
                                                      : GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring measured = m_caption.empty() ? std::wstring(L" ") : m_caption;
    GetTextExtentPoint32W(dc.get(), measured.c_str(), static_cast<int>(measured.size()), &size);
  }
  m_bounds.width = m_caption.empty() ? 0 : size.cx;
  m_bounds.height = size.cy;
  SetWindowPos(m_window.get(), nullptr, m_bounds.left, m_bounds.top, m_bounds.width,
               m_bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Label::Command(WORD code) {
  // The second click of a double click comes as STN_DBLCLK alone: it is not
  // a click of its own, or a double click on a link would open it twice.
  if (code == STN_CLICKED && m_on_click) m_on_click();
}

Win32Button::Win32Button(Win32Form& form, const Bounds& bounds, const std::wstring& caption,
                         const Font& font)
    : Win32Control(form, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, bounds, caption),
      m_caption(caption),
      m_font(font),
      m_bounds(bounds) {
  ApplyFont(m_font);
}

void Win32Button::SetFont(const Font& font) {
  m_font = font;
  ApplyFont(m_font);
}

void Win32Button::Click() {
  if (m_on_click) m_on_click();
}

void Win32Button::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

Win32ComboBox::Win32ComboBox(Win32Form& form, const Bounds& bounds, const Font& font)
    : Win32Control(form, L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                   {bounds.left, bounds.top, bounds.width, bounds.height + kDropDownHeight}, L""),
      m_bounds(bounds) {
  ApplyFont(font);
}

void Win32ComboBox::SetItems(const std::vector<std::wstring>& items) {
  SendMessageW(m_window.get(), CB_RESETCONTENT, 0, 0);
  for (const std::wstring& item : items) {
    SendMessageW(m_window.get(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
}

std::vector<std::wstring> Win32ComboBox::Items() const {
  std::vector<std::wstring> items;
  const auto count = SendMessageW(m_window.get(), CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto length = SendMessageW(m_window.get(), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(m_window.get(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<size_t>(length));
    items.push_back(std::move(item));
  }
  return items;
}

int Win32ComboBox::ItemIndex() const {
  return static_cast<int>(SendMessageW(m_window.get(), CB_GETCURSEL, 0, 0));
}

void Win32ComboBox::SetItemIndex(int index) {
  SendMessageW(m_window.get(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::wstring Win32ComboBox::Text() const { return WindowText(m_window.get()); }

void Win32ComboBox::SetText(const std::wstring& text) {
  SetWindowTextW(m_window.get(), text.c_str());
  if (m_on_change) m_on_change();
}

void Win32ComboBox::Command(WORD code) {
  if (code == CBN_SELCHANGE) {
    // The edit field takes the chosen item only after this notification; the
    // handler must read the new text already.
    const auto index = SendMessageW(m_window.get(), CB_GETCURSEL, 0, 0);
    const std::vector<std::wstring> items = Items();
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
      SetWindowTextW(m_window.get(), items[static_cast<size_t>(index)].c_str());
    }
    if (m_on_change) m_on_change();
  } else if (code == CBN_EDITCHANGE) {
    if (m_on_change) m_on_change();
  }
}

// An empty static text: it paints its inside in the form's colour, which a
// frame-only static would leave undrawn.
Win32Panel::Win32Panel(Win32Form& form, const Bounds& bounds)
    : Win32Control(form, L"STATIC", SS_LEFT | SS_SUNKEN, bounds, L""), m_bounds(bounds) {
  // Behind everything placed on it.
  SetWindowPos(m_window.get(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace ui::win32
