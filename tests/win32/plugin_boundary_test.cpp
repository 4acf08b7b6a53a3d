// Plays the MD-API host for the real OrvaneTTX.dll under a real Win32: loads
// it, calls its exports with the host's calling convention and checks what
// reaches the host's window.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32/test_host.h"

namespace {

using namespace mdapi;
using test_support::FilterMessage;
using test_support::kFilterStart;
using test_support::kFilterStop;

// Runs before the DLL is loaded by the suite below.
HHOOK g_cbt_hook = nullptr;
// Filled in creation order, so its last entry names the window at which the load stopped. Class
// names that do not begin with 'T' are left out.
std::vector<std::string> g_created_classes;

// A CBT hook runs inside the creating call, and a nonzero return for HCBT_CREATEWND makes that
// call fail with a null window. Everything but the one refused class goes on down the hook chain.
LRESULT CALLBACK RefuseViewerWindow(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lparam);
    const char* class_name = create->lpcs->lpszClass;
    // A window class can also be given as an atom: a small number in the low word with a zero high
    // word. Reading that as a string would crash.
    if (HIWORD(reinterpret_cast<uintptr_t>(class_name)) != 0) {
      if (class_name[0] == 'T') g_created_classes.emplace_back(class_name);  // ours, not the IME's
      // The name has been recorded by now, so the refused class is in the list too.
      if (std::strcmp(class_name, "TOrvaneTeletext") == 0) return 1;  // not created
    }
  }
  return CallNextHookEx(g_cbt_hook, code, wparam, lparam);
}

TEST(PluginLoadFailure, AWindowThatCannotBeCreatedFailsTheLoadCleanly) {
  // LoadLibrary runs the DLL's entry point on the calling thread, so hooking this thread alone
  // catches the windows made during the load. The module argument is null because the hook
  // procedure is in this process.
  g_cbt_hook = SetWindowsHookExA(WH_CBT, RefuseViewerWindow, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_cbt_hook, nullptr);
  HMODULE dll = LoadLibraryA("OrvaneTTX.dll");
  // Removed before any check: left in place, it would refuse the viewer window to the later suite
  // as well.
  UnhookWindowsHookEx(g_cbt_hook);
  EXPECT_EQ(dll, nullptr);
  if (dll != nullptr) FreeLibrary(dll);
  // It failed at the refused window, after the two windows before it.
  EXPECT_EQ(g_created_classes, (std::vector<std::string>{"TForm1", "TForm01", "TOrvaneTeletext"}));
  // The windows created before the failing one are gone again.
  EXPECT_EQ(FindWindowA("TForm1", nullptr), nullptr);
  EXPECT_EQ(FindWindowA("TForm01", nullptr), nullptr);
  // Holds only while nothing else in the process has the DLL loaded, which is why this test comes
  // first.
  EXPECT_EQ(GetModuleHandleA("OrvaneTTX.dll"), nullptr);
}

// The DLL is loaded once for the whole suite and keeps its state between tests. They build on each
// other in the order written: the id given to On_Start, the shown viewer and the running filter
// number are all used by later tests, so running one alone or shuffling them changes the results.
class PluginBoundary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_host = std::make_unique<test_support::TestHost>(0x4401);
    s_dll = LoadLibraryA("OrvaneTTX.dll");
  }
  // The DLL goes first, while the host's window it was given still exists. The handle is null if a
  // load failed.
  static void TearDownTestSuite() {
    if (s_dll != nullptr) FreeLibrary(s_dll);
    s_host.reset();
  }

  // The name must be exported: GetProcAddress gives null for a missing one, and callers use the
  // result unchecked.
  template <typename Fn>
  static Fn Export(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(s_dll, name)));
  }

  // The extra block is filled with 0x77 instead of zeros, so the DLL also has to cope with nonzero
  // bytes there.
  static void ChangeChannel(const char* name, uint16_t pid) {
    ChannelExtra extra{};
    std::memset(extra.bytes, 0x77, sizeof(extra.bytes));
    Export<ChannelChangeFn>("On_Channel_Change")(test_support::MakeChannelRecord(name, pid), extra);
  }

  // False means either hidden or not there at all, so a false result does not prove that the
  // window exists.
  static bool WindowOfClassShowing(const char* class_name) {
    HWND window = FindWindowA(class_name, nullptr);
    return window != nullptr && IsWindowVisible(window);
  }

  // The host's own list, shared by the suite. Tests clear it first so that the counts cover their
  // own calls only.
  static std::vector<FilterMessage>& Received() { return s_host->received(); }

  static inline std::unique_ptr<test_support::TestHost> s_host;
  static inline HMODULE s_dll = nullptr;
};

// GetProcAddress compares names exactly, so a decorated export such as _On_Exit@0 would not be
// found.
TEST_F(PluginBoundary, LoadsAndExportsTheNineUndecoratedEntryPoints) {
  ASSERT_NE(s_dll, nullptr) << "LoadLibrary failed: " << GetLastError();
  for (const char* name : {"On_Start", "On_Send_Dll_ID_Name", "On_Menu_Select",
                           "On_Channel_Change", "On_Filter_Close", "On_Exit", "On_Hot_Key",
                           "On_Osd_Key", "On_Rec_Play"}) {
    EXPECT_NE(GetProcAddress(s_dll, name), nullptr) << name;
  }
}

// Has to run before the tests that show windows. On_Start has not been called yet, so loading
// alone must have created all five.
TEST_F(PluginBoundary, CreatesItsFiveWindowsHiddenAtLoad) {
  for (const char* class_name : {"TForm1", "TForm01", "TOrvaneTeletext", "TForm5", "TForm6"}) {
    HWND window = FindWindowA(class_name, nullptr);
    ASSERT_NE(window, nullptr) << class_name;
    EXPECT_FALSE(IsWindowVisible(window)) << class_name;
  }
  char caption[64] = {};
  GetWindowTextA(FindWindowA("TOrvaneTeletext", nullptr), caption, sizeof(caption));
  EXPECT_STREQ(caption, "Orvane-Teletext");
}

TEST_F(PluginBoundary, CarriesTheExternMenu) {
  HMENU menu = LoadMenuA(s_dll, "EXTERN");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  auto text = [](HMENU in, int position) {
    char buffer[64] = {};
    GetMenuStringA(in, static_cast<UINT>(position), buffer, sizeof(buffer), MF_BYPOSITION);
    return std::string(buffer);
  };
  EXPECT_EQ(text(menu, 0), "Show Teletext");
  EXPECT_EQ(GetMenuItemID(menu, 0), 40500u);
  EXPECT_EQ(text(menu, 1), "Select language");
  EXPECT_EQ(text(menu, 2), "Select font");
  EXPECT_EQ(GetMenuItemID(menu, 2), 40501u);
  EXPECT_EQ(text(menu, 3), "About");
  EXPECT_EQ(GetMenuItemID(menu, 3), 40502u);
  // The languages hang under item 1, which as a submenu has no command id of its own; hence no id
  // check for it above.
  HMENU languages = GetSubMenu(menu, 1);
  ASSERT_NE(languages, nullptr);
  const char* const captions[] = {"Arabic", "Czech/Slovak", "English", "Estonian", "French",
                                  "German", "Greek", "Italian", "Lettish/Lithuanian", "Polish",
                                  "Portuguese", "Rumanian", "Serbian/Croatian/Slovenian",
                                  "Serbian/Croatian (Cyrillic)", "Spanish",
                                  "Swedish/Finnish/Hungarian", "Turkish",
                                  "Russian/Bulgarian (Cyrillic)", "Ukrainian (Cyrillic)"};
  ASSERT_EQ(GetMenuItemCount(languages), 19);
  // Ids follow the position: Arabic is 40503 and the last entry, 40503 + 18, is 40521. A language
  // inserted in the middle would shift the ids after it.
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(text(languages, i), captions[i]);
    EXPECT_EQ(GetMenuItemID(languages, i), static_cast<UINT>(40503 + i));
  }
  DestroyMenu(menu);
}

TEST_F(PluginBoundary, WritesElevenNameBytesAndZeroThroughArgumentSeven) {
  char name[32];
  // The filler shows where writing stops: ten characters and the zero take bytes 0 to 10, and byte
  // 11 must still be 'z'.
  std::memset(name, 'z', sizeof(name));
  Export<SendNameFn>("On_Send_Dll_ID_Name")(name);
  EXPECT_EQ(0, std::memcmp(name, "Orvane-TTX\0", 11));
  EXPECT_EQ(name[11], 'z');

  int result = 1234;
  // The low word of 0x55AA0009 comes back as the leading bytes 09 00 of the filter requests in the
  // next two tests.
  Export<StartFn>("On_Start")(nullptr, s_host->window(), TRUE, 0x55AA0009, nullptr, nullptr, &result);
  EXPECT_EQ(result, 0);
}

// A channel change while the viewer is hidden sends the host nothing; the filter is requested when
// the viewer is shown, with the pid of that earlier change.
TEST_F(PluginBoundary, ShowTeletextShowsTheViewerAndRequestsTheFilter) {
  Received().clear();
  ChangeChannel("ARTE", 0x042C);
  EXPECT_TRUE(Received().empty());
  Export<MenuSelectFn>("On_Menu_Select")(0x00010000u | 40500u);  // upper bits are ignored
  EXPECT_TRUE(WindowOfClassShowing("TOrvaneTeletext"));
  ASSERT_EQ(Received().size(), 1u);
  const FilterMessage& start = Received()[0];
  EXPECT_EQ(start.wparam, kFilterStart);
  // Three little-endian words: 0x0009 from On_Start, filter number 1 and pid 0x042C.
  const unsigned char head[] = {0x09, 0x00, 0x01, 0x00, 0x2C, 0x04};
  EXPECT_EQ(0, std::memcmp(start.request.data(), head, sizeof(head)));
  // Fifteen characters and zeros up to 32 bytes fill offsets 6 to 37. The callback sits at 40, the
  // next multiple of four.
  EXPECT_EQ(0, std::memcmp(start.request.data() + 6, "Teletext filter\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32));
  // The callback lies inside the DLL's image.
  DWORD callback = 0;
  std::memcpy(&callback, start.request.data() + 40, 4);
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(callback)), &info, sizeof(info)), 0u);
  // For a mapped image the allocation base equals its module handle.
  EXPECT_EQ(info.AllocationBase, reinterpret_cast<void*>(s_dll));

  // The host may call it with any bytes; a short or odd call does nothing harmful.
  auto filter_callback = reinterpret_cast<FilterCallbackFn>(static_cast<uintptr_t>(callback));
  // 559 bytes: three whole 184-byte blocks and a tail of 7. Nothing is checked after these calls,
  // so the test fails here only if one crashes.
  std::vector<unsigned char> payload(184 * 3 + 7, 0xFF);
  filter_callback(0, static_cast<int>(payload.size()), payload.data());
  filter_callback(0, -5, payload.data());
  filter_callback(0, 0, nullptr);
}

// Needs the viewer left showing, and filter 1 left running, by the test before. The stop has to
// come before the new start.
TEST_F(PluginBoundary, ChannelChangeWhileShowingStopsAndStartsFilterTwo) {
  Received().clear();
  ChangeChannel("Das Erste", 0x13F0);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].wparam, kFilterStop);
  // The stop names the id the host gave the start before this one.
  EXPECT_EQ(static_cast<DWORD>(Received()[0].lparam), s_host->next_running_id() - 2);
  EXPECT_EQ(Received()[1].wparam, kFilterStart);
  const unsigned char head[] = {0x09, 0x00, 0x02, 0x00, 0xF0, 0x13};
  EXPECT_EQ(0, std::memcmp(Received()[1].request.data(), head, sizeof(head)));
}

TEST_F(PluginBoundary, UnknownCommandsAndTheIdleExportsChangeNothing) {
  Received().clear();
  Export<MenuSelectFn>("On_Menu_Select")(0);
  // One past the last language id, 40521.
  Export<MenuSelectFn>("On_Menu_Select")(40522);
  Export<NoArgumentFn>("On_Hot_Key")();
  Export<NoArgumentFn>("On_Osd_Key")();
  Export<NoArgumentFn>("On_Rec_Play")();
  Export<NoArgumentFn>("On_Filter_Close")();
  EXPECT_TRUE(Received().empty());
  Export<MenuSelectFn>("On_Menu_Select")(40502);
  EXPECT_TRUE(WindowOfClassShowing("TForm01"));
  Export<NoArgumentFn>("On_Exit")();
  // The second call checks that On_Exit can be repeated. The viewer shown earlier stays visible
  // through both.
  Export<NoArgumentFn>("On_Exit")();
  EXPECT_FALSE(WindowOfClassShowing("TForm1"));
  EXPECT_TRUE(WindowOfClassShowing("TOrvaneTeletext"));
}

TEST_F(PluginBoundary, UnloadDestroysTheWindows) {
  FreeLibrary(s_dll);
  // Cleared at once, so that teardown does not free the handle a second time if the reload fails.
  s_dll = nullptr;
  for (const char* class_name : {"TForm1", "TForm01", "TOrvaneTeletext", "TForm5", "TForm6"}) {
    EXPECT_EQ(FindWindowA(class_name, nullptr), nullptr) << class_name;
  }
  s_dll = LoadLibraryA("OrvaneTTX.dll");  // and loads again cleanly
  ASSERT_NE(s_dll, nullptr);
  EXPECT_NE(FindWindowA("TOrvaneTeletext", nullptr), nullptr);
}

}  // namespace
