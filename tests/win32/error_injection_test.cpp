// Damaged streams played by the stand-in host into the real DLL (its
// test-only build), in this process so the stores can be read back: a
// minute of bit errors or transport faults, then the same pages sent clean.
// The plug-in must keep running and drawing with bounded memory, store
// nothing outside pages 100..899 and slots 0..49, and show the clean pages
// clean. Faults thrown inside the plug-in must not stop the host.

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "stream/ts_reader.h"
#include "host/win32/main_window.h"
#include "host/win32/plugin.h"
#include "teletext/acquisition.h"
#include "ttxgen/description.h"
#include "ttxdump/dump.h"
#include "ttxgen/generator.h"
#include "ui/win32/dc_guards.h"
#include "ui/win32/unique_handle.h"
#include "win32/test_host.h"

namespace {

using namespace mdapi;
using test_support::ExeFolder;

constexpr int kDamageSeconds = 60;
constexpr int kCleanSeconds = 15;
constexpr double kSpeed = 10;  // times the stream clock
constexpr uint16_t kPid = 0x0101;
constexpr UINT kShowViewer = 40500;
constexpr const char* kServiceName = "Orvane Damage";

struct PageSpec {
  const char* number;
  int subpages;
};
constexpr PageSpec kPages[] = {{"100", 1}, {"101", 3}, {"150", 1}, {"200", 2}, {"345", 1}, {"899", 1}};

// Row texts of 40 plain characters, so the export can be compared as text.
std::string RowText(const std::string& page, int subpage, int row) {
  char text[41];
  std::snprintf(text, sizeof(text), "PAGE %s/%d ROW %02d %-22s", page.c_str(), subpage, row,
                row % 3 == 0 ? "CLEAN AFTER DAMAGE" : "ORVANE TELETEXT");
  return text;
}

// Every page sends all 24 rows: a row a damaged header put in the wrong
// place is then always written over by the clean transmission.
std::string Description() {
  std::string text = "duration ";
  text += std::to_string(kDamageSeconds + kCleanSeconds);
  text += "\nclock 20:15:00\nservice \"";
  text += kServiceName;
  text += "\"\n  id 1\n  pmt-pid 0x100\n  pid 0x101\n  units-per-frame 15\n  header \"ORVANE %p\"\n";
  for (const PageSpec& page : kPages) {
    text += "page " + std::string(page.number) + "\n";
    for (int sub = 1; sub <= page.subpages; ++sub) {
      if (page.subpages > 1) text += "  subpage\n";
      for (int row = 1; row <= 24; ++row) {
        text += "  row " + std::to_string(row) + " \"" + RowText(page.number, sub, row) + "\"\n";
      }
    }
  }
  return text;
}

std::vector<uint8_t> Stream(const ttxgen::GenerateOptions& options) {
  return ttxgen::GenerateStream(ttxgen::ParseDescription(Description()), options).bytes;
}

struct MemoryFigures {
  size_t working_set = 0;
  size_t private_bytes = 0;
};

MemoryFigures Memory() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof(counters));
  return {counters.WorkingSetSize, counters.PrivateUsage};
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A hash of what the window shows now, read from the screen.
uint64_t PictureHash(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  const int width = area.right, height = area.bottom;
  if (width <= 0 || height <= 0) return 0;
  const ui::win32::WindowDc screen(window);
  const ui::win32::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const ui::win32::UniqueBitmap bitmap(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const ui::win32::SelectedObject selected(memory.get(), bitmap.get());
  BitBlt(memory.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
  GdiFlush();
  uint64_t hash = 1469598103934665603ull;
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; bits != nullptr && i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
    hash = (hash ^ (pixels[i] & 0xFFFFFF)) * 1099511628211ull;
  }
  return hash;
}

// The stand-in host's window and feeder around the test-only DLL, as
// mdapi-host.exe runs them: the viewer opened by its menu command, the
// stream played once at ten times its clock.
class HostRun {
 public:
  explicit HostRun(std::vector<uint8_t> bytes)
      : m_stream(stream::TransportStream::Read(std::move(bytes))) {}

  // Runs until the stream has been played once; every tick runs on this
  // thread between messages, with the plug-in live. Returns false when the
  // host could not start.
  bool Play(const std::function<void(double seconds)>& tick, const std::function<void()>& at_end) {
    std::wstring error;
    // The host takes a path as the user gives it: beside this program.
    const std::wstring dll = test_support::ExeFolderW() + L"\\OrvaneTTX_testing.dll";
    m_plugin = host::win32::Plugin::Load(dll, error);
    if (!m_plugin) {
      ADD_FAILURE() << "cannot load the plug-in";
      return false;
    }
    m_after_load = Memory();
    host::win32::StartupInfo info;
    info.options.speed = kSpeed;
    info.options.once = true;
    info.options.commands = {kShowViewer};
    info.options.quiet = true;
    info.stream_path = L"damaged.ts";
    info.stream = &m_stream;
    info.plugin = m_plugin.get();
    info.plugin_name = m_plugin->SendDllIdName();
    host::win32::MainWindow window(std::move(info));
    if (!window.Create(GetModuleHandleW(nullptr), SW_SHOWNOACTIVATE, error)) {
      ADD_FAILURE() << "cannot create the host window";
      return false;
    }
    // Out of the viewer's way.
    SetWindowPos(window.window(), HWND_BOTTOM, 1100, 760, 780, 300, SWP_NOACTIVATE);

    const DWORD started = GetTickCount();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);
    bool ended = false;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER && message.hwnd == nullptr) {
        const MemoryFigures now = Memory();
        m_peak.working_set = std::max(m_peak.working_set, now.working_set);
        m_peak.private_bytes = std::max(m_peak.private_bytes, now.private_bytes);
        const double seconds = (GetTickCount() - started) / 1000.0;
        if (!ended) tick(seconds);
        const bool too_long = seconds > 3.0 * (kDamageSeconds + kCleanSeconds) / kSpeed + 30;
        if (!ended && (window.PlayedLoops() >= 1 || too_long)) {
          ended = true;
          EXPECT_FALSE(too_long) << "the stream did not play to its end";
          at_end();
          m_at_end = Memory();
          PostMessageW(window.window(), WM_CLOSE, 0, 0);
        }
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    return ended;
  }

  host::win32::Plugin& plugin() { return *m_plugin; }
  template <typename Fn>
  Fn Get(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_plugin->module(), name)));
  }
  const MemoryFigures& after_load() const { return m_after_load; }
  const MemoryFigures& peak() const { return m_peak; }
  const MemoryFigures& at_end() const { return m_at_end; }

 private:
  stream::TransportStream m_stream;
  std::unique_ptr<host::win32::Plugin> m_plugin;
  MemoryFigures m_after_load, m_peak, m_at_end;
};

// What the clean stream stores, by the same core outside the DLL.
class Reference {
 public:
  explicit Reference(std::vector<uint8_t> clean)
      : m_stream(stream::TransportStream::Read(std::move(clean))) {
    m_acquisition.SetActiveTeletextPid(kPid);
    m_acquisition.EnableStoring();
    for (const stream::TimedPayload& payload : m_stream.Payloads(kPid)) {
      m_acquisition.OnFilterData(payload.bytes.data(), static_cast<int32_t>(payload.bytes.size()));
    }
  }

  // The page/slot pairs the clean stream fills.
  std::vector<ttxdump::PageSlot> Slots() const { return ttxdump::StoredSlots(m_acquisition); }
  void Copy(int page, int slot, std::span<uint8_t, teletext::kSlotSize> out) const {
    m_acquisition.CopyPageSlot(page, slot, out);
  }

 private:
  stream::TransportStream m_stream;
  teletext::Acquisition m_acquisition;
};

struct DamageCase {
  const char* name;
  double bit_error_rate;
  ttxgen::TransportDamage damage;
};

std::string CaseName(const testing::TestParamInfo<DamageCase>& info) { return info.param.name; }

class ErrorInjection : public testing::TestWithParam<DamageCase> {};

TEST_P(ErrorInjection, KeepsRunningAndDrawingAndShowsTheCleanPagesClean) {
  const DamageCase& c = GetParam();
  ttxgen::GenerateOptions options;
  options.error_rate = c.bit_error_rate;
  options.damage = c.damage;
  options.damage_frames = kDamageSeconds * ttxgen::kFramesPerSecond;
  options.seed = 7;
  const Reference reference(Stream({}));
  const auto clean_slots = reference.Slots();
  ASSERT_EQ(clean_slots.size(), 9u);  // the pages of kPages, by subpage

  HostRun run(Stream(options));
  HWND viewer = nullptr;
  HWND image = nullptr;
  std::set<uint64_t> pictures;
  int unresponsive = 0;
  std::vector<std::string> exported;
  size_t damaged_slots = 0;
  const std::string folder = ExeFolder() + "\\Orvane Teletext";

  const bool played = run.Play(
      [&](double) {
        if (viewer == nullptr) viewer = FindWindowW(L"TOrvaneTeletext", nullptr);
        if (viewer == nullptr) return;
        if (image == nullptr) image = GetWindow(viewer, GW_CHILD);
        DWORD_PTR reply = 0;
        if (!SendMessageTimeoutW(viewer, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &reply)) ++unresponsive;
        if (image == nullptr) return;
        // A user paging up and back: each key redraws at once, whatever the
        // store holds by then.
        for (const WPARAM key : {VK_UP, VK_DOWN}) {
          SendMessageW(viewer, WM_KEYDOWN, key, 1);
          pictures.insert(PictureHash(image));
        }
      },
      [&] {
        // Nothing stored where no page may be: pages 900..999, and the
        // bytes after row 24 of every slot.
        const auto copy = run.Get<CopyPageSlotFn>("OrvaneTesting_CopyPageSlot");
        std::array<uint8_t, teletext::kSlotSize> got, want;
        size_t stray_bytes = 0;
        for (int page = 100; page <= 999; ++page) {
          for (int slot = 0; slot < teletext::kSubpageSlots; ++slot) {
            ASSERT_EQ(copy(page, slot, got.data()), 1);
            const bool filled = std::any_of(got.begin(), got.end(), [](uint8_t b) { return b != 0; });
            if (filled && std::find(clean_slots.begin(), clean_slots.end(), ttxdump::PageSlot{page, slot}) ==
                              clean_slots.end()) {
              ++damaged_slots;  // where damaged headers sent rows: fine, as broadcast
            }
            const auto first = page > teletext::kLastStoredPage ? got.begin() : got.begin() + 1000;
            stray_bytes += static_cast<size_t>(std::count_if(first, got.end(), [](uint8_t b) { return b != 0; }));
          }
        }
        EXPECT_EQ(stray_bytes, 0u);

        // Every slot the clean stream fills holds what it sent: the header's
        // text (not its control bytes or clock) and all 24 rows.
        for (const auto& [page, slot] : clean_slots) {
          ASSERT_EQ(copy(page, slot, got.data()), 1);
          reference.Copy(page, slot, want);
          EXPECT_TRUE(std::equal(got.begin() + 8, got.begin() + 32, want.begin() + 8)) << page << "/" << slot;
          EXPECT_TRUE(std::equal(got.begin() + 40, got.begin() + 1000, want.begin() + 40)) << page << "/" << slot;
        }

        // The page on screen, exported as its text.
        CreateDirectoryA(folder.c_str(), nullptr);
        WIN32_FIND_DATAA found;
        const std::string pattern = folder + "\\" + kServiceName + "_ *.txt";
        for (HANDLE search = FindFirstFileA(pattern.c_str(), &found); search != INVALID_HANDLE_VALUE;) {
          DeleteFileA((folder + "\\" + found.cFileName).c_str());
          if (!FindNextFileA(search, &found)) {
            FindClose(search);
            break;
          }
        }
        ASSERT_EQ(run.Get<ClickMenuItemFn>("OrvaneTesting_ClickViewerMenuItem")(L"Savecurrentpageasunicodetext1"), 1);
        const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        FindClose(search);
        exported = ReadLines(folder + "\\" + found.cFileName);
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
      });
  ASSERT_TRUE(played);

  EXPECT_EQ(unresponsive, 0);
  // The clock runs in every header: a viewer that draws shows new pictures.
  EXPECT_GE(pictures.size(), 20u);
  ASSERT_EQ(exported.size(), 24u);
  for (int row = 1; row < 24; ++row) EXPECT_EQ(exported[static_cast<size_t>(row)], RowText("100", 1, row)) << row;

  // Bounded: at most the stores themselves and a little more.
  const size_t stores = teletext::kPageStoreSize + teletext::kEnhancementStoreSize;
  const size_t grown = run.peak().working_set - run.after_load().working_set;
  const size_t grown_private = run.peak().private_bytes - run.after_load().private_bytes;
  EXPECT_LT(grown, stores + (32u << 20));
  EXPECT_LT(grown_private, stores + (32u << 20));
  std::printf("%s: working set %zu KiB after load, peak %zu KiB, %zu KiB at the end; %zu pictures; "
              "%zu slots filled by damage\n",
              c.name, run.after_load().working_set / 1024, run.peak().working_set / 1024,
              run.at_end().working_set / 1024, pictures.size(), damaged_slots);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ErrorInjection,
    testing::Values(DamageCase{"bit_errors_1e3", 1e-3, {}}, DamageCase{"bit_errors_1e2", 1e-2, {}},
                    DamageCase{"discontinuities", 0, {true, false, false}},
                    DamageCase{"adaptation_fields", 0, {false, true, false}},
                    DamageCase{"truncated_pes", 0, {false, false, true}}),
    CaseName);

using ThrowFn = int(__cdecl*)(int);
using CountFn = int(__cdecl*)();

// Faults thrown inside the plug-in, in its filter callback and in a window
// procedure, stop neither the host nor the plug-in.
TEST(InjectedFaults, TheHostAndThePlugInGoOn) {
  const Reference reference(Stream({}));
  HostRun run(Stream({}));
  bool armed = false, disarmed = false, clicked = false;
  std::array<uint8_t, teletext::kHeaderClockSize> clock_at_disarm{}, clock_at_end{};
  int thrown_by_callback = 0, thrown_at_end = 0;
  bool mouse_control_responds = false, viewer_responds = false;

  const bool played = run.Play(
      [&](double seconds) {
        const auto thrown = run.Get<CountFn>("OrvaneTesting_ThrownCount");
        if (!armed && seconds > 0.5) {
          armed = run.Get<ThrowFn>("OrvaneTesting_ThrowFromFilterData")(1) == 1;
        } else if (armed && !disarmed && seconds > 1.5) {
          disarmed = run.Get<ThrowFn>("OrvaneTesting_ThrowFromFilterData")(0) == 1;
          thrown_by_callback = thrown();
          run.Get<HeaderClockFn>("OrvaneTesting_HeaderClock")(clock_at_disarm.data());
          const auto throw_from_button = run.Get<ThrowFn>("OrvaneTesting_ThrowFromMouseControlButton");
          for (int i = 0; i < 7; ++i) throw_from_button(i);
          run.Get<ClickMenuItemFn>("OrvaneTesting_ClickViewerMenuItem")(L"Mousecontrol1");
        } else if (disarmed && !clicked) {
          const HWND mouse_control = FindWindowW(L"TForm6", nullptr);
          const HWND button = mouse_control ? FindWindowExW(mouse_control, nullptr, L"Button", nullptr) : nullptr;
          if (button == nullptr) return;
          SendMessageW(button, BM_CLICK, 0, 0);  // its WM_COMMAND throws in TForm6's window procedure
          clicked = true;
          DWORD_PTR reply = 0;
          mouse_control_responds = SendMessageTimeoutW(mouse_control, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &reply);
        }
      },
      [&] {
        thrown_at_end = run.Get<CountFn>("OrvaneTesting_ThrownCount")();
        run.Get<HeaderClockFn>("OrvaneTesting_HeaderClock")(clock_at_end.data());
        DWORD_PTR reply = 0;
        viewer_responds = SendMessageTimeoutW(FindWindowW(L"TOrvaneTeletext", nullptr), WM_NULL, 0, 0,
                                              SMTO_ABORTIFHUNG, 2000, &reply);
        const auto copy = run.Get<CopyPageSlotFn>("OrvaneTesting_CopyPageSlot");
        std::array<uint8_t, teletext::kSlotSize> got, want;
        for (const auto& [page, slot] : reference.Slots()) {
          ASSERT_EQ(copy(page, slot, got.data()), 1);
          reference.Copy(page, slot, want);
          EXPECT_TRUE(std::equal(got.begin() + 40, got.begin() + 1000, want.begin() + 40)) << page << "/" << slot;
        }
      });
  ASSERT_TRUE(played);
  EXPECT_TRUE(armed && disarmed && clicked);
  EXPECT_GT(thrown_by_callback, 0);
  EXPECT_GT(thrown_at_end, thrown_by_callback);  // the button's
  EXPECT_TRUE(mouse_control_responds);
  EXPECT_TRUE(viewer_responds);
  // The host fed on after the faults, and the plug-in stored what it fed.
  EXPECT_NE(clock_at_end, clock_at_disarm);
}

}  // namespace
