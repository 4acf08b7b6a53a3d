// ttxgen: the description parser, and the streams it writes read back with
// a transport-stream and teletext reader written here, not the encoder's.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sent_bytes.h"
#include "ttxgen/description.h"
#include "ttxgen/generator.h"

namespace ttxgen {
namespace {

using test_support::Unreverse;
using test_support::SentNibble;

// One 46-byte slot after the PES header, with the PTS of its PES.
struct Unit {
  uint64_t pts;
  std::array<uint8_t, 46> bytes;

  int Magazine() const { return SentNibble(bytes[4]) & 7 ? SentNibble(bytes[4]) & 7 : 8; }
  int Packet() const { return SentNibble(bytes[4]) >> 3 | SentNibble(bytes[5]) << 1; }
  int PageNumber() const { return SentNibble(bytes[7]) << 4 | SentNibble(bytes[6]); }  // header only
  int ControlNibble(size_t i) const { return SentNibble(bytes[6 + i]); }  // header only
  // Characters of a row, or of the header's 32, without parity.
  std::string Text() const {
    std::string text;
    for (size_t i = Packet() == 0 ? 14 : 6; i < 46; ++i) text.push_back(static_cast<char>(Unreverse(bytes[i]) & 0x7F));
    return text;
  }
};

struct Ts {
  std::vector<std::array<uint8_t, 188>> packets;
  bool well_formed = true;

  explicit Ts(const std::vector<uint8_t>& bytes) {
    well_formed = bytes.size() % 188 == 0;
    for (size_t i = 0; i + 188 <= bytes.size(); i += 188) {
      std::array<uint8_t, 188> packet;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), 188, packet.begin());
      well_formed = well_formed && packet[0] == 0x47;
      packets.push_back(packet);
    }
  }

  static int Pid(const std::array<uint8_t, 188>& p) { return (p[1] & 0x1F) << 8 | p[2]; }

  std::set<int> Pids() const {
    std::set<int> pids;
    for (const auto& p : packets) pids.insert(Pid(p));
    return pids;
  }

  // The teletext data units of a PID (stuffing included), PES by PES.
  std::vector<Unit> Units(int pid) const {
    std::vector<Unit> units;
    std::vector<uint8_t> pes;
    const auto flush = [&] {
      if (pes.size() < 46) return;
      const uint8_t* b = &pes[9];
      const uint64_t pts = uint64_t{(b[0] >> 1) & 7u} << 30 | uint64_t{b[1]} << 22 |
                           uint64_t{b[2]} >> 1 << 15 | uint64_t{b[3]} << 7 | uint64_t{b[4]} >> 1;
      for (size_t at = 46; at + 46 <= pes.size(); at += 46) {
        Unit unit{pts, {}};
        std::copy_n(pes.begin() + static_cast<std::ptrdiff_t>(at), 46, unit.bytes.begin());
        units.push_back(unit);
      }
    };
    for (const auto& p : packets) {
      if (Pid(p) != pid || !(p[3] & 0x10)) continue;
      if (p[1] & 0x40) {
        flush();
        pes.clear();
      }
      const size_t start = (p[3] & 0x20) ? size_t{5} + p[4] : 4;  // after any adaptation field
      if (start < 188) pes.insert(pes.end(), p.begin() + static_cast<std::ptrdiff_t>(start), p.end());
    }
    flush();
    return units;
  }
};

uint64_t FrameOf(const Unit& unit) { return (unit.pts - kFirstPts) / 3600; }

constexpr const char* kSmall = R"(duration 10
clock 23:59:58
service "Small"
  id 7
  pmt-pid 0x300
  pid 0x301
  descriptor initial 100
page 100
  row 1 "{double}{yellow}Index"
page 1A0
  charset german
  header "Seite %p"
  control erase update
  subpage
  row 2 "Grüße{red}{0x7F*3}{s:100001}"
  subpage 0005
  row 24 "last"
  g2 3 4 0x61
page 888
  subtitle
  cue 2
  cue 3
    row 22 "{box}{box}First{endbox}"
  cue 1
    row 23 "Second"
)";

TEST(TtxgenParser, ReadsServicesPagesAndText) {
  const Description d = ParseDescription(kSmall);
  EXPECT_EQ(d.frames, 250);
  EXPECT_EQ(d.clock_start, 86398);
  ASSERT_EQ(d.services.size(), 1u);
  const ServiceDesc& s = d.services[0];
  EXPECT_EQ(s.service.name, "Small");
  EXPECT_EQ(s.service.service_id, 7);
  EXPECT_EQ(s.service.pmt_pid, 0x300);
  EXPECT_EQ(s.service.teletext_pid, 0x301);
  ASSERT_EQ(s.service.pages.size(), 1u);
  EXPECT_EQ(s.service.pages[0].page, 0x00);
  ASSERT_EQ(s.pages.size(), 3u);

  EXPECT_EQ(s.pages[0].subpages[0].rows[1], "\x0D\x03Index");
  EXPECT_EQ(s.pages[0].header.substr(0, 9), "Small 100");

  const PageDesc& hex = s.pages[1];
  EXPECT_EQ(hex.magazine, 1);
  EXPECT_EQ(hex.page, 0xA0);
  EXPECT_EQ(hex.header, "Seite 1A0");
  EXPECT_EQ(hex.control & (ttxenc::kC4Erase | ttxenc::kC8Update), ttxenc::kC4Erase | ttxenc::kC8Update);
  ASSERT_EQ(hex.subpages.size(), 2u);
  EXPECT_EQ(hex.subpages[0].subcode, 0x0001);
  EXPECT_EQ(hex.subpages[1].subcode, 0x0005);
  // ü and ß of the German option; the sextant has its top left and bottom right.
  EXPECT_EQ(hex.subpages[0].rows[2], "Gr\x7D\x7E" "e\x01\x7F\x7F\x7F\x61");
  EXPECT_EQ(hex.subpages[1].rows[24], "last");
  ASSERT_EQ(hex.subpages[1].g2.size(), 1u);
  EXPECT_EQ(hex.subpages[1].g2[0].column, 4);

  const PageDesc& sub = s.pages[2];
  EXPECT_TRUE(sub.subtitle);
  EXPECT_TRUE(sub.control & ttxenc::kC6Subtitle);
  ASSERT_EQ(sub.cues.size(), 3u);
  EXPECT_EQ(sub.cues[1].frames, 75);
  EXPECT_EQ(sub.cues[1].rows[22], "\x0B\x0B" "First\x0A");
}

TEST(TtxgenParser, ReportsFaultsWithTheirLine) {
  const std::string kHead = "service \"S\"\npage 100\n";  // lines 1 and 2
  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  const Case kCases[] = {
      {kHead + "  pgae 101\n", 3, "unknown keyword 'pgae'"},
      {kHead + "page 900\n", 3, "bad page number '900'"},
      {kHead + "page 1G0\n", 3, "bad page number"},
      {kHead + "page 10\n", 3, "bad page number"},
      {kHead + "page 1FF\n", 3, "time-filling"},
      {kHead + "row 25 \"x\"\n", 3, "row 25 out of range"},
      {kHead + "row 0 \"x\"\n", 3, "out of range"},
      {kHead + "\n\nrow 1 \"{red text\"\n", 5, "unterminated escape '{red text'"},
      {kHead + "row 1 \"{red\n", 3, "missing closing quote"},
      {kHead + "row 1 \"{purple}\"\n", 3, "unknown escape {purple}"},
      {kHead + "row 1 \"" + std::string(41, 'x') + "\"\n", 3, "41 cells"},
      {kHead + "charset german\nrow 2 \"[\"\n", 4, "not in the german set"},
      {kHead + "subpage 0080\n", 3, "bad subcode"},
      {kHead + "cue 2\n", 3, "not a subtitle page"},
      {kHead + "subtitle\ncue 2\nrow 5 \"x\"\n", 5, "subtitles use rows 20..23"},
      {"page 100\n", 1, "outside a service"},
      {"service \"S\"\nclock 25:00:00\n", 2, "bad clock"},
  };
  for (const Case& c : kCases) {
    try {
      ParseDescription(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(TtxgenStream, FullStreamHasTablesAndBareStreamOnlyTheTeletextPid) {
  const Description d = ParseDescription(kSmall);
  GenerateOptions bare;
  bare.bare = true;
  const Ts full(GenerateStream(d).bytes);
  const Ts only(GenerateStream(d, bare).bytes);
  EXPECT_TRUE(full.well_formed);
  EXPECT_TRUE(only.well_formed);
  EXPECT_EQ(full.Pids(), (std::set<int>{0x0000, 0x0011, 0x300, 0x301}));
  EXPECT_EQ(only.Pids(), std::set<int>{0x301});
  // 25 PES a second, each whole TS packets: the default 11 units plus header are 3.
  EXPECT_EQ(only.packets.size(), 250u * 3);
}

TEST(TtxgenStream, FirstHeaderIsPage100AndTimeFillingHeadersCarryTheClock) {
  GenerateOptions bare;
  bare.bare = true;
  const std::vector<Unit> units = Ts(GenerateStream(ParseDescription(kSmall), bare).bytes).Units(0x301);
  // The carousel starts with page 100 (the subtitle of frame 0 goes first, as id 0x03).
  const auto first = std::find_if(units.begin(), units.end(), [](const Unit& u) { return u.bytes[0] == 0x02; });
  ASSERT_NE(first, units.end());
  EXPECT_EQ(first->Packet(), 0);
  EXPECT_EQ(first->Magazine(), 1);
  EXPECT_EQ(first->PageNumber(), 0x00);

  // Clock 23:59:58 at frame 0, so frame 50 shows midnight.
  std::map<uint64_t, std::string> clocks;  // first per second
  for (const Unit& u : units) {
    if (u.bytes[0] != 0x02 || u.Packet() != 0 || u.PageNumber() != 0xFF) continue;
    clocks.emplace(FrameOf(u) / 25, u.Text().substr(24));
  }
  EXPECT_EQ(clocks[0], "23:59:58");
  EXPECT_EQ(clocks[2], "00:00:00");
  EXPECT_EQ(clocks[9], "00:00:07");
}

TEST(TtxgenStream, SubtitleRowsChangeAtTheCueTimes) {
  GenerateOptions bare;
  bare.bare = true;
  const std::vector<Unit> units = Ts(GenerateStream(ParseDescription(kSmall), bare).bytes).Units(0x301);
  // Cues of 2, 3 and 1 s repeat every 6 s: (frame, row 22 or 23 shown).
  std::vector<std::pair<uint64_t, std::string>> shown;
  bool in_subtitle = false;
  for (const Unit& u : units) {
    if (u.bytes[0] == 0xFF) continue;
    if (u.Packet() == 0) {
      in_subtitle = u.Magazine() == 8 && u.PageNumber() == 0x88;
      if (in_subtitle) {
        EXPECT_EQ(u.bytes[0], 0x03);
        EXPECT_EQ(u.ControlNibble(3) >> 3, 1);  // C4: each cue erases the last
        EXPECT_EQ(u.ControlNibble(5) >> 3, 1);  // C6
        shown.emplace_back(FrameOf(u), "");
      }
    } else if (in_subtitle && u.Magazine() == 8) {
      shown.back().second += std::to_string(u.Packet()) + ":" + u.Text().substr(0, 9);
    }
  }
  const std::vector<std::pair<uint64_t, std::string>> kExpected{
      {0, ""}, {50, "22:\x0B\x0B" "First\x0A "}, {125, "23:Second   "},
      {150, ""}, {200, "22:\x0B\x0B" "First\x0A "}};
  EXPECT_EQ(shown, kExpected);
}

TEST(TtxgenStream, NationalOptionBitsFollowTheCharset) {
  std::string text = "duration 2\nservice \"S\"\n";
  struct Case {
    const char* charset;
    int page;
    int c11_c14;  // header nibble: C11 is D1, C12 D2, C13 D3, C14 D4
    bool x28;
  };
  const Case kCases[] = {
      {"english", 0x01, 0x0, false}, {"german", 0x02, 0x8, false}, {"french", 0x03, 0x2, false},
      {"swedish", 0x04, 0x4, false}, {"czech", 0x05, 0x6, false},  {"spanish", 0x06, 0xA, false},
      {"russian", 0x07, 0x2, true},  {"greek", 0x08, 0xE, true},
  };
  for (const Case& c : kCases) {
    text += "page 1" + std::string(1, "0123456789"[c.page >> 4]) + std::to_string(c.page & 0xF) +
            "\n  charset " + c.charset + "\n  row 1 \"12\"\n";
  }
  GenerateOptions bare;
  bare.bare = true;
  const std::vector<Unit> units = Ts(GenerateStream(ParseDescription(text), bare).bytes).Units(0x0101);
  for (const Case& c : kCases) {
    const auto header = std::find_if(units.begin(), units.end(), [&](const Unit& u) {
      return u.Packet() == 0 && u.Magazine() == 1 && u.PageNumber() == c.page;
    });
    ASSERT_NE(header, units.end()) << c.charset;
    EXPECT_EQ(header->ControlNibble(7), c.c11_c14) << c.charset;
    EXPECT_EQ(std::next(header)->Packet() == 28, c.x28) << c.charset;
  }
}

TEST(TtxgenStream, BitErrorsHitAboutRateTimesBitsAndRepeatWithTheSeed) {
  const Description d = ParseDescription(kSmall);
  GenerateOptions noisy;
  noisy.error_rate = 1e-3;
  noisy.seed = 42;
  const Stream clean = GenerateStream(d);
  const Stream once = GenerateStream(d, noisy);
  const Stream again = GenerateStream(d, noisy);
  noisy.seed = 43;
  const Stream other = GenerateStream(d, noisy);

  ASSERT_EQ(once.bytes.size(), clean.bytes.size());
  EXPECT_EQ(once.bytes, again.bytes);
  EXPECT_NE(once.bytes, other.bytes);

  uint64_t changed = 0;
  for (size_t i = 0; i < clean.bytes.size(); ++i) {
    changed += static_cast<uint64_t>(std::popcount(static_cast<unsigned>(clean.bytes[i] ^ once.bytes[i])));
  }
  // Every data unit the generator sent, counted in the clean stream.
  uint64_t units = 0;
  for (const Unit& u : Ts(clean.bytes).Units(0x301)) units += u.bytes[0] != 0xFF;
  const double expected = 1e-3 * static_cast<double>(units * 46 * 8);
  EXPECT_EQ(changed, once.flipped_bits);
  EXPECT_GT(static_cast<double>(changed), expected * 0.85);
  EXPECT_LT(static_cast<double>(changed), expected * 1.15);
}

// Each kind of transport damage stops at its time and leaves the data units
// after it as the clean stream sends them.
TEST(TtxgenStream, TransportDamageHitsOnlyItsTimeAndKindAndRepeatsWithTheSeed) {
  const Description d = ParseDescription(kSmall);
  constexpr int64_t kDamageFrames = 5 * kFramesPerSecond;
  const auto after = [](const std::vector<Unit>& units) {
    std::vector<std::array<uint8_t, 46>> late;
    for (const Unit& u : units) {
      if (FrameOf(u) >= kDamageFrames) late.push_back(u.bytes);
    }
    return late;
  };
  const auto jumps = [](const Ts& ts, bool late) {
    int count = 0;
    int previous = -1;
    for (const auto& p : ts.packets) {
      if (Ts::Pid(p) != 0x301) continue;
      const int counter = p[3] & 0x0F;
      const bool is_late = &p >= &ts.packets[ts.packets.size() * 3 / 5];
      if (previous >= 0 && counter != (previous + 1) % 16 && counter != previous && is_late == late) ++count;
      previous = counter;
    }
    return count;
  };
  const Stream clean = GenerateStream(d);
  const std::vector<Unit> clean_units = Ts(clean.bytes).Units(0x301);

  struct Case {
    const char* name;
    TransportDamage damage;
  };
  const Case kCases[] = {{"discontinuities", {true, false, false}},
                         {"adaptation", {false, true, false}},
                         {"truncated", {false, false, true}}};
  for (const Case& c : kCases) {
    GenerateOptions options;
    options.damage = c.damage;
    options.damage_frames = kDamageFrames;
    const Stream damaged = GenerateStream(d, options);
    EXPECT_EQ(GenerateStream(d, options).bytes, damaged.bytes) << c.name;
    const Ts ts(damaged.bytes);
    ASSERT_TRUE(ts.well_formed) << c.name;
    const std::vector<Unit> units = ts.Units(0x301);
    EXPECT_EQ(after(units), after(clean_units)) << c.name;
    EXPECT_EQ(jumps(ts, true), 0) << c.name;

    const DamageReport& r = damaged.damage;
    if (c.damage.discontinuities) {
      EXPECT_GT(r.lost_packets, 0u);
      EXPECT_GT(r.repeated_packets, 0u);
      EXPECT_GT(jumps(ts, false), 0);
    }
    if (c.damage.adaptation_fields) {
      // Re-packed, not altered: every unit is there.
      EXPECT_EQ(units.size(), clean_units.size());
      EXPECT_GT(r.adaptation_fields, 0u);
      EXPECT_EQ(jumps(ts, false), 0);
    }
    if (c.damage.truncated_pes) {
      EXPECT_GT(r.truncated_pes, 0u);
      EXPECT_LT(units.size(), clean_units.size());
    }
  }
  EXPECT_FALSE(ParseTransportDamage("adaptation,"));
  EXPECT_FALSE(ParseTransportDamage("lost"));
  EXPECT_TRUE(ParseTransportDamage("truncated,discontinuities"));
}

#ifdef ORVANE_TTXGEN_DEMO_DIR
// The committed stream is what the committed description makes.
TEST(TtxgenDemo, DescriptionParsesAndTheCommittedStreamIsCurrent) {
  const std::string dir = ORVANE_TTXGEN_DEMO_DIR;
  const Description d = LoadDescription(dir + "/demo.ttx");
  ASSERT_EQ(d.services.size(), 2u);
  std::set<int> magazines;
  for (const PageDesc& page : d.services[0].pages) magazines.insert(page.magazine);
  EXPECT_EQ(magazines.size(), 8u);

  std::ifstream file(dir + "/demo.ts", std::ios::binary);
  if (!file) GTEST_SKIP() << "no demo.ts";
  const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(file), {}};
  const Stream stream = GenerateStream(d);
  EXPECT_LE(stream.bytes.size(), 5'000'000u);
  EXPECT_TRUE(stream.bytes == committed) << "regenerate: cmake --build <dir> --target ttxgen-demo";
}
#endif

}  // namespace
}  // namespace ttxgen
