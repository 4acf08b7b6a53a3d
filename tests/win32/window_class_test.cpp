// The window-procedure trampoline under a real Win32: when an owner learns
// its window, which messages reach it, and that none does once the owner or
// its window has gone.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/win32/window_class.h"

namespace {

constexpr wchar_t kClassName[] = L"OrvaneTrampolineTest";

// Asks the owner to destroy its window, as a handler of its own might.
constexpr UINT kDestroySelf = WM_APP + 1;

struct Seen {
  UINT message;
  bool knew_its_window;  // the owner held the window the message came to
};

// Keeps what reached it in a log that outlives it.
class Probe {
 public:
  explicit Probe(std::vector<Seen>& log, bool refuse_creation = false)
      : m_seen(log), m_refuse_creation(refuse_creation) {}

  void AttachWindow(HWND window) noexcept {
    m_window.reset(window);
    ++m_attached;
  }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    m_seen.push_back({message, m_window.get() == window});
    if (message == WM_CREATE && m_refuse_creation) return -1;
    if (message == kDestroySelf) {
      DestroyWindow(window);
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  void WindowDestroyed() noexcept {
    m_window.release();
    ++m_destroyed;
  }

  HWND Create() {
    return CreateWindowExW(0, kClassName, L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, GetModuleHandleW(nullptr), this);
  }
  HWND window() const { return m_window.get(); }
  const std::vector<Seen>& seen() const { return m_seen; }
  int attached() const { return m_attached; }
  int destroyed() const { return m_destroyed; }
  bool Saw(UINT message) const {
    for (const Seen& seen : m_seen) {
      if (seen.message == message) return true;
    }
    return false;
  }

 private:
  std::vector<Seen>& m_seen;
  bool m_refuse_creation;
  int m_attached = 0;
  int m_destroyed = 0;
  ui::win32::OwnedWindow m_window;
};

class Trampoline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::win32::RegisterWindowClass(
        {GetModuleHandleW(nullptr), kClassName, &ui::win32::WindowProcOf<Probe>});
  }
};

TEST_F(Trampoline, TheOwnerHasItsWindowFromTheFirstMessageItSees) {
  std::vector<Seen> log;
  Probe probe(log);
  const HWND window = probe.Create();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(probe.window(), window);
  EXPECT_EQ(probe.attached(), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().message, static_cast<UINT>(WM_NCCREATE));
  for (const Seen& seen : log) EXPECT_TRUE(seen.knew_its_window) << "message " << seen.message;
  EXPECT_TRUE(probe.Saw(WM_CREATE));
}

TEST_F(Trampoline, AWindowDestroyedUnderItsOwnerLetsGoOfIt) {
  std::vector<Seen> log;
  Probe probe(log);
  const HWND window = probe.Create();
  ASSERT_NE(window, nullptr);
  SendMessageW(window, kDestroySelf, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(probe.Saw(WM_DESTROY));
  EXPECT_EQ(log.back().message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(probe.destroyed(), 1);
  EXPECT_EQ(probe.window(), nullptr);  // nothing left for the owner to destroy
}

TEST_F(Trampoline, AnOwnerThatGoesFirstTakesItsWindowAndHearsNoMoreOfIt) {
  std::vector<Seen> log;
  HWND window = nullptr;
  {
    Probe probe(log);
    window = probe.Create();
    ASSERT_NE(window, nullptr);
    log.clear();
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(log.empty()) << "message " << log.front().message << " reached an owner that was going";
}

TEST_F(Trampoline, ACreationRefusedAfterTheHandOverLeavesTheOwnerNoWindow) {
  std::vector<Seen> log;
  Probe probe(log, true);
  EXPECT_EQ(probe.Create(), nullptr);
  EXPECT_EQ(probe.attached(), 1);
  EXPECT_EQ(probe.destroyed(), 1);
  EXPECT_EQ(probe.window(), nullptr);
}

TEST_F(Trampoline, AWindowCreatedForNoOwnerGetsTheDefaults) {
  const HWND window = CreateWindowExW(0, kClassName, L"no owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendMessageW(window, kDestroySelf, 0, 0), 0);
  EXPECT_TRUE(IsWindow(window));  // no owner to act on it
  DestroyWindow(window);
}

}  // namespace
