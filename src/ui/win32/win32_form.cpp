#include "ui/win32/win32_form.h"

#include <optional>
#include <stdexcept>

#include "ui/menu.h"
#include "ui/win32/dc_guards.h"
#include "ui/win32/win32_canvas.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_image.h"

namespace ui::win32 {
namespace {

// Private messages of the forms.
constexpr UINT kPostedMessage = WM_APP + 1;

DWORD FrameStyleFor(BorderStyle border) {
  switch (border) {
    case BorderStyle::kSizeable: return WS_OVERLAPPEDWINDOW;
    case BorderStyle::kToolWindow: return WS_CAPTION | WS_SYSMENU;
    case BorderStyle::kNone: return WS_POPUP;
  }
  return WS_OVERLAPPEDWINDOW;
}

// Images paint themselves: the form leaves their area alone.
DWORD StyleFor(BorderStyle border) { return FrameStyleFor(border) | WS_CLIPCHILDREN; }

DWORD ExStyleFor(const FormOptions& options) {
  DWORD ex_style = 0;
  if (options.border == BorderStyle::kToolWindow) ex_style |= WS_EX_TOOLWINDOW;
  if (options.stay_on_top) ex_style |= WS_EX_TOPMOST;
  if (options.transparent_black) ex_style |= WS_EX_LAYERED;
  if (!options.takes_input) ex_style |= WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  return ex_style;
}

}  // namespace

Win32Form::Win32Form(HINSTANCE instance, const FormOptions& options, FormEvents& events)
    : m_instance(instance), m_options(options), m_border(options.border) {
  const DWORD style = StyleFor(options.border);
  const DWORD ex_style = ExStyleFor(options);
  RECT frame{0, 0, options.client_width, options.client_height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int left = CW_USEDEFAULT;
  int top = CW_USEDEFAULT;
  if (options.placement == Placement::kScreenCenter) {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  } else if (options.placement == Placement::kDesigned) {
    left = options.left;
    top = options.top;
  }
  if (CreateWindowExW(ex_style, options.class_name.c_str(), options.caption.c_str(), style, left, top,
                      width, height, nullptr, nullptr, instance, this) == nullptr) {
    throw std::runtime_error("CreateWindowExW failed");
  }
  if (options.transparent_black) SetLayeredWindowAttributes(Handle(), RGB(0, 0, 0), 0, LWA_COLORKEY);
  m_events = &events;
}

Win32Form::~Win32Form() {
  for (Win32Image* image : m_images) image->DetachFromForm();
  for (Win32Control* control : m_controls) control->DetachFromForm();
}

void Win32Form::Show() {
  ShowWindow(m_window.get(), m_options.takes_input ? SW_SHOW : SW_SHOWNA);
  if (m_options.takes_input) SetForegroundWindow(m_window.get());
}

void Win32Form::Hide() { ShowWindow(m_window.get(), SW_HIDE); }

void Win32Form::Close() { SendMessageW(m_window.get(), WM_CLOSE, 0, 0); }

bool Win32Form::Showing() const { return IsWindowVisible(m_window.get()) != FALSE; }

Bounds Win32Form::GetBounds() const {
  RECT rect{};
  GetWindowRect(m_window.get(), &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Win32Form::SetBounds(const Bounds& bounds) {
  SetWindowPos(m_window.get(), nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

int Win32Form::ClientWidth() const {
  RECT rect{};
  GetClientRect(m_window.get(), &rect);
  return rect.right;
}

int Win32Form::ClientHeight() const {
  RECT rect{};
  GetClientRect(m_window.get(), &rect);
  return rect.bottom;
}

void Win32Form::SetStayOnTop(bool on_top) {
  SetWindowPos(m_window.get(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

WindowState Win32Form::GetWindowState() const {
  if (IsIconic(m_window.get())) return WindowState::kMinimized;
  if (IsZoomed(m_window.get())) return WindowState::kMaximized;
  return WindowState::kNormal;
}

void Win32Form::SetWindowState(WindowState state) {
  if (state == GetWindowState()) return;
  constexpr int kShowCommands[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
  ShowWindow(m_window.get(), kShowCommands[static_cast<size_t>(state)]);
}

void Win32Form::BringToFront() {
  BringWindowToTop(m_window.get());
  SetForegroundWindow(m_window.get());
}

void Win32Form::SetBorderStyle(BorderStyle border) {
  m_border = border;
  const LONG_PTR visible = GetWindowLongPtrW(m_window.get(), GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(m_window.get(), GWL_STYLE, static_cast<LONG_PTR>(StyleFor(border)) | visible);
  SetWindowPos(m_window.get(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

std::wstring Win32Form::Caption() const {
  wchar_t text[256] = {};
  GetWindowTextW(m_window.get(), text, 256);
  return text;
}

void Win32Form::Post(uint32_t code) {
  PostMessageW(m_window.get(), kPostedMessage, code, 0);
}

std::unique_ptr<Image> Win32Form::CreateImage(ImageEvents& events) {
  auto image = std::make_unique<Win32Image>(m_instance, *this, m_options.color, events);
  // Over the controls created before it, as a later control would be.
  SetWindowPos(image->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return image;
}

void Win32Form::SetTimer(uint32_t timer_id, uint32_t interval_ms) {
  ::SetTimer(m_window.get(), timer_id, interval_ms, nullptr);
}

void Win32Form::KillTimer(uint32_t timer_id) { ::KillTimer(m_window.get(), timer_id); }

void Win32Form::SetCursor(Cursor cursor) {
  if (cursor == m_cursor) return;
  m_cursor = cursor;
  // Under a pointer that does not move, the shape changes now, not at the next move.
  POINT pointer{};
  if (!GetCursorPos(&pointer)) return;
  HWND under = WindowFromPoint(pointer);
  if (under == m_window.get()) {
    ::SetCursor(SystemCursor(cursor));
    return;
  }
  for (const Win32Image* image : m_images) {
    if (image->Handle() == under && image->GetCursor() == Cursor::kDefault) {
      ::SetCursor(SystemCursor(cursor));
    }
  }
}

std::unique_ptr<Label> Win32Form::CreateLabel(int left, int top, const std::wstring& caption) {
  return std::make_unique<Win32Label>(*this, left, top, caption, m_options.font);
}

std::unique_ptr<Button> Win32Form::CreateButton(const Bounds& bounds, const std::wstring& caption) {
  return std::make_unique<Win32Button>(*this, bounds, caption, m_options.font);
}

std::unique_ptr<ComboBox> Win32Form::CreateComboBox(const Bounds& bounds) {
  return std::make_unique<Win32ComboBox>(*this, bounds, m_options.font);
}

std::unique_ptr<Panel> Win32Form::CreatePanel(const Bounds& bounds) {
  return std::make_unique<Win32Panel>(*this, bounds);
}

Win32Control* Win32Form::ControlOf(HWND window) const {
  for (Win32Control* control : m_controls) {
    if (control->Handle() == window) return control;
  }
  return nullptr;
}

bool Win32Form::SetCursorFor(HWND window, HWND under, WORD hit) {
  if (under == window && hit == HTCLIENT) {
    ::SetCursor(SystemCursor(m_cursor));
    return true;
  }
  if (const Win32Control* control = ControlOf(under)) {
    if (control->PointerShape() != Cursor::kDefault) {
      ::SetCursor(SystemCursor(control->PointerShape()));
      return true;
    }
  }
  return false;
}

HBRUSH Win32Form::ColorStatic(HWND control_window, HDC dc) {
  const Win32Control* control = ControlOf(control_window);
  if (control == nullptr) return nullptr;
  const std::optional<Rgb> ink = control->TextColor();
  if (!ink) return nullptr;
  SetTextColor(dc, ToColorRef(*ink));
  SetBkColor(dc, ToColorRef(m_options.color));
  return Background();
}

HBRUSH Win32Form::Background() {
  if (!m_background) m_background.reset(CreateSolidBrush(ToColorRef(m_options.color)));
  return m_background.get();
}

void Win32Form::Paint(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  ::FillRect(dc, &client, Background());
}

LRESULT Win32Form::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wparam) {
        m_events->FormShow();
      } else {
        m_events->FormHide();
      }
      break;
    case WM_CLOSE:
      // Closing only hides: the window lives as long as the library.
      if (m_events->FormCloseQuery()) {
        m_events->FormClose();
        ShowWindow(window, SW_HIDE);
      }
      return 0;
    case WM_SIZE:
      for (Win32Image* image : m_images) image->FollowClientArea();
      m_events->FormResize();
      break;
    case WM_MOVE:
      m_events->FormMove();
      break;
    case WM_TIMER:
      m_events->FormTimer(static_cast<uint32_t>(wparam));
      return 0;
    case WM_SETCURSOR:
      if (SetCursorFor(window, reinterpret_cast<HWND>(wparam), LOWORD(lparam))) return TRUE;
      break;
    case WM_COMMAND:
      if (Win32Control* control = ControlOf(reinterpret_cast<HWND>(lparam))) {
        control->Command(HIWORD(wparam));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = ColorStatic(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_CONTEXTMENU:
      if (m_popup_menu != nullptr && m_popup_menu->AutoPopup()) {
        POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        if (lparam == -1) GetCursorPos(&at);  // from the keyboard
        m_popup_menu->Popup(at.x, at.y);
        return 0;
      }
      break;
    case WM_PAINT: {
      {
        const PaintDc paint(window);
        Paint(window, paint.get());
      }
      m_events->FormPaint();
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wparam));
      return 0;
    case kPostedMessage:
      m_events->FormPosted(static_cast<uint32_t>(wparam));
      return 0;
    case WM_KEYDOWN:
      m_events->FormKeyDown(static_cast<int>(wparam));
      return 0;
    case WM_SYSKEYDOWN:
      // Alt with a key, Alt alone and F10 are keys to the form too; the
      // default handling after it keeps Alt+F4 and the system menu.
      m_events->FormKeyDown(static_cast<int>(wparam));
      break;
    case WM_SYSCHAR:
      // No form has a menu bar, so an Alt+letter or Alt+digit finds no menu
      // item and would only beep at a key the form has taken; Alt+Space
      // still opens the system menu, and Enter restores a minimised form.
      if (wparam != L' ' && !IsIconic(window)) return 0;
      break;
    case WM_CHAR:
      m_events->FormKeyPress(static_cast<char16_t>(wparam));
      return 0;
    case WM_GETMINMAXINFO:
      if (m_options.min_width > 0 || m_options.min_height > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = m_options.min_width;
        info->ptMinTrackSize.y = m_options.min_height;
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      if (!m_options.takes_input) return MA_NOACTIVATE;
      break;
    case WM_NCHITTEST:
      if (!m_options.takes_input) return HTTRANSPARENT;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace ui::win32
