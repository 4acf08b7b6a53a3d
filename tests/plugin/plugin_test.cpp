#include "plugin/plugin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "encoder/ttx_encoder.h"
#include "host_recorder.h"
#include "subtitles/about_form.h"
#include "subtitles/settings_form.h"
#include "ui/headless/headless_backend.h"
#include "ui/headless/headless_platform.h"
#include "viewer/viewer_form.h"

namespace plugin {
namespace {

class CountingObserver final : public teletext::PacketObserver {
 public:
  void AssemblePacket(const teletext::DecoderState&) override { ++packets; }
  int packets = 0;
};

class PluginTest : public ::testing::Test {
 protected:
  void ChangeChannel(const char* name, uint16_t pid) {
    uint8_t record[kChannelRecordSize] = {};
    uint8_t extra[kChannelExtraSize] = {};
    std::memcpy(record, name, std::strlen(name));
    record[kTeletextPidOffset] = static_cast<uint8_t>(pid & 0xFF);
    record[kTeletextPidOffset + 1] = static_cast<uint8_t>(pid >> 8);
    plugin.OnChannelChange(record, extra);
  }
  std::vector<uint32_t> SentWParams() const {
    std::vector<uint32_t> sent;
    for (const auto& m : host.messages) sent.push_back(m.wparam);
    return sent;
  }
  bool ViewerShowing() { return plugin.OrvaneTeletext().Window().Showing(); }

  ui::headless::HeadlessBackend backend;
  testing::HostRecorder host;
  FilterRequest request{};
  ui::headless::HeadlessPlatform platform;
  Plugin plugin{{backend, host, request, 0x10001000, platform}};
};

TEST_F(PluginTest, CreatesTheFiveWindowsHiddenInOrder) {
  const std::vector<std::wstring> expected{L"TForm1", L"TForm01", L"TOrvaneTeletext", L"TForm5",
                                           L"TForm6"};
  EXPECT_EQ(backend.CreatedForms(), expected);
  EXPECT_FALSE(plugin.Form1().Window().Showing());
  EXPECT_FALSE(ViewerShowing());
  EXPECT_EQ(plugin.Form1().Window().Caption(), L"Settinges");
  EXPECT_EQ(plugin.OrvaneTeletext().Window().Caption(), L"Orvane-Teletext");
}

TEST(PluginStartUp, AFailingWindowStopsTheWindowsAfterIt) {
  ui::headless::HeadlessBackend backend;
  backend.FailNextCreate(L"TOrvaneTeletext");
  testing::HostRecorder host;
  FilterRequest request{};
  ui::headless::HeadlessPlatform platform;
  EXPECT_THROW(Plugin({backend, host, request, 0, platform}), std::exception);
  EXPECT_EQ(backend.CreatedForms(), (std::vector<std::wstring>{L"TForm1", L"TForm01"}));
}

TEST_F(PluginTest, NameIsElevenBytesAndStartWritesZero) {
  char buffer[16];
  std::memset(buffer, 0x55, sizeof(buffer));
  plugin.OnSendDllIdName(buffer);
  EXPECT_EQ(0, std::memcmp(buffer, "Orvane-TTX\0", 11));
  EXPECT_EQ(buffer[11], 0x55);

  int32_t result = 77;
  plugin.OnStart(0x1111, 0x00020003, &result);
  EXPECT_EQ(result, 0);
  result = 78;
  plugin.OnStart(0x2222, 0x00040005, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(plugin.Filter().HostWindow(), 0x2222u);
  EXPECT_EQ(plugin.Filter().PluginId(), 0x00040005u);
}

TEST_F(PluginTest, MenuCommandsCompareTheLowSixteenBits) {
  plugin.OnMenuSelect(0);
  plugin.OnMenuSelect(40522);
  EXPECT_FALSE(ViewerShowing());
  plugin.OnMenuSelect(0xABCD0000u | 40500);
  EXPECT_TRUE(ViewerShowing());
  plugin.OnMenuSelect(40502);
  EXPECT_TRUE(plugin.Form01().Window().Showing());
  plugin.OnMenuSelect(40503);
  EXPECT_EQ(plugin.LanguageCode(), "ARA");
  EXPECT_EQ(plugin.Form1().LanguageIndex(), 0);
  plugin.OnMenuSelect(40521);
  EXPECT_EQ(plugin.LanguageCode(), "UKR");
}

TEST_F(PluginTest, ShowingTheViewerStartsTheFilterOnce) {
  plugin.OnStart(0x1111, 0x00020003, nullptr);
  ChangeChannel("arte", 0x042C);
  EXPECT_TRUE(host.messages.empty());  // hidden viewer, no filter: only recorded
  plugin.OnMenuSelect(40500);
  ASSERT_EQ(SentWParams(), std::vector<uint32_t>{kFilterStartWParam});
  EXPECT_EQ(host.messages[0].request.pid, 0x042C);
  EXPECT_EQ(host.messages[0].request.filter_number, 1);
  EXPECT_EQ(plugin.Acquisition().ActiveTeletextPid(), 0x042C);
  EXPECT_TRUE(plugin.Acquisition().StoringEnabled());
  plugin.OrvaneTeletext().Window().Close();
  plugin.OnMenuSelect(40500);
  EXPECT_EQ(host.messages.size(), 1u);  // FilterActive still set
}

TEST_F(PluginTest, ChannelChangeRestartsOnlyWhileShowingOrRequested) {
  plugin.Form1().SpinEdit2().SetValue(555);
  ChangeChannel("one", 0x100);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(plugin.Form1().SpinEdit2().Value(), 555);

  plugin.OnMenuSelect(40500);
  ChangeChannel("two", 0x200);
  EXPECT_EQ(SentWParams(),
            (std::vector<uint32_t>{kFilterStartWParam, kFilterStopWParam, kFilterStartWParam}));
  EXPECT_EQ(host.messages[2].request.filter_number, 2);
  EXPECT_EQ(host.messages[2].request.pid, 0x200);
  EXPECT_EQ(plugin.Form1().SpinEdit2().Value(), 100);  // 0 held to the minimum
  // The decoder takes the new PID only at the next show.
  EXPECT_EQ(plugin.Acquisition().ActiveTeletextPid(), 0x100);
}

TEST_F(PluginTest, ClosedFilterAndExitOnlyTouchTheSettingsWindow) {
  plugin.OnMenuSelect(40500);
  plugin.OnFilterClose();
  EXPECT_EQ(plugin.Form1().Label2Caption(), L"Done please (click remove dublicated)");
  EXPECT_TRUE(plugin.Filter().FilterActive());
  plugin.OnExit();
  plugin.OnExit();
  EXPECT_FALSE(plugin.Form1().Window().Showing());
  EXPECT_TRUE(ViewerShowing());
  EXPECT_TRUE(plugin.Filter().FilterActive());
}

TEST_F(PluginTest, CallbackDecodesOnlyOnceAPidIsActive) {
  CountingObserver observer;
  plugin.Acquisition().SetPacketObserver(&observer);
  std::array<uint8_t, 184> block{};
  block.fill(0xFF);
  const auto unit = ttxenc::EncodeRow(1, 1, "ROW ONE");
  std::copy(unit.begin(), unit.end(), block.begin());
  plugin.OnFilterData(block.data(), 184);
  EXPECT_EQ(observer.packets, 0);
  ChangeChannel("arte", 0x042C);
  plugin.OnMenuSelect(40500);
  plugin.OnFilterData(block.data(), 184);
  EXPECT_EQ(observer.packets, 1);
}

class DiscoveryTest : public PluginTest {
 protected:
  void FeedSubtitleHeaders(std::initializer_list<std::pair<int, uint8_t>> pages) {
    std::vector<uint8_t> bytes;
    for (const auto& [magazine, digits] : pages) {
      ttxenc::PageHeader header;
      header.magazine = magazine;
      header.page = digits;
      header.control = ttxenc::kC6Subtitle;
      const auto unit = ttxenc::EncodeHeader(header);
      std::array<uint8_t, 184> block;
      block.fill(0xFF);
      std::copy(unit.begin(), unit.end(), block.begin());
      bytes.insert(bytes.end(), block.begin(), block.end());
    }
    plugin.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  void RunUiThread() {
    static_cast<ui::headless::HeadlessForm&>(plugin.Form1().Window()).DeliverPosted();
  }
  std::vector<std::wstring> Menu() { return plugin.Form1().SubtitlePageMenu(); }
  int SubtitlePage() { return plugin.Form1().SpinEdit2().Value(); }
};

TEST_F(DiscoveryTest, ListsEachSubtitlePageOnceOnTheUserInterfaceThread) {
  ChangeChannel("arte", 0x042C);
  plugin.OnMenuSelect(40500);
  FeedSubtitleHeaders({{8, 0x88}, {7, 0x77}, {8, 0x88}, {1, 0xFF}});
  // Nothing is touched from the filter thread.
  EXPECT_TRUE(Menu().empty());
  EXPECT_EQ(SubtitlePage(), 100);
  RunUiThread();
  EXPECT_EQ(Menu(), (std::vector<std::wstring>{L"Page: 888", L"Page: 777"}));
  EXPECT_EQ(SubtitlePage(), 777);  // magazine 7 only

  ChangeChannel("arte", 0x042C);  // a restart empties the list
  EXPECT_TRUE(Menu().empty());
  EXPECT_EQ(SubtitlePage(), 100);
  FeedSubtitleHeaders({{8, 0x88}});
  RunUiThread();
  EXPECT_EQ(Menu(), std::vector<std::wstring>{L"Page: 888"});
  EXPECT_EQ(SubtitlePage(), 100);
}

TEST_F(DiscoveryTest, DiscoveriesFromBeforeARestartAreDropped) {
  ChangeChannel("arte", 0x042C);
  plugin.OnMenuSelect(40500);
  FeedSubtitleHeaders({{7, 0x77}});
  ChangeChannel("other", 0x0500);
  RunUiThread();
  EXPECT_TRUE(Menu().empty());
  EXPECT_EQ(SubtitlePage(), 100);
  EXPECT_FALSE(plugin.Acquisition().SubtitlePageListed(777));
}

TEST_F(DiscoveryTest, AnItemClickSetsTheSubtitlePageOfItsItem) {
  ChangeChannel("arte", 0x042C);
  plugin.OnMenuSelect(40500);
  FeedSubtitleHeaders({{8, 0x88}, {7, 0x77}, {4, 0x56}});
  RunUiThread();
  ui::MenuItem& submenu = plugin.Form1().Selectsubtitlepage1();
  ASSERT_EQ(submenu.Count(), 3u);
  for (const auto& [item, page] : {std::pair{0, 888}, {2, 456}, {1, 777}}) {
    submenu.Item(static_cast<size_t>(item)).Click();
    EXPECT_EQ(SubtitlePage(), page);
  }
}

TEST_F(PluginTest, ClosingTheViewerEmptiesThePagesOnlyWithoutAFilter) {
  ChangeChannel("arte", 0x042C);
  plugin.OnMenuSelect(40500);
  const auto header = ttxenc::EncodeHeader({1, 0x00, 0, 0, "KEPT"});
  std::array<uint8_t, 184> block;
  block.fill(0xFF);
  std::copy(header.begin(), header.end(), block.begin());
  plugin.OnFilterData(block.data(), 184);
  std::array<uint8_t, teletext::kSlotSize> slot;
  plugin.OrvaneTeletext().Window().Close();
  plugin.Acquisition().CopyPageSlot(100, 0, slot);
  EXPECT_EQ(slot[8], ttxenc::OddParity('K'));  // FilterActive: kept
  plugin.Filter().ClearFilterActive();
  plugin.OnMenuSelect(40500);  // starts the filter again...
  plugin.Filter().ClearFilterActive();  // ...and subtitles going off clears it
  plugin.OrvaneTeletext().Window().Close();
  plugin.Acquisition().CopyPageSlot(100, 0, slot);
  EXPECT_EQ(slot[8], 0);
}

}  // namespace
}  // namespace plugin
