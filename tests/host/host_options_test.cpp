#include "host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(HostOptions, ReadsEveryOption) {
  const auto parsed = ParseHostOptions({"--pid", "0x13F0", "--fast", "--command", "40500", "--channel", "2",
                                        "--command", "0x9E35", "--quit-after", "2.5", "--quiet", "--speed",
                                        "8", "--once", "p.dll", "s.ts"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HostOptions& o = *parsed.options;
  EXPECT_EQ(o.plugin_path, "p.dll");
  EXPECT_EQ(o.stream_path, "s.ts");
  EXPECT_EQ(o.pid, 0x13F0);
  EXPECT_TRUE(o.fast);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.commands, (std::vector<std::uint32_t>{40500, 0x9E35}));
  EXPECT_EQ(o.channel, 2u);
  EXPECT_EQ(o.quit_after_seconds, 2.5);
  EXPECT_EQ(o.speed, 8.0);
  EXPECT_TRUE(o.once);
}

TEST(HostOptions, DefaultsWhenOnlyFilesAreGiven) {
  const auto parsed = ParseHostOptions({"p.dll", "s.ts"});
  ASSERT_TRUE(parsed.options);
  EXPECT_FALSE(parsed.options->pid);
  EXPECT_FALSE(parsed.options->fast);
  EXPECT_EQ(parsed.options->channel, 0u);
  EXPECT_FALSE(parsed.options->quit_after_seconds);
  EXPECT_EQ(parsed.options->speed, 1.0);
  EXPECT_FALSE(parsed.options->once);
}

TEST(HostOptions, RejectsBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"p.dll"},
      {"p.dll", "s.ts", "extra"},
      {"--frobnicate", "p.dll", "s.ts"},
      {"p.dll", "s.ts", "--pid"},
      {"--pid", "8192", "p.dll", "s.ts"},
      {"--pid", "0x", "p.dll", "s.ts"},
      {"--pid", "12x", "p.dll", "s.ts"},
      {"--pid", "-1", "p.dll", "s.ts"},
      {"--command", "0x100000000", "p.dll", "s.ts"},
      {"--quit-after", "soon", "p.dll", "s.ts"},
      {"--quit-after", "-3", "p.dll", "s.ts"},
      {"--speed", "0", "p.dll", "s.ts"},
      {"--speed", "nan", "p.dll", "s.ts"},
      {"--speed", "1e9", "p.dll", "s.ts"},
  };
  for (const auto& args : cases) {
    const auto parsed = ParseHostOptions(args);
    EXPECT_FALSE(parsed.options) << testing::PrintToString(args);
    EXPECT_FALSE(parsed.error.empty());
  }
  EXPECT_NE(HostUsage().find("--quit-after"), std::string_view::npos);
}

TEST(HostOptions, HelpNeedsNoFiles) {
  const auto parsed = ParseHostOptions({"--help"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->help);
}

}  // namespace
}  // namespace host
