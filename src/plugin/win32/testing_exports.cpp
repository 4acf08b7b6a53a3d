// Extra entry points of OrvaneTTX_testing.dll, the build of the plug-in that
// the integration tests load to read back what the real filter path stored.
// The shipped OrvaneTTX.dll does not carry them.

#include <windows.h>

#include <atomic>
#include <span>
#include <stdexcept>

#include "plugin/plugin.h"
#include "plugin/win32/loaded_plugin.h"
#include "viewer/mouse_control_form.h"
#include "viewer/viewer_form.h"

namespace {

std::atomic<int> g_thrown{0};

// A fault inside the decoder, on the host's thread, for every packet while armed.
class ThrowingObserver final : public teletext::PacketObserver {
 public:
  void AssemblePacket(const teletext::DecoderState& /*state*/) override {
    if (!armed.load()) return;
    ++g_thrown;
    throw std::runtime_error("injected fault");
  }
  std::atomic<bool> armed{false};
};

ThrowingObserver g_throwing_observer;

}  // namespace

extern "C" {

// While on, the filter callback throws from inside the decoder.
int __cdecl OrvaneTesting_ThrowFromFilterData(int on) {
  plugin::Plugin* loaded = plugin::LoadedPlugin();
  if (loaded == nullptr) return 0;
  g_throwing_observer.armed = on != 0;
  loaded->Acquisition().SetPacketObserver(&g_throwing_observer);
  return 1;
}

// From now on a click on the mouse control window's button at this index
// (0..6) throws in its window procedure instead of doing its work.
int __cdecl OrvaneTesting_ThrowFromMouseControlButton(int index) {
  plugin::Plugin* loaded = plugin::LoadedPlugin();
  if (loaded == nullptr || index < 0 || index > 6) return 0;
  loaded->Form6().Button(static_cast<size_t>(index)).SetOnClick([] {
    ++g_thrown;
    throw std::runtime_error("injected fault");
  });
  return 1;
}

// How many injected faults were thrown.
int __cdecl OrvaneTesting_ThrownCount() { return g_thrown.load(); }

// Copies a page store slot (1201 bytes, ETS bit order); 0 when not loaded.
int __cdecl OrvaneTesting_CopyPageSlot(int page, int slot, unsigned char* out) {
  plugin::Plugin* loaded = plugin::LoadedPlugin();
  if (loaded == nullptr || out == nullptr) return 0;
  try {
    loaded->Acquisition().CopyPageSlot(page, slot, std::span<uint8_t, teletext::kSlotSize>(out, teletext::kSlotSize));
    return 1;
  } catch (...) {
    return 0;
  }
}

// Copies the header clock (8 bytes).
int __cdecl OrvaneTesting_HeaderClock(unsigned char* out) {
  plugin::Plugin* loaded = plugin::LoadedPlugin();
  if (loaded == nullptr || out == nullptr) return 0;
  try {
    const auto clock = loaded->Acquisition().HeaderClock();
    std::copy(clock.begin(), clock.end(), out);
    return 1;
  } catch (...) {
    return 0;
  }
}

// The viewer's page, subpage and hovered page.
int __cdecl OrvaneTesting_ViewerState(int* page, int* subpage, int* hovered_page) {
  plugin::Plugin* loaded = plugin::LoadedPlugin();
  if (loaded == nullptr || page == nullptr || subpage == nullptr || hovered_page == nullptr) return 0;
  const viewer::TOrvaneTeletext& viewer = loaded->OrvaneTeletext();
  *page = viewer.State().current_page;
  *subpage = viewer.State().current_subpage;
  *hovered_page = viewer.HoveredPage();
  return 1;
}

// Clicks the viewer's context menu item of this name, as the user's choice would.
int __cdecl OrvaneTesting_ClickViewerMenuItem(const wchar_t* name) {
  plugin::Plugin* loaded = plugin::LoadedPlugin();
  if (loaded == nullptr || name == nullptr) return 0;
  try {
    ui::MenuItem& items = loaded->OrvaneTeletext().PopupMenu1().Items();
    for (size_t i = 0; i < items.Count(); ++i) {
      if (items.Item(i).Name() == name) {
        items.Item(i).Click();
        return 1;
      }
    }
  } catch (...) {
  }
  return 0;
}

}  // extern "C"
