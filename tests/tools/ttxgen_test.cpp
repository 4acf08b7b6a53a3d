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
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include "sent_bytes.h"
#include "stream/ts_reader.h"
#include "render/display_page.h"
#include "teletext/acquisition.h"
#include "teletext/top.h"
#include "ttxgen/description.h"
#include "ttxgen/generator.h"
#include "ttxgen/options.h"

namespace ttxgen {
namespace {

using test_support::Unreverse;
using test_support::SentNibble;

// One 46-byte slot after the PES header, with the PTS of its PES.
struct Unit {
  // PTS in 90 kHz ticks, shared by the units of one PES. FrameOf turns it into a frame number, so
  // a test can tell when a unit was sent without counting packets.
  uint64_t pts;
  std::array<uint8_t, 46> bytes;

  // The low three bits of the first address nibble are the magazine, and the value 0 stands for
  // magazine 8. Without that case page 888 would show up in magazine 0.
  int Magazine() const { return SentNibble(bytes[4]) & 7 ? SentNibble(bytes[4]) & 7 : 8; }
  // The packet number has five bits over two nibbles: its lowest is the top bit of the first
  // nibble, the other four are the second. First nibble 0xA and second 0 give magazine 2, packet
  // 1; packet 28 has second nibble 14 and top bit 0.
  int Packet() const { return SentNibble(bytes[4]) >> 3 | SentNibble(bytes[5]) << 1; }
  // The units digit is sent before the tens, so the later byte is the high nibble. The digits are
  // hex: page 1A0 gives 0xA0, and 0xFF is a time-filling header.
  int PageNumber() const { return SentNibble(bytes[7]) << 4 | SentNibble(bytes[6]); }  // header only
  // i counts from the page units digit, so 0 and 1 are the page number and 2 to 5 the subcode
  // nibbles. C4 is the top bit of nibble 3, C6 the top bit of nibble 5, and nibble 7 holds C11 to
  // C14.
  int ControlNibble(size_t i) const { return SentNibble(bytes[6 + i]); }  // header only
  // Characters of a row, or of the header's 32, without parity.
  std::string Text() const {
    std::string text;
    // A header has eight nibble bytes after its address, so its text starts at 6 + 8 = 14 and has
    // 32 characters; a row starts at 6 and has 40. Spacing attributes stay in the text as codes
    // below 0x20.
    for (size_t i = Packet() == 0 ? 14 : 6; i < 46; ++i) text.push_back(static_cast<char>(Unreverse(bytes[i]) & 0x7F));
    return text;
  }
};

struct Ts {
  std::vector<std::array<uint8_t, 188>> packets;
  // True while the length is a multiple of 188 and the packets read so far start with the sync
  // byte 0x47. Tests check it apart from the contents, as reading goes on after a bad packet.
  bool well_formed = true;

  explicit Ts(const std::vector<uint8_t>& bytes) {
    well_formed = bytes.size() % 188 == 0;
    // Takes whole packets only: a tail shorter than 188 bytes is left out of packets and shows
    // only in well_formed.
    for (size_t i = 0; i + 188 <= bytes.size(); i += 188) {
      std::array<uint8_t, 188> packet;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), 188, packet.begin());
      well_formed = well_formed && packet[0] == 0x47;
      packets.push_back(packet);
    }
  }

  // The PID has 13 bits: the low five of byte 1 and all of byte 2. The mask drops the flags above
  // them, among them the payload start bit that Units tests.
  static int Pid(const std::array<uint8_t, 188>& p) { return (p[1] & 0x1F) << 8 | p[2]; }

  std::set<int> Pids() const {
    std::set<int> pids;
    for (const auto& p : packets) pids.insert(Pid(p));
    return pids;
  }

  // The teletext data units of a PID (stuffing included), PES by PES.
  std::vector<Unit> Units(int pid) const {
    // Payload is gathered in pes until a packet starts the next PES, and flush then cuts the
    // finished PES into units. Continuity counters are not looked at here, so after a lost packet
    // the bytes around the gap are simply joined.
    std::vector<Unit> units;
    std::vector<uint8_t> pes;
    const auto flush = [&] {
      // Covers the empty buffer at the first PES start, and a PES cut off inside its header. It
      // also keeps the reads of the PTS bytes below within the buffer.
      if (pes.size() < 46) return;
      const uint8_t* b = &pes[9];
      // The 33-bit PTS is spread over five bytes with a marker bit at the end of the first, third
      // and fifth: 3 + 8 + 7 + 8 + 7 bits. The 64-bit casts matter, as the top three bits are
      // shifted by 30.
      const uint64_t pts = uint64_t{(b[0] >> 1) & 7u} << 30 | uint64_t{b[1]} << 22 |
                           uint64_t{b[2]} >> 1 << 15 | uint64_t{b[3]} << 7 | uint64_t{b[4]} >> 1;
      // The 45-byte PES header and the data identifier fill the first 46 bytes, so units start
      // there. A PES of three packets has 552 bytes and yields 11 units, at 46 to 506. A unit cut
      // short at the end is dropped, which is how a truncated PES shows as fewer units.
      for (size_t at = 46; at + 46 <= pes.size(); at += 46) {
        Unit unit{pts, {}};
        std::copy_n(pes.begin() + static_cast<std::ptrdiff_t>(at), 46, unit.bytes.begin());
        units.push_back(unit);
      }
    };
    for (const auto& p : packets) {
      // Bit 0x10 says that the packet has a payload. A packet with only an adaptation field must
      // add nothing, or its filler would shift the units after it.
      if (Pid(p) != pid || !(p[3] & 0x10)) continue;
      // The payload start flag marks the first packet of a PES, so what was gathered before it is
      // complete.
      if (p[1] & 0x40) {
        flush();
        pes.clear();
      }
      const size_t start = (p[3] & 0x20) ? size_t{5} + p[4] : 4;  // after any adaptation field
      // An adaptation field may fill the whole packet, and then start is 188 or more and there is
      // nothing to copy. The check keeps the iterator from going past the end.
      if (start < 188) pes.insert(pes.end(), p.begin() + static_cast<std::ptrdiff_t>(start), p.end());
    }
    // No further start flag follows the last PES, so without this call its units would be lost.
    flush();
    return units;
  }
};

// 90000 ticks at 25 frames a second are 3600 per frame, so a PTS of kFirstPts + 180000 is frame
// 50. The subtraction is unsigned: a PTS before kFirstPts would give a huge number, not a negative
// one.
uint64_t FrameOf(const Unit& unit) { return (unit.pts - kFirstPts) / 3600; }

// Shared by parser and stream tests, which rely on its numbers: 10 s are 250 frames, the clock
// passes midnight at frame 50, and the cues of 2, 3 and 1 s start over at frame 150. A change here
// moves those expectations.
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
  // Seconds since midnight: 23 * 3600 + 59 * 60 + 58 = 86398.
  EXPECT_EQ(d.clock_start, 86398);
  ASSERT_EQ(d.services.size(), 1u);
  const ServiceDesc& s = d.services[0];
  EXPECT_EQ(s.service.name, "Small");
  EXPECT_EQ(s.service.service_id, 7);
  EXPECT_EQ(s.service.pmt_pid, 0x300);
  EXPECT_EQ(s.service.teletext_pid, 0x301);
  // Two lists are easily mixed up: service.pages holds what the descriptor line announces, here
  // page 100 alone, while s.pages holds the three pages described.
  ASSERT_EQ(s.service.pages.size(), 1u);
  EXPECT_EQ(s.service.pages[0].page, 0x00);
  ASSERT_EQ(s.pages.size(), 3u);

  // {double} becomes the code 0x0D and {yellow} 0x03, each taking one cell. The page has no
  // subpage statement, yet its rows are found in subpage 0.
  EXPECT_EQ(s.pages[0].subpages[0].rows[1], "\x0D\x03Index");
  EXPECT_EQ(s.pages[0].header.substr(0, 9), "Small 100");

  const PageDesc& hex = s.pages[1];
  EXPECT_EQ(hex.magazine, 1);
  EXPECT_EQ(hex.page, 0xA0);
  // %p is replaced with magazine and page number in hex digits, so a page such as 1A0 keeps its
  // letter.
  EXPECT_EQ(hex.header, "Seite 1A0");
  EXPECT_EQ(hex.control & (ttxenc::kC4Erase | ttxenc::kC8Update), ttxenc::kC4Erase | ttxenc::kC8Update);
  ASSERT_EQ(hex.subpages.size(), 2u);
  // The first subpage statement gives no subcode and gets 1; the second names 0005 and keeps it.
  EXPECT_EQ(hex.subpages[0].subcode, 0x0001);
  EXPECT_EQ(hex.subpages[1].subcode, 0x0005);
  // ü and ß of the German option; the sextant has its top left and bottom right.
  EXPECT_EQ(hex.subpages[0].rows[2], "Gr\x7D\x7E" "e\x01\x7F\x7F\x7F\x61");
  EXPECT_EQ(hex.subpages[1].rows[24], "last");
  // The g2 line comes after subpage 0005, so its enhancement belongs to that subpage and not to
  // the page as a whole.
  ASSERT_EQ(hex.subpages[1].x26.size(), 1u);
  EXPECT_EQ(hex.subpages[1].x26[0].column, 4);

  const PageDesc& sub = s.pages[2];
  EXPECT_TRUE(sub.subtitle);
  EXPECT_TRUE(sub.control & ttxenc::kC6Subtitle);
  ASSERT_EQ(sub.cues.size(), 3u);
  EXPECT_EQ(sub.cues[1].frames, 75);
  // Two start-box codes come before the text and one end-box code after it. The rows of a cue are
  // kept in the cue, under their own row number.
  EXPECT_EQ(sub.cues[1].rows[22], "\x0B\x0B" "First\x0A");
}

TEST(TtxgenParser, ReportsFaultsWithTheirLine) {
  const std::string kHead = "service \"S\"\npage 100\n";  // lines 1 and 2
  // The message is only a part of the full text, so a case can name the telling words and leave
  // out the rest. The line must match exactly.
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
      {kHead + "subtitle\ncue 2\nrow 24 \"x\"\n", 5, "subtitles use rows 1..23"},
      {"page 100\n", 1, "outside a service"},
      {"service \"S\"\nclock 25:00:00\n", 2, "bad clock"},
      {kHead + "row 1 \"Łódź\"\n", 3, "'Ł' is not in the english set"},
      {kHead + "header \"COLÈRE\"\n", 3, "'È' is not in the english set"},
      {kHead + "fg 1 0 purple\n", 3, "bad colour 'purple'"},
      {kHead + "bg 1 40 red\n", 3, "bad X/26 column"},
      {kHead + "g0 1 1 0x41 umlaut\n", 3, "unknown mark 'umlaut'"},
      {kHead + "g3 1 1 0x41 level2\n", 3, "usage: g3"},
      {kHead + "flash 1 1 fast\n", 3, "unknown flash mode 'fast'"},
      {kHead + "attributes 1 1 blink\n", 3, "unknown attribute 'blink'"},
      {kHead + "full-row-colour 1 red up\n", 3, "usage: full-row-colour"},
      {kHead + "clut 4:0 FFF\n", 3, "bad CLUT entry '4:0'"},
      {kHead + "clut 2:0 GG0\n", 3, "bad colour 'GG0'"},
      {kHead + "clut-remap 8\n", 3, "bad colour table re-mapping"},
      {kHead + "national-option 8\n", 3, "bad national option"},
      {"service \"S\"\nscreen-colour red\n", 2, "outside a page or magazine"},
      {"service \"S\"\nmagazine 9\n", 2, "bad magazine"},
      {kHead + "subtitle\ncue 1\nfg 20 0 red\n", 5, "fg in a subtitle page"},
      {kHead + "links 101 200 300\n", 3, "usage: links"},
      {kHead + "links 101 200 300 950\n", 3, "bad link '950'"},
      {kHead + "top chapter\n", 3, "unknown TOP type 'chapter'"},
      {kHead + "top block \"THIRTEEN CHAR\"\n", 3, "bad TOP title"},
      {"service \"S\"\npage 1A0\ntop block\n", 2, "top on a page with a hex digit"},
      {kHead + [] {
         std::string rows;
         std::string accents;
         for (int i = 0; i < 40; ++i) accents += "é";
         for (int r = 1; r <= 6; ++r) rows += "row " + std::to_string(r) + " \"" + accents + "\"\n";
         return rows;
       }(),
       8, "too many X/26 triplets"},
  };
  for (const Case& c : kCases) {
    try {
      ParseDescription(c.text);
      // Reached only when the parser accepted the text. It records the failure and lets the other
      // cases run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(TtxgenParser, LettersWithMarksTheSetLacksGoByX26) {
  using ttxenc::ColumnTriplet;
  // Empty codes mean that the text must be refused. Otherwise codes is the row as sent, and x26
  // lists the marks in column order, where a column counts cells: in "{red}Noël" the colour code
  // takes cell 0, so the ë is in column 3.
  struct Case {
    const char* charset;
    const char* text;
    std::string codes;
    std::vector<ttxenc::Enhancement> x26;  // on row 7
  };
  const Case kCases[] = {
      // The plain letter in the row, the mark (mode 0x10 + mark) on it.
      {"english", "COLÈRE", "COLERE", {ColumnTriplet(7, 3, 0x11, 'E')}},
      {"english", "{red}Noël à Zürich", "\x01Noel a Zurich",
       {ColumnTriplet(7, 3, 0x18, 'e'), ColumnTriplet(7, 6, 0x11, 'a'), ColumnTriplet(7, 9, 0x18, 'u')}},
      {"german", "Très café, ça", "Tres cafe, ca",
       {ColumnTriplet(7, 2, 0x11, 'e'), ColumnTriplet(7, 8, 0x12, 'e'), ColumnTriplet(7, 11, 0x1B, 'c')}},
      {"english", "Dvořák Łukasz", "", {}},  // Ł has no plain letter: an error
      {"english", "Őrség Čech Ąą", "Orseg Cech Aa",
       {ColumnTriplet(7, 0, 0x1D, 'O'), ColumnTriplet(7, 3, 0x12, 'e'), ColumnTriplet(7, 6, 0x1F, 'C'),
        ColumnTriplet(7, 11, 0x1E, 'A'), ColumnTriplet(7, 12, 0x1E, 'a')}},
      // What the set has goes in the row alone: é is 0x23 of the French option.
      {"french", "café", "caf\x23", {}},
      {"german", "Grüße", "Gr\x7D\x7E" "e", {}},
      // @ where the set has none: * in the row, mode 0x10 makes it @.
      {"german", "a@b.de", "a*b.de", {ColumnTriplet(7, 1, 0x10, 0x2A)}},
      {"english", "a@b", "a\x40" "b", {}},
  };
  for (const Case& c : kCases) {
    if (c.codes.empty()) {
      EXPECT_THROW(EncodeRowText(c.text, c.charset, 7), std::invalid_argument) << c.text;
      continue;
    }
    const RowText text = EncodeRowText(c.text, c.charset, 7);
    EXPECT_EQ(text.codes, c.codes) << c.text;
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(text.x26.size(), c.x26.size()) << c.text;
    for (size_t i = 0; i < c.x26.size(); ++i) {
      EXPECT_EQ(text.x26[i].row, 7) << c.text;
      EXPECT_EQ(text.x26[i].column, c.x26[i].column) << c.text << " " << i;
      EXPECT_EQ(text.x26[i].mode, c.x26[i].mode) << c.text << " " << i;
      EXPECT_EQ(text.x26[i].data, c.x26[i].data) << c.text << " " << i;
    }
  }
  // Headers have no X/26: a missing letter there stays an error.
  EXPECT_THROW(EncodeText("COLÈRE", "english"), std::invalid_argument);
}

// Statements at three levels: the service's German set, colours for magazines 2 and 3, and pages
// that override some of it. No pid is given, so the stream tests read it on the default 0x0101.
// Page 300 has no colours of its own, which shows that M/29 alone serves it.
constexpr const char* kLevel25 = R"(duration 4
service "Colours"
  charset german
  magazine 2
    clut 1:3 840
    screen-colour 1:4
    designation 0x09
  magazine 3
    row-colour blue
page 200
  charset english
  national-option 1
  clut 2:0 F80
  screen-colour 2:0
  row-colour 17
  black-bg-substitution
  clut-remap 3
  row 1 "plain"
  full-screen-colour 2:1
  full-row-colour 0 2:2 down
  full-row-colour 5 red
  fg 5 1 3:7
  bg 5 2 2:6
  g0 5 3 0x61 caron
  g0 5 4 0x2A
  g0 5 5 0x41 level2.5
  g1 5 6 0x7F
  g3 5 7 0x50
  g3 5 8 0x51 level1.5
  flash 5 9 normal fast2
  attributes 5 10 double-height conceal
  attributes 5 11 none
  g2 5 12 0x55
page 201
  designation 0x24
  row 1 "plain"
page 300
  row 1 "plain"
page 888
  subtitle
  cue 2
    row 22 "Ça va?"
)";

TEST(TtxgenParser, Level25StatementsFillX26X28AndM29) {
  const ServiceDesc s = ParseDescription(kLevel25).services.at(0);
  using ttxenc::ColumnTriplet;
  using Kind = ttxenc::Enhancement::Kind;
  const PageDesc& p200 = s.pages.at(0);
  // In the order of the statements. A colour C:E is C * 8 + E, so 2:1 is 0x11 and 3:7 is 0x1F;
  // "down" adds 0x60. A G0 character with a mark has mode 0x10 + mark, so the caron gives 0x1F and
  // no mark gives 0x10.
  const std::vector<std::tuple<Kind, int, int, unsigned, unsigned>> kExpected{
      {Kind::kFullScreen, 0, 0, 0, 0x11},       {Kind::kFullRow, 0, 0, 0, 0x12 | 0x60},
      {Kind::kFullRow, 5, 0, 0, 0x01},          {Kind::kColumn, 5, 1, 0x00, 0x1F},
      {Kind::kColumn, 5, 2, 0x03, 0x16},        {Kind::kColumn, 5, 3, 0x1F, 0x61},
      {Kind::kColumn, 5, 4, 0x10, 0x2A},        {Kind::kColumn, 5, 5, 0x09, 0x41},
      {Kind::kColumn, 5, 6, 0x01, 0x7F},        {Kind::kColumn, 5, 7, 0x0B, 0x50},
      {Kind::kColumn, 5, 8, 0x02, 0x51},        {Kind::kColumn, 5, 9, 0x07, 0x09},
      {Kind::kColumn, 5, 10, 0x0C, 0x05},       {Kind::kColumn, 5, 11, 0x0C, 0x00},
      {Kind::kColumn, 5, 12, 0x0F, 0x55},
  };
  const auto& x26 = p200.subpages.at(0).x26;
  // Guards the loop below, which reads kExpected by the index of the parsed list.
  ASSERT_EQ(x26.size(), kExpected.size());
  for (size_t i = 0; i < x26.size(); ++i) {
    const auto& [kind, row, column, mode, data] = kExpected[i];
    EXPECT_EQ(x26[i].kind, kind) << i;
    EXPECT_EQ(x26[i].row, row) << i;
    // Column and mode have meaning only for column triplets. For the full-screen and full-row
    // kinds the table's zeros are fillers and are not compared.
    if (kind == Kind::kColumn) {
      EXPECT_EQ(x26[i].column, column) << i;
      EXPECT_EQ(x26[i].mode, mode) << i;
    }
    EXPECT_EQ(x26[i].data, data) << i;
  }

  // Page 200: English text, German option bits, CLUT 2 colours: X/28/0 only.
  EXPECT_EQ(ttxenc::NationalOptionOf(p200.control), 1u);
  EXPECT_TRUE(p200.x28.send);
  EXPECT_FALSE(p200.x28.send_cluts_0_1);
  const ttxenc::ColourAndCharsets& c = p200.x28.data;
  EXPECT_EQ(c.default_designation, 0x00);
  // The three hex digits of F80 are red, green and blue with four bits each: 15, 8, 0. The entry
  // next to it must keep its default, as a clut line sets only the entries it names.
  EXPECT_EQ(c.colour_map[2][0], (ttxenc::Rgb12{15, 8, 0}));
  EXPECT_EQ(c.colour_map[2][1], ttxenc::kDefaultColourMap[2][1]);
  EXPECT_EQ(c.default_screen_colour, 0x10);
  EXPECT_EQ(c.default_row_colour, 17);
  EXPECT_TRUE(c.black_background_substitution);
  EXPECT_EQ(c.colour_table_remapping, 3);

  // Page 201: a designation of its own (Cyrillic region) and its option bits.
  const PageDesc& p201 = s.pages.at(1);
  EXPECT_TRUE(p201.x28.send);
  EXPECT_EQ(p201.x28.data.default_designation, 0x24);
  // The low three bits of a designation are the national option: 0x24 ends in 100, which is 4. The
  // page gives no national-option line, so its header bits come from the designation.
  EXPECT_EQ(ttxenc::NationalOptionOf(p201.control), 4u);
  EXPECT_FALSE(s.pages.at(2).x28.send);  // page 300: a Latin option needs no X/28

  // Magazine 2: CLUT 1 entry, so M/29/0 and M/29/4; its own designation.
  // Magazine 3 takes the service's set as its designation.
  EXPECT_TRUE(s.m29[1].send);
  EXPECT_TRUE(s.m29[1].send_cluts_0_1);
  EXPECT_EQ(s.m29[1].data.colour_map[1][3], (ttxenc::Rgb12{8, 4, 0}));
  // Entry 1:4 is 1 * 8 + 4 = 12.
  EXPECT_EQ(s.m29[1].data.default_screen_colour, 0x0C);
  EXPECT_EQ(s.m29[1].data.default_designation, 0x09);
  EXPECT_TRUE(s.m29[2].send);
  // A row colour changes no CLUT entry, so M/29/0 is enough for magazine 3.
  EXPECT_FALSE(s.m29[2].send_cluts_0_1);
  EXPECT_EQ(s.m29[2].data.default_designation, 0x01);
  EXPECT_EQ(s.m29[2].data.default_row_colour, 4);
  EXPECT_FALSE(s.m29[0].send);

  // The subtitle's accent goes with its cue.
  const Cue& cue = s.pages.at(3).cues.at(0);
  // The German set has no Ç, so the row carries a plain C and the cedilla goes as a triplet of
  // mode 0x1B, that is 0x10 + 0x0B.
  EXPECT_EQ(cue.rows[22], "Ca va?");
  ASSERT_EQ(cue.x26.size(), 1u);
  EXPECT_EQ(cue.x26[0].mode, 0x1Bu);
}

TEST(TtxgenStream, ColourPacketsGoWithTheirPageAndM29WithTheMagazinesFirstPage) {
  GenerateOptions bare;
  bare.bare = true;
  const std::vector<Unit> units = Ts(GenerateStream(ParseDescription(kLevel25), bare).bytes).Units(0x0101);
  // Packets (and designations) after each header, up to its first row.
  const auto after = [&](int magazine, int page, uint8_t unit_id) {
    std::string seen;
    for (auto u = units.begin(); u != units.end(); ++u) {
      if (u->Packet() != 0 || u->Magazine() != magazine || u->PageNumber() != page || u->bytes[0] != unit_id) continue;
      for (auto next = std::next(u); next != units.end() && next->Packet() != 0; ++next) {
        if (next->Magazine() != magazine) continue;
        seen += std::to_string(next->Packet());
        // Packets from 26 up carry a designation code in their first byte, and it tells 29/0 from
        // 29/4. Rows have a character there, so for them only the number is listed.
        if (next->Packet() >= 26) seen += "/" + std::to_string(SentNibble(next->bytes[6]));
        seen += " ";
      }
      return seen;
    }
    return std::string("none");
  };
  // Colours and character sets come before the row they apply to, and X/26 after it. Page 200 has
  // 15 enhancements and a packet holds 13 triplets, hence 26/0 and 26/1.
  EXPECT_EQ(after(2, 0x00, 0x02), "29/0 29/4 28/0 1 26/0 26/1 ");
  // No 29 here: magazine 2 has already sent its packets with page 200.
  EXPECT_EQ(after(2, 0x01, 0x02), "28/0 1 ");
  EXPECT_EQ(after(3, 0x00, 0x02), "29/0 1 ");
  EXPECT_EQ(after(8, 0x88, 0x03), "22 26/0 ");
  // C12..C14 of page 200 as national-option 1 asks: C14 alone (D4 of the nibble).
  const auto header = std::find_if(units.begin(), units.end(), [](const Unit& u) {
    return u.Packet() == 0 && u.Magazine() == 2 && u.PageNumber() == 0x00;
  });
  // Stops before the iterator is dereferenced if page 200 was never sent.
  ASSERT_NE(header, units.end());
  EXPECT_EQ(header->ControlNibble(7), 0x8);
}

// `links` sends X/27/0 with every subpage, `top` puts the page in the TOP
// tables the service sends: what a receiver makes of the stream.
TEST(TtxgenStream, LinksAndTopReachTheReceiver) {
  // The six links are the four colour keys, a fifth and the index, and "-" leaves a place empty.
  // Page 101 gives its TOP entry before its two subpages, so the subpage count can only be right
  // once the page has been read to its end.
  const Description d = ParseDescription(
      "duration 4\nservice \"S\"\npid 0x101\n"
      "page 100\n  links 101 200 - 899 - 100\n  top block \"INDEX\"\n  row 1 \"INDEX\"\n"
      "page 101\n  top group \"NEWS\"\n  subpage\n  row 1 \"ONE\"\n  subpage\n  row 1 \"TWO\"\n"
      "page 200\n  top block\n  row 1 \"TWO HUNDRED\"\n");
  const auto& pages = d.services.at(0).pages;
  ASSERT_TRUE(pages[1].top);
  EXPECT_EQ(pages[1].top->subpages, 2);
  GenerateOptions bare;
  bare.bare = true;
  const stream::TransportStream ts = stream::TransportStream::Read(GenerateStream(d, bare).bytes);
  teletext::Acquisition acquisition;
  acquisition.SetActiveTeletextPid(0x101);
  acquisition.EnableStoring();
  for (const stream::TimedPayload& payload : ts.Payloads(0x101)) {
    acquisition.OnFilterData(payload.bytes.data(), static_cast<int32_t>(payload.bytes.size()), payload.time_90k);
  }
  // After the last payload no header follows to end the pages still being received, so they are
  // ended here before anything is read back.
  acquisition.EndOpenTransmissions();
  render::PageSource source;
  render::CopyPageSource(acquisition, 100, 0, source);
  EXPECT_EQ(source.links.red.page, 101);
  EXPECT_EQ(source.links.green.page, 200);
  EXPECT_FALSE(source.links.yellow.Present());
  EXPECT_EQ(source.links.cyan.page, 899);
  EXPECT_EQ(source.links.index.page, 100);
  EXPECT_TRUE(source.links.show_row_24);
  render::CopyPageSource(acquisition, 101, 0, source);
  // The same source still held the links of page 100, so this also shows that copying a page
  // without X/27 clears the old ones.
  EXPECT_FALSE(source.links.AnyPresent());
  std::array<teletext::TopTablePage, teletext::TopTableStore::kPages> tables;
  acquisition.CopyTopTables(tables);
  const teletext::TopNavigation top = teletext::TopNavigation::Build(tables);
  ASSERT_TRUE(top.Available());
  EXPECT_EQ(top.Title(100), "INDEX");
  EXPECT_EQ(top.Title(101), "NEWS");
  EXPECT_EQ(top.SubpageCount(101), 2);
  // Page 101 lies between the two but is a group, so the step from block to block passes over it.
  EXPECT_EQ(top.NextBlock(100), 200);
  EXPECT_EQ(top.TypeOf(200), teletext::TopPageType::kBlock);
}

TEST(TtxgenStream, FullStreamHasTablesAndBareStreamOnlyTheTeletextPid) {
  const Description d = ParseDescription(kSmall);
  GenerateOptions bare;
  bare.bare = true;
  const Ts full(GenerateStream(d).bytes);
  const Ts only(GenerateStream(d, bare).bytes);
  EXPECT_TRUE(full.well_formed);
  EXPECT_TRUE(only.well_formed);
  // PAT on PID 0, SDT on 0x11, then the PMT and teletext PIDs that the description names. The set
  // is compared whole, so a null packet or a stray PID would fail it.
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
    // Page number 0xFF marks a time-filling header. Headers of real pages are passed over, as
    // their text may come from a header statement without a clock.
    if (u.bytes[0] != 0x02 || u.Packet() != 0 || u.PageNumber() != 0xFF) continue;
    // The clock is the last 8 of the header's 32 characters. emplace keeps the entry already
    // there, so later headers in the same second do not replace the first.
    clocks.emplace(FrameOf(u) / 25, u.Text().substr(24));
  }
  // A second without a time-filling header yields an empty string from operator[], which fails the
  // comparison.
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
  // Rows carry only their magazine, so the page they belong to is known from the last header. Any
  // header sets this anew, and one for another page ends the subtitle.
  bool in_subtitle = false;
  for (const Unit& u : units) {
    // Stuffing units carry no packet, and their bytes must not be read as an address.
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
      // Nine characters hold the longer text whole: two start boxes, "First", the end box and one
      // space of padding.
      shown.back().second += std::to_string(u.Packet()) + ":" + u.Text().substr(0, 9);
    }
  }
  // The first cue has no rows, so its header alone clears the screen and the string stays empty.
  // The cues start at 0, 50 and 125 frames and again at 150 and 200; the next, at 275, lies past
  // the 250 frames of the stream.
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
  // C12 is the highest bit of the option but sits lower in the nibble than C14, so the two read in
  // opposite order: German, option 1, is 0x8 and French, option 4, is 0x2. Russian shares 0x2 with
  // French, and only its X/28 tells them apart.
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
    // X/28 must come straight after the header, before any row is shown with the wrong set. A page
    // of a Latin option goes on with its row instead.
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
  // Changed only after the two runs that must agree, so that the seed is the sole difference from
  // the third.
  noisy.seed = 43;
  const Stream other = GenerateStream(d, noisy);

  // Errors flip bits and never add or drop bytes. The byte-by-byte comparison below depends on it.
  ASSERT_EQ(once.bytes.size(), clean.bytes.size());
  EXPECT_EQ(once.bytes, again.bytes);
  EXPECT_NE(once.bytes, other.bytes);

  uint64_t changed = 0;
  for (size_t i = 0; i < clean.bytes.size(); ++i) {
    // A set bit in the XOR is a flipped bit, so this counts them from outside. Equality with
    // flipped_bits below also means that no reported flip was undone by a second one on the same
    // bit.
    changed += static_cast<uint64_t>(std::popcount(static_cast<unsigned>(clean.bytes[i] ^ once.bytes[i])));
  }
  // Every data unit the generator sent, counted in the clean stream.
  uint64_t units = 0;
  for (const Unit& u : Ts(clean.bytes).Units(0x301)) units += u.bytes[0] != 0xFF;
  // A unit has 46 * 8 = 368 bits. With all 11 units of 250 PES in use that would be about 1012
  // flips, with a spread of some 32, so the 15 percent allowed either way is far wider than
  // chance.
  const double expected = 1e-3 * static_cast<double>(units * 46 * 8);
  EXPECT_EQ(changed, once.flipped_bits);
  EXPECT_GT(static_cast<double>(changed), expected * 0.85);
  EXPECT_LT(static_cast<double>(changed), expected * 1.15);
}

// Each kind of transport damage stops at its time and leaves the data units
// after it as the clean stream sends them.
TEST(TtxgenStream, TransportDamageHitsOnlyItsTimeAndKindAndRepeatsWithTheSeed) {
  const Description d = ParseDescription(kSmall);
  // Half of the 10 s in kSmall, so there are 125 frames with damage and 125 without to compare.
  constexpr int64_t kDamageFrames = 5 * kFramesPerSecond;
  // Chosen by PTS and not by position, because lost or added packets move everything behind them.
  // The bytes alone are returned and compared.
  const auto after = [](const std::vector<Unit>& units) {
    std::vector<std::array<uint8_t, 46>> late;
    for (const Unit& u : units) {
      if (FrameOf(u) >= kDamageFrames) late.push_back(u.bytes);
    }
    return late;
  };
  // Counts breaks in the continuity counter of the teletext PID. The same value twice is no break,
  // since a packet may be sent again. The late part starts at 3/5 of the packets, some way past
  // the half where damage ends, because damage changes how many packets lie before that point.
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
    // No seed is set here, so damage repeats from run to run with the default as well.
    EXPECT_EQ(GenerateStream(d, options).bytes, damaged.bytes) << c.name;
    const Ts ts(damaged.bytes);
    ASSERT_TRUE(ts.well_formed) << c.name;
    const std::vector<Unit> units = ts.Units(0x301);
    // Checks both ends of the rule: nothing after the damage time is altered, and no unit there is
    // missing or added.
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
      // Units drops whatever is not a whole 46 bytes, so the cut tails show as a smaller count.
      EXPECT_LT(units.size(), clean_units.size());
    }
  }
  // A comma with no name after it is refused, not read as the end of the list.
  EXPECT_FALSE(ParseTransportDamage("adaptation,"));
  EXPECT_FALSE(ParseTransportDamage("lost"));
  EXPECT_TRUE(ParseTransportDamage("truncated,discontinuities"));
}

// The command line: each option where the generator reads it, and every
// fault named as the program prints it, without the program ending.
TEST(TtxgenOptions, ParsesEveryOptionAndNamesEachFault) {
  // Options come before and after the description, in long and short forms, to show that order is
  // free and that the one bare word is the input file.
  const ParsedOptions all = ParseOptions({"--bare", "-q", "--errors", "0.25", "--unit-errors", "3:0.5", "--damage",
                                          "adaptation,truncated", "--damage-for", "2", "--seed", "42",
                                          "--duration", "0.01", "in.ttx", "--output", "out.ts"});
  ASSERT_TRUE(all.options) << all.error;
  const Options& o = *all.options;
  EXPECT_EQ(o.description, "in.ttx");
  EXPECT_EQ(o.output, "out.ts");
  EXPECT_TRUE(o.quiet);
  EXPECT_FALSE(o.help);
  EXPECT_TRUE(o.generate.bare);
  EXPECT_EQ(o.generate.error_rate, 0.25);
  EXPECT_EQ(o.generate.unit_errors.bits, 3);
  EXPECT_EQ(o.generate.unit_errors.share, 0.5);
  EXPECT_TRUE(o.generate.damage.adaptation_fields && o.generate.damage.truncated_pes);
  EXPECT_FALSE(o.generate.damage.discontinuities);
  EXPECT_EQ(o.generate.damage_frames, 2 * kFramesPerSecond);
  EXPECT_EQ(o.generate.seed, 42u);
  EXPECT_EQ(o.generate.frames, 1);  // never less than a frame
  // 336 is the top of the accepted range, and without a :SHARE part the share is 1.0.
  const ParsedOptions plain = ParseOptions({"in.ttx", "-o", "out.ts", "--unit-errors", "336"});
  ASSERT_TRUE(plain.options) << plain.error;
  EXPECT_EQ(plain.options->generate.unit_errors.share, 1.0);
  EXPECT_FALSE(plain.options->generate.seed || plain.options->generate.frames || plain.options->generate.error_rate);

  // Help as soon as it comes, whatever follows; a fault before it wins.
  EXPECT_TRUE(ParseOptions({"--bare", "-h", "--nonsense"}).options->help);
  // Help alone counts as success, although there is neither a description nor an output.
  EXPECT_TRUE(ParseOptions({"--help"}).options->help);
  // A list with several faults reports the first, as in "--nonsense" before "-h". "nan" needs its
  // own case, because it compares false with both ends of the range and slips through a check that
  // only asks for too small or too large.
  const std::vector<std::pair<std::vector<std::string>, std::string>> faults = {
      {{"--nonsense", "-h"}, "unknown option '--nonsense'"},
      {{}, "no description given"},
      {{"in.ttx"}, "no output given (-o OUT.ts)"},
      {{"a.ttx", "b.ttx", "-o", "x"}, "more than one description"},
      {{"in.ttx", "-o"}, "-o needs a value"},
      {{"in.ttx", "--seed"}, "--seed needs a value"},
      {{"--errors", "1.5"}, "bad error rate '1.5' (0..1)"},
      {{"--errors", "nan"}, "bad error rate 'nan' (0..1)"},
      {{"--unit-errors", "0"}, "bad unit errors '0' (N from 1 to 336, then :SHARE from 0 to 1)"},
      {{"--unit-errors", "2.5"}, "bad unit errors '2.5' (N from 1 to 336, then :SHARE from 0 to 1)"},
      {{"--unit-errors", "1:"}, "bad unit errors '1:' (N from 1 to 336, then :SHARE from 0 to 1)"},
      {{"--damage", "lost"}, "bad damage 'lost' (discontinuities, adaptation, truncated)"},
      {{"--damage-for", "-1"}, "bad duration '-1'"},
      {{"--duration", "0"}, "bad duration '0'"},
      {{"--duration", "86401"}, "bad duration '86401'"},
      {{"--seed", "-1"}, "bad seed '-1'"},
      {{"--seed", ""}, "bad seed ''"},
  };
  for (const auto& [args, error] : faults) {
    const ParsedOptions parsed = ParseOptions(args);
    // A fault leaves options empty, so a caller cannot run with half-read settings. The text is
    // compared whole here, not as a part, because it is what the user sees.
    EXPECT_FALSE(parsed.options) << error;
    EXPECT_EQ(parsed.error, error);
  }
}

#ifdef ORVANE_TTXGEN_DEMO_DIR
// The committed stream is what the committed description makes.
TEST(TtxgenDemo, DescriptionParsesAndTheCommittedStreamIsCurrent) {
  const std::string dir = ORVANE_TTXGEN_DEMO_DIR;
  const Description d = LoadDescription(dir + "/demo.ttx");
  ASSERT_EQ(d.services.size(), 2u);
  std::set<int> magazines;
  for (const PageDesc& page : d.services[0].pages) magazines.insert(page.magazine);
  // Magazines run from 1 to 8, so eight different ones mean that the first service uses them all.
  EXPECT_EQ(magazines.size(), 8u);

  std::ifstream file(dir + "/demo.ts", std::ios::binary);
  // Without the stream there is nothing to compare, so the test is skipped and not failed; the
  // checks on the description have run by then.
  if (!file) GTEST_SKIP() << "no demo.ts";
  const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(file), {}};
  const Stream stream = GenerateStream(d);
  EXPECT_LE(stream.bytes.size(), 5'000'000u);
  // Holds only while the generator gives the same bytes for the same description, so any change to
  // its output calls for a new demo.ts. A plain comparison in EXPECT_TRUE keeps the stream bytes
  // out of the failure message.
  EXPECT_TRUE(stream.bytes == committed) << "regenerate: cmake --build <dir> --target ttxgen-demo";
}
#endif

}  // namespace
}  // namespace ttxgen
