/*
 * Runs the host's window: it answers the plug-in's filter requests, tunes channels, plays scripted
 * commands and steps, and paints a status text. Create starts the plug-in and tunes; a start
 * request then makes a Feeder, which calls the plug-in back from its own thread. Stopping a feeder
 * handles sent messages, so handlers can be re-entered and m_feeder and m_filter may change across
 * StopFeeder. Close stops the feeding first, then tells the plug-in, then destroys the window.
 */
#include "host/win32/main_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "ui/win32/dc_guards.h"
#include "ui/win32/tray_window.h"
#include "ui/win32/window_class.h"

namespace host::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OrvaneMdapiStandInHost";

// The host's own command ids stay below 40000, clear of the plug-in's.
constexpr UINT kIdExit = 100;
// Channel i has the id 1000 + i, so 1003 is the fourth channel. Ids outside this range, apart from
// kIdExit, are passed to the plug-in.
constexpr UINT kIdFirstChannel = 1000;
constexpr UINT kIdLastChannel = 39999;

constexpr UINT kRunNextCommand = WM_APP + 1;

constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT_PTR kQuitTimer = 2;
// Step i uses timer 100 + i, clear of the two ids above. Keep this the highest, since the number
// of steps is open-ended.
constexpr UINT_PTR kFirstStepTimer = 100;  // one timer per scripted step
constexpr UINT kStatusPeriodMs = 1000;  // the counters change with every payload: a repaint a second

// The digits are a minimum width: Hex(100, 4) gives 0x0064. Eight digits with the prefix and the
// terminator take 11 of the 16 places.
std::wstring Hex(std::uint32_t value, int digits) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%0*X", digits, value);
  return text;
}

std::wstring Pid(std::uint16_t pid) { return std::to_wstring(pid) + L" (" + Hex(pid, 4) + L")"; }

std::wstring Grouped(std::uint64_t value) {
  std::wstring digits = std::to_wstring(value);
  // Works from the right, so the positions still to come don't shift: 1234567 becomes 1234,567 at
  // 7, then 1,234,567 at 4, and stops at 1.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
  return digits;
}

}  // namespace

// Only takes over the settings; the window and the plug-in's start wait for Create. The plug-in is
// a plain pointer, so it must outlive this object.
MainWindow::MainWindow(StartupInfo info) : m_info(std::move(info)) {
  m_channel = m_info.options.channel;
  m_pending_commands.assign(m_info.options.commands.begin(), m_info.options.commands.end());
}

// A loop and not a single call, because a start request handled while one feeder stops can install
// the next.
MainWindow::~MainWindow() {
  // Stopping a feeder handles the messages sent meanwhile: the window goes after.
  while (m_feeder) StopFeeder();
  m_window.reset();
}

bool MainWindow::Create(HINSTANCE instance, int show, std::wstring& error) {
  const ui::win32::WindowClass window_class{
      instance, kClassName, &ui::win32::WindowProcOf<MainWindow>, 0, LoadCursorW(nullptr, IDC_ARROW),
      reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), LoadIconW(nullptr, IDI_APPLICATION)};
  // A second window in the same process (the tests) finds the class there.
  if (!ui::win32::RegisterWindowClass(window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = L"cannot register the window class: " + SystemMessage(GetLastError());
    return false;
  }

  const std::wstring title = std::wstring(kAppTitle) + L" - " + AnsiToWide(m_info.plugin_name);
  if (CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 780,
                      300, nullptr, nullptr, instance, this) == nullptr) {
    error = L"cannot create the main window: " + SystemMessage(GetLastError());
    return false;
  }
  // The handle was stored during CreateWindowExW, which was given this object as its creation
  // parameter, through AttachWindow.
  const HWND window = m_window.get();
  SetMenu(window, BuildMenuBar());
  ShowWindow(window, show);
  UpdateWindow(window);

  // The window has to exist first, because the plug-in is handed its handle to send requests to.
  // Tuning follows the start, so the plug-in hears of a channel only once it is running.
  m_start_result = m_info.plugin->Start(instance, window, kPluginId);
  Tune(m_channel);
  SetTimer(window, kStatusTimer, kStatusPeriodMs, nullptr);
  if (m_info.options.quit_after_seconds) {
    const double ms = *m_info.options.quit_after_seconds * 1000.0;
    // 2.5 seconds become 2500 ms. The cap of 2.0e9 ms, about 23 days, keeps the conversion within
    // UINT and below the longest period SetTimer accepts.
    SetTimer(window, kQuitTimer, static_cast<UINT>(std::min(ms, 2.0e9)), nullptr);
  }
  if (!m_pending_commands.empty()) PostMessageW(window, kRunNextCommand, 0, 0);
  for (size_t i = 0; i < m_info.options.steps.size(); ++i) {
    const double ms = m_info.options.steps[i].at_seconds * 1000.0;
    // A step at 0 seconds still asks for 1 ms, and so runs from the message loop, not from here.
    SetTimer(window, kFirstStepTimer + i, static_cast<UINT>(std::max(1.0, std::min(ms, 2.0e9))), nullptr);
  }
  return true;
}

// The popups belong to the bar once appended, and the bar to the window once SetMenu has taken it,
// so they need no cleanup here.
HMENU MainWindow::BuildMenuBar() {
  const HMENU bar = CreateMenu();
  const HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kIdExit, L"E&xit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");

  const HMENU channels = CreatePopupMenu();
  const auto& services = Services();
  // Services whose id would pass kIdLastChannel get no menu entry, as their ids would run into the
  // plug-in's.
  for (std::size_t i = 0; i < services.size() && kIdFirstChannel + i <= kIdLastChannel; ++i) {
    const std::wstring label = AnsiToWide(services[i].name) + L"\tPID " + Pid(services[i].teletext_pid);
    AppendMenuW(channels, MF_STRING, kIdFirstChannel + i, label.c_str());
  }
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(channels), L"&Channels");

  HMENU plugin_menu = LoadMenuA(m_info.plugin->module(), "EXTERN");
  if (plugin_menu != nullptr) {
    // A menu that is one popup and nothing else is shown as that popup.
    if (GetMenuItemCount(plugin_menu) == 1 && GetSubMenu(plugin_menu, 0) != nullptr) {
      const UniqueMenu outer(plugin_menu);
      plugin_menu = GetSubMenu(outer.get(), 0);
      // Detaches the popup without destroying it. Otherwise it would go with the outer menu, which
      // is destroyed at the end of this block, and the bar would be given a dead handle.
      RemoveMenu(outer.get(), 0, MF_BYPOSITION);
    }
    // Its first letter opens it from the keyboard; an '&' in the name stays one.
    std::string label = "&";
    // A&B becomes &A&&B, which shows as A&B with the first letter as its key. An empty name shows
    // as Plug-in.
    for (const char c : m_info.plugin_name.empty() ? std::string("Plug-in") : m_info.plugin_name) {
      label += c == '&' ? std::string("&&") : std::string(1, c);
    }
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(plugin_menu), label.c_str());
    m_plugin_menu = true;
  } else {
    Note(L"the plug-in has no EXTERN menu");
  }
  return bar;
}

// An index out of range changes nothing. Otherwise the channel and its menu mark are set before
// the plug-in is told, since it may send filter requests from inside that call.
void MainWindow::Tune(std::size_t channel) {
  const auto& services = Services();
  if (channel >= services.size()) return;
  m_channel = channel;
  CheckMenuRadioItem(GetMenu(m_window.get()), kIdFirstChannel,
                     kIdFirstChannel + static_cast<UINT>(services.size()) - 1,
                     kIdFirstChannel + static_cast<UINT>(channel), MF_BYCOMMAND);
  const Service& service = services[channel];
  m_info.plugin->ChannelChange(MakeChannelRecord(service.name, service.teletext_pid));
  RefreshStatus();
}

void MainWindow::OnCommand(UINT id) {
  if (id == kIdExit) {
    Close();
  } else if (id >= kIdFirstChannel && id <= kIdLastChannel) {
    const std::size_t channel = id - kIdFirstChannel;
    // Choosing the tuned channel again does nothing, so the plug-in isn't told of a change that
    // did not happen.
    if (channel != m_channel) Tune(channel);
  } else {
    m_info.plugin->MenuSelect(id);
  }
  RefreshStatus();
}

// Takes what it needs from the request, stops the old feeder, then starts a new one. The order
// matters: the request belongs to the sender and may be gone once the reply is given, so it isn't
// touched after that point.
LRESULT MainWindow::OnStartFilter(LPARAM request_address) {
  auto* request = reinterpret_cast<plugin::FilterRequest*>(request_address);
  if (request == nullptr) {
    Note(L"start filter without a request");
    return 0;
  }
  FilterState filter;
  filter.requested = true;
  filter.number = request->filter_number;
  // A transport stream PID has 13 bits; the mask drops whatever the request holds above them.
  filter.pid = request->pid & kMaxPid;
  // Bounded by the field's size, because a name that fills it has no terminator.
  filter.name.assign(request->name, strnlen(request->name, sizeof(request->name)));
  static_assert(sizeof(FilterCallbackFn) == sizeof(request->callback), "a 32-bit host");
  const auto callback = reinterpret_cast<FilterCallbackFn>(static_cast<std::uintptr_t>(request->callback));
  // Each start takes a fresh id before the old feeder is stopped, which lets StopFeeder tell
  // whether a newer start has replaced m_filter meanwhile.
  filter.running_id = m_next_running_id++;
  // Filled in before any early reply: the sender can read its id as soon as its SendMessage
  // returns.
  request->running_filter_id = filter.running_id;

  // A callback that sends us this from the feeder thread waits for the reply:
  // give it now, or stopping that feeder would wait forever.
  if (InSendMessage() && m_feeder && m_feeder->in_callback()) ReplyMessage(0);
  StopFeeder();
  if (m_feeder) return 0;  // a later start came in while the old feeder stopped

  PayloadOpener open = m_info.stream ? MemoryPayloads(*m_info.stream, filter.pid)
                                     : FilePayloads(m_info.stream_path, filter.pid, m_info.file.format);
  if (callback == nullptr) {
    Note(L"start filter without a callback: nothing fed");
    open = nullptr;
  } else {
    Note({});
  }
  const FeedPace pace{m_info.options.fast, m_info.options.speed, m_info.options.once};
  m_feeder = std::make_unique<Feeder>(std::move(open), callback, filter.running_id, pace);
  filter.running = m_feeder->Start();
  if (!filter.running) {
    Note(L"cannot start the feeder thread: " + SystemMessage(GetLastError()));
    m_feeder.reset();
  }
  // Stored even when the thread could not be made, so the status shows the request as stopped
  // instead of as never made.
  m_filter = std::move(filter);
  RefreshStatus();
  return 0;
}

// Only the id now running is accepted. If 0x00A10001 was replaced by 0x00A10002, a late stop for
// the first leaves the second feeding.
LRESULT MainWindow::OnStopFilter(LPARAM running_id) {
  const DWORD id = static_cast<DWORD>(running_id);
  if (!m_filter.running || id != m_filter.running_id) {
    Note(L"stop filter for RunningFilterId " + Hex(id, 8) + L", which is not running");
    RefreshStatus();
    return 0;
  }
  if (InSendMessage() && m_feeder && m_feeder->in_callback()) ReplyMessage(0);
  StopFeeder();
  RefreshStatus();
  return 0;
}

void MainWindow::StopFeeder() {
  if (!m_feeder) return;
  // Taken out of the member before the wait, so a request handled during Stop finds no feeder: it
  // can't stop this one twice, and can install its own.
  const std::unique_ptr<Feeder> feeder = std::move(m_feeder);
  const DWORD running_id = m_filter.running_id;
  feeder->Stop();
  // Stopping handles sent messages: a start handled meanwhile owns m_filter now.
  if (m_filter.running_id != running_id) return;
  // The final counts are copied once the thread has ended and before the feeder is destroyed at
  // the end of this method; the status and Summary read them from here afterwards.
  m_filter.bytes_fed = feeder->bytes_fed();
  m_filter.loops = feeder->loops();
  m_filter.running = false;
  if (const std::string failure = feeder->failure(); !failure.empty()) {
    Note(L"feeder failed: " + Utf8ToWide(failure));
  }
}

void MainWindow::Close() {
  if (m_closing) return;
  // Set before anything that can handle messages, so a second close arriving meanwhile returns at
  // once and the plug-in's Exit is called once.
  m_closing = true;
  KillTimer(m_window.get(), kStatusTimer);
  KillTimer(m_window.get(), kQuitTimer);
  for (size_t i = 0; i < m_info.options.steps.size(); ++i) KillTimer(m_window.get(), kFirstStepTimer + i);
  // Remembered now because StopFeeder clears the flag. The plug-in gets FilterClose only if a
  // filter was running, and before Exit.
  const bool had_filter = m_filter.running;
  while (m_feeder) StopFeeder();
  if (had_filter) m_info.plugin->FilterClose();
  m_info.plugin->Exit();
  DestroyWindow(m_window.get());  // not detached first: WM_DESTROY ends the message loop
}

// Each entry is a label, a tab and its value; a line that starts with a tab continues the entry
// above. RefreshStatus also compares this text to decide on a repaint, so whatever is added here
// triggers one when it changes.
std::wstring MainWindow::StatusText() const {
  std::wstring text;
  text += L"Plug-in:\t" + AnsiToWide(m_info.plugin_name) + L"   " + m_info.plugin->path() +
          L"\r\n\tid " + Hex(static_cast<std::uint32_t>(kPluginId), 8) + L", On_Start wrote " +
          std::to_wstring(m_start_result) + (m_plugin_menu ? L"" : L", no EXTERN menu") + L"\r\n";

  text += L"File:\t" + m_info.stream_path + L"\r\n\t";
  if (m_info.stream) {
    const TransportStream& stream = *m_info.stream;
    text += Grouped(stream.file_size()) + L" bytes in memory, " + Grouped(stream.packet_count()) + L" packets";
  } else {
    text += Grouped(m_info.file.file_size) + L" bytes, read as it plays";
  }
  const InputFormat format = m_info.stream ? m_info.stream->format() : m_info.file.format;
  const bool from_tables = m_info.stream ? m_info.stream->from_tables() : m_info.file.from_tables;
  // T42 is tested first, so from_tables only matters for the other format.
  text += format == InputFormat::kT42 ? L", T42 packets as a bare teletext PID"
          : from_tables               ? L", services from PAT/PMT"
                                      : L", bare teletext PID";
  text += L"\r\n";

  const auto& services = Services();
  if (m_channel < services.size()) {
    const Service& service = services[m_channel];
    // Shown counting from 1, though m_channel and --channel count from 0: channel 0 of 3 reads "1
    // of 3".
    text += L"Channel:\t" + std::to_wstring(m_channel + 1) + L" of " + std::to_wstring(services.size()) +
            L": " + AnsiToWide(service.name);
    if (service.service_id != 0) text += L", service " + Hex(service.service_id, 4);
    text += L", teletext PID " + Pid(service.teletext_pid) + L"\r\n";
  }

  text += L"Filter:\t";
  if (!m_filter.requested) {
    text += L"none requested\r\n";
  } else {
    // Both are needed: while a feeder is being stopped, running is still true but m_feeder has
    // been moved out, and the counts then come from m_filter.
    const bool live = m_filter.running && m_feeder;
    text += std::wstring(live ? L"running" : L"stopped") + L", \"" + AnsiToWide(m_filter.name) +
            L"\" #" + std::to_wstring(m_filter.number) + L", PID " + Pid(m_filter.pid) +
            L", RunningFilterId " + Hex(m_filter.running_id, 8) + L"\r\n\tfed " +
            Grouped(live ? m_feeder->bytes_fed() : m_filter.bytes_fed) + L" bytes, " +
            std::to_wstring(PlayedLoops()) + L" loops, " +
            PaceText() + L"\r\n";
  }
  if (!m_note.empty()) text += L"Note:\t" + m_note + L"\r\n";
  return text;
}

// fast wins over any speed. Otherwise a speed of 2 with once reads "at 2 times the stream clock,
// once".
std::wstring MainWindow::PaceText() const {
  const HostOptions& o = m_info.options;
  std::wstring text = L"paced by the stream clock";
  if (o.fast) {
    text = L"as fast as possible";
  } else if (o.speed != 1.0) {
    wchar_t times[32];
    std::swprintf(times, 32, L"at %g times the stream clock", o.speed);
    text = times;
  }
  return o.once ? text + L", once" : text;
}

std::uint32_t MainWindow::PlayedLoops() const {
  return m_filter.running && m_feeder ? m_feeder->loops() : m_filter.loops;
}

std::string MainWindow::Summary() const {
  const bool live = m_filter.running && m_feeder;
  const std::uint64_t fed = live ? m_feeder->bytes_fed() : m_filter.bytes_fed;
  return "plug-in \"" + m_info.plugin_name + "\": fed " + std::to_string(fed) + " bytes, " +
         std::to_string(PlayedLoops()) + " loops\n";
}

// Holds one note at a time: a new one replaces the last, and an empty one removes the line. It
// does not repaint; the next RefreshStatus does, at the latest from the status timer.
void MainWindow::Note(std::wstring text) { m_note = std::move(text); }

const std::vector<Service>& MainWindow::Services() const {
  return m_info.stream ? m_info.stream->services() : m_info.file.services;
}

void MainWindow::RefreshStatus() {
  // Skips the repaint when the text is what was last drawn, which avoids flicker, and when there
  // is no window, as after Close.
  if (m_window && StatusText() != m_painted) InvalidateRect(m_window.get(), nullptr, TRUE);
}

void MainWindow::Paint(HDC dc) {
  // Kept as drawn, since RefreshStatus compares against it.
  m_painted = StatusText();
  RECT area;
  GetClientRect(m_window.get(), &area);
  InflateRect(&area, -10, -8);
  const ui::win32::SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  DRAWTEXTPARAMS tabs{};
  tabs.cbSize = sizeof(tabs);
  tabs.iTabLength = 10;
  // DT_NOPREFIX keeps an '&' in a path or name as it is. DT_TABSTOP makes the call use the tab
  // length of 10 average characters set above.
  DrawTextExW(dc, m_painted.data(), static_cast<int>(m_painted.size()), &area,
              DT_LEFT | DT_TOP | DT_EXPANDTABS | DT_TABSTOP | DT_NOPREFIX | DT_END_ELLIPSIS, &tabs);
}

void MainWindow::MessageFailed(const char* what) {
  Note(what != nullptr ? L"error: " + Utf8ToWide(what) : std::wstring(L"unknown error"));
}

// Scripted steps act on the plug-in's windows as a user would: through their
// messages, found by the viewer's window class.
void MainWindow::RunStep(const ScriptedStep& step) {
  // A step can come due while Close is still stopping the feeder; it must not act on a plug-in
  // that is being shut down.
  if (m_closing) return;
  if (step.kind == ScriptedStep::Kind::kCommand) {
    m_info.plugin->MenuSelect(step.value);
    RefreshStatus();
    return;
  }
  if (step.kind == ScriptedStep::Kind::kInput) {
    // Real keyboard input, a press and then a release, which goes to whichever window has the
    // focus. The kKey step below posts to the viewer instead.
    std::array<INPUT, 2> inputs{};
    for (INPUT& input : inputs) {
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = static_cast<WORD>(step.value);
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return;
  }
  if (step.kind == ScriptedStep::Kind::kTrayMenu) {
    // What the shell sends the tray icon's window on a right click.
    HWND tray = FindWindowW(ui::win32::kTrayWindowClassName, nullptr);
    if (tray == nullptr) {
      Note(L"scripted step: no tray icon");
      return;
    }
    // Posted, not sent: a menu opened in answer would keep a sent message from returning until it
    // closed.
    PostMessageW(tray, ui::win32::kTrayCallbackMessage, ui::win32::kTrayIconId, WM_RBUTTONUP);
    return;
  }
  HWND viewer = FindWindowW(L"TOrvaneTeletext", nullptr);
  if (viewer == nullptr) {
    Note(L"scripted step: no viewer window");
    return;
  }
  if (step.kind == ScriptedStep::Kind::kContextMenu) {
    RECT rect{};
    GetWindowRect(viewer, &rect);
    // WM_CONTEXTMENU takes screen coordinates, here the window's middle: edges 100 and 500 across,
    // 200 and 600 down, give (300, 400).
    PostMessageW(viewer, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer),
                 MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  } else if (step.kind == ScriptedStep::Kind::kKey) {
    SetForegroundWindow(viewer);
    PostMessageW(viewer, WM_KEYDOWN, step.value, 1);
    // A key release carries a repeat count of 1 with the two top bits set: the key was down and is
    // now going up.
    PostMessageW(viewer, WM_KEYUP, step.value, static_cast<LPARAM>(0xC0000001u));
  } else {
    // The click goes to the viewer's first child window, or to the viewer itself when it has none.
    HWND picture = GetWindow(viewer, GW_CHILD);
    HWND target = picture != nullptr ? picture : viewer;
    const LPARAM point = MAKELPARAM(20, 20);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(target, WM_LBUTTONUP, 0, point);
    // Windows reports the second press of a double-click as this message in place of another
    // WM_LBUTTONDOWN, so the sequence is down, up, double-click, up.
    PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    PostMessageW(target, WM_LBUTTONUP, 0, point);
  }
}

LRESULT MainWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_USER:
      if (wparam == kStartFilter) return OnStartFilter(lparam);
      if (wparam == kStopFilter) return OnStopFilter(lparam);
      Note(L"request " + Hex(static_cast<std::uint32_t>(wparam), 8) + L" not known: ignored");
      RefreshStatus();
      return 0;
    case WM_COMMAND:
      // The id is in the low word; the high word tells a menu from an accelerator and is not
      // needed.
      if (lparam == 0) OnCommand(LOWORD(wparam));  // menus and accelerators, not controls
      return 0;
    case kRunNextCommand:
      if (!m_pending_commands.empty() && !m_closing) {
        const std::uint32_t command = m_pending_commands.front();
        // Removed before the plug-in runs it, so a message loop inside MenuSelect can't run the
        // same command twice. The next is posted only after this one returns, which keeps them in
        // order.
        m_pending_commands.pop_front();
        m_info.plugin->MenuSelect(command);
        if (!m_pending_commands.empty()) PostMessageW(m_window.get(), kRunNextCommand, 0, 0);
        RefreshStatus();
      }
      return 0;
    case WM_TIMER:
      if (wparam == kQuitTimer) {
        Close();
      } else if (wparam == kStatusTimer) {
        RefreshStatus();
      } else if (wparam >= kFirstStepTimer && wparam < kFirstStepTimer + m_info.options.steps.size()) {
        // Windows timers repeat, so this one is ended before its step runs; each step then happens
        // once, even if it handles messages itself.
        KillTimer(m_window.get(), wparam);
        RunStep(m_info.options.steps[wparam - kFirstStepTimer]);
      }
      return 0;
    case WM_PAINT: {
      const ui::win32::PaintDc paint(m_window.get());
      Paint(paint.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_SIZE:
      InvalidateRect(m_window.get(), nullptr, TRUE);
      return 0;
    case WM_CLOSE:
      // Handled here because DefWindowProcW would destroy the window straight away, before the
      // feeder is stopped and the plug-in told.
      Close();
      return 0;
    case WM_DESTROY:
      // Ends the message loop, which lets the program go on to its summary and exit.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace host::win32
