#include "plugin/filter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host_recorder.h"
#include "teletext/acquisition.h"

namespace plugin {
namespace {

class Settings final : public shared::SubtitlePageSettings {
 public:
  void ClearSubtitlePageMenu() override { calls.push_back("clear menu"); }
  void SetSubtitlePage(int page) override { calls.push_back("page " + std::to_string(page)); }
  std::vector<std::string> calls;
};

class FilterTest : public ::testing::Test {
 protected:
  FilterTest() {
    std::memset(&request, 0xEE, sizeof(request));
    filter.SetSubtitlePageSettings(&settings);
    filter.SetHost(0x5150, 0xBEEF0007);
    ChannelRecord channel;
    channel.bytes[kTeletextPidOffset] = 0x2C;
    channel.bytes[kTeletextPidOffset + 1] = 0x04;
    filter.SetChannel(channel, {});
  }

  testing::HostRecorder host;
  FilterRequest request;
  teletext::Acquisition acquisition;
  Settings settings;
  TeletextFilter filter{host, request, acquisition, 0x6A001234};
};

TEST_F(FilterTest, StartSendsTheRequestBytesTheHostExpects) {
  filter.StartTeletextFilter();
  ASSERT_EQ(host.messages.size(), 1u);
  const testing::HostMessage& sent = host.messages[0];
  EXPECT_EQ(sent.window, 0x5150u);
  EXPECT_EQ(sent.message, 0x0400u);
  EXPECT_EQ(sent.wparam, 0x01020020u);
  EXPECT_EQ(sent.lparam, reinterpret_cast<uintptr_t>(&request));

  uint8_t bytes[48];
  std::memcpy(bytes, &sent.request, sizeof(bytes));
  const uint8_t head[] = {0x07, 0x00, 0x01, 0x00, 0x2C, 0x04};
  EXPECT_EQ(0, std::memcmp(bytes, head, sizeof(head)));
  EXPECT_EQ(0, std::memcmp(bytes + 6, "Teletext filter", 15));
  for (int i = 21; i < 38; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[38], 0xEE);  // the gap is nobody's
  EXPECT_EQ(bytes[39], 0xEE);
  const uint8_t callback[] = {0x34, 0x12, 0x00, 0x6A};
  EXPECT_EQ(0, std::memcmp(bytes + 40, callback, 4));
  EXPECT_TRUE(filter.FilterActive());
  EXPECT_EQ(settings.calls, std::vector<std::string>{"clear menu"});
}

TEST_F(FilterTest, RestartStopsTheRunningFilterThenStartsNumberTwo) {
  filter.StartTeletextFilter();
  settings.calls.clear();
  filter.RestartTeletextFilter();
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(host.messages[1].wparam, kFilterStopWParam);
  EXPECT_EQ(host.messages[1].lparam, 0x701u);  // the id the host wrote at the start
  EXPECT_EQ(host.messages[2].wparam, kFilterStartWParam);
  EXPECT_EQ(host.messages[2].request.filter_number, 2);
  EXPECT_EQ(settings.calls, (std::vector<std::string>{"page 0", "clear menu"}));
}

TEST_F(FilterTest, StopSendsTheHeldIdAndClearsFilterActive) {
  filter.StopTeletextFilter();  // never started: id 0 still goes out
  filter.StartTeletextFilter();
  filter.StopTeletextFilter();
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(host.messages[0].wparam, kFilterStopWParam);
  EXPECT_EQ(host.messages[0].lparam, 0xEEEEEEEEu);
  EXPECT_EQ(host.messages[2].lparam, 0x701u);
  EXPECT_FALSE(filter.FilterActive());
}

TEST(ChannelRecord, NameEndsAtZeroOrThirtyCharacters) {
  ChannelRecord record;
  std::memcpy(record.bytes.data(), "arte", 4);
  EXPECT_EQ(record.ChannelName(), "arte");
  std::memset(record.bytes.data(), 'x', 40);
  EXPECT_EQ(record.ChannelName(), std::string(30, 'x'));
}

}  // namespace
}  // namespace plugin
