/*
 * Checks the teletext dumper from its parts up to the finished program, comparing output, error
 * text and exit codes with exact expectations. Most tests build their own input: page descriptions
 * become data units, lists of frames place these in time, and a muxer wraps them in a transport
 * stream that goes through option parsing and the dump in memory. Helpers derive the expected page
 * dumps and subtitle files from the same descriptions, so input and expectation change together.
 * The last tests run the program through a shell and compare recorded captures with stored text.
 * The folders of samples and golden files and the program's path come in as macros from the build,
 * and no test depends on another having run.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../render/stored_triplets.h"
#include "encoder/ttx_encoder.h"
#include "render/charsets.h"
#include "ttxdump/dump.h"
#include "ttxdump/options.h"
#include "ttxdump/srt.h"

namespace ttxdump {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ttxenc::DataUnit;

// A start well above zero, so a time in the output that was not counted from the stream's first
// PTS would be ten seconds out.
constexpr std::uint64_t kFirstPts = 10 * ttxenc::kPtsPerSecond;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // file that will not open marks the test failed and reads as empty, and the caller goes on.
  EXPECT_TRUE(in.good()) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Sample(const char* name) { return ReadFile(std::string(ORVANE_SAMPLES_DIR) + "/" + name); }

struct Frame {
  // Frames have to be listed in rising order of this value, as MakeStream sends them in list
  // order.
  double seconds = 0;  // after the first PTS
  std::vector<DataUnit> units;
};

// One PES a frame on PID 0x0101, with PAT, PMT and SDT.
Bytes MakeStream(const std::vector<Frame>& frames) {
  ttxenc::Service service;
  service.name = "Test";
  ttxenc::TsMuxer muxer({service});
  // The tables go in ahead of the teletext, so a reader working from the front knows the PID
  // before its first packet.
  muxer.AddTables();
  for (const Frame& frame : frames) {
    // PTS runs at 90000 ticks a second, so 0.04 s is 3600 ticks. The cast drops any fraction of a
    // tick, far less than the millisecond the subtitle times show.
    const auto pts = kFirstPts + static_cast<std::uint64_t>(frame.seconds * ttxenc::kPtsPerSecond);
    muxer.AddTeletext(0, frame.units, pts);
  }
  return muxer.TakeBytes();
}

void Append(std::vector<DataUnit>& units, const std::vector<DataUnit>& more) {
  units.insert(units.end(), more.begin(), more.end());
}

// The options pass through the real parser, so these tests also cover the spelling of the
// arguments. "test input" stands where a file name would, and error messages repeat it.
DumpResult DumpOf(const Bytes& input, std::vector<std::string> args = {}) {
  const ParsedOptions parsed = ParseOptions(args);
  EXPECT_TRUE(parsed.options) << parsed.error;
  return Dump(*parsed.options, input, "test input");
}

// The two digits of the page number are hexadecimal: magazine 8 with 0x99 is page 899. Rows and
// enhancements are left empty for the caller to fill before encoding.
ttxenc::Page MakePage(int magazine, std::uint8_t number, std::uint16_t subcode,
                      std::uint16_t control, std::string header_text) {
  ttxenc::Page page;
  page.magazine = magazine;
  page.page = number;
  page.subcode = subcode;
  page.control = control;
  page.header_text = std::move(header_text);
  return page;
}

// Pads a UTF-8 row to 40 characters.
std::string Row40(std::string text) {
  std::size_t characters = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Straße" has 7 bytes but 6
  // characters, so it gets 34 spaces.
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The text may have at most 40 characters: the subtraction is unsigned and would wrap to a huge
  // count.
  return text.append(40 - characters, ' ');
}

// --- the page dump -------------------------------------------------------

struct TestPage {
  ttxenc::Page page;
  std::vector<ttxenc::G2Character> g2;
  // The page number in decimal digits as the dump prints it, so magazine 1 with 0x00 is 100.
  int number = 0;
  // Counted from 0, while the dump prints it from 1: slot 1 of page 100 appears as 100/2.
  int slot = 0;
  std::vector<std::pair<int, std::string>> expected_rows;  // rows 1..23 as they come out
};

std::vector<TestPage> TestPages(std::uint16_t national_option) {
  // Serial mode is set for all three pages, so a header in any magazine ends the page before it.
  // That lets the magazine 1 clock header finish page 899 in magazine 8.
  const std::uint16_t control = ttxenc::kC11Serial | national_option;
  std::vector<TestPage> pages(3);
  pages[0].page = MakePage(1, 0x00, 0x0001, control, "ORVANE   100 first");
  pages[0].page.rows[1] = "Price # 5";
  pages[0].page.rows[2] = "\x01red\x07white";  // spacing attributes show as blanks
  pages[0].page.rows[23] = "bottom row";
  pages[0].page.rows[24] = "row 24 is not exported";
  pages[0].number = 100;
  pages[0].expected_rows = {{1, "Price # 5"}, {2, " red white"}, {23, "bottom row"}};

  // The copy keeps the header text and the control bits of the first subpage. Its rows are emptied
  // below, so a row of the first that leaked into the second slot would show up in the comparison.
  pages[1] = pages[0];
  pages[1].page.subcode = 0x0002;
  pages[1].page.rows = {};
  pages[1].page.rows[5] = "second subpage";
  pages[1].slot = 1;
  pages[1].expected_rows = {{5, "second subpage"}};

  pages[2].page = MakePage(8, 0x99, 0, control, "ORVANE   899 last");
  pages[2].page.rows[3] = "StraXe";
  // Columns count from 0: S, t, r, a fill 0 to 3 and the X is at 4.
  pages[2].g2 = {{.row = 3, .column = 4, .code = 0x7B}};  // G2 sharp s over the X
  pages[2].number = 899;
  pages[2].expected_rows = {{3, "Straße"}};
  // Done last, once the G2 characters of each page are settled.
  for (TestPage& page : pages) page.page.x26 = ttxenc::G2Enhancement(page.g2);
  return pages;
}

// The pages, then the clock of a time-filling header: the clock is the
// latest one whatever page it comes after.
Bytes TestPagesStream(const std::vector<TestPage>& pages) {
  std::vector<Frame> frames;
  for (const TestPage& page : pages) {
    // The size is read before the new frame is added, so the pages go out at 0, 0.04 and 0.08 s
    // and the clock header at 0.12 s.
    frames.push_back({static_cast<double>(frames.size()) * 0.04, EncodePage(page.page)});
  }
  std::string clock_header = "ORVANE   time filling";
  // A header has 24 columns of text and then 8 for the clock. Padding the 21 characters to 24 puts
  // "12:34:56" in the clock's own columns.
  clock_header.resize(24, ' ');
  frames.push_back({static_cast<double>(frames.size()) * 0.04,
                    {ttxenc::EncodeHeader({.magazine = 1, .page = ttxenc::kTimeFillingPage,
                                           .control = pages[0].page.control,
                                           .text = clock_header + "12:34:56"})}});
  return MakeStream(frames);
}

// Row 0 shows nothing over the header's eight coded bytes.
std::string ExpectedDump(const std::vector<TestPage>& pages, const char* pound_sign) {
  std::string out;
  for (const TestPage& page : pages) {
    out += "PAGE " + std::to_string(page.number) + "/" + std::to_string(page.slot + 1) + "\r\n";
    std::string header = page.page.header_text;
    header.resize(24, ' ');
    // 8 blanks, 24 columns of text and 8 of clock make the 40 columns of row 0. The clock is the
    // same on each page, though only the last header of the stream carries it.
    out += std::string(8, ' ') + header + "12:34:56\r\n";
    // Starts as 24 blank rows, since rows that were never sent are still written out. Index 0
    // stays unused because the header line is made above, and the loop below begins at 1.
    std::vector<std::string> rows(24, Row40(""));
    for (const auto& [row, text] : page.expected_rows) {
      std::string shown = text;
      // Must come before the padding: "£" is two bytes but one column, and Row40 counts columns.
      // The first # alone is replaced, which is enough as no test row has two.
      if (const auto at = shown.find('#'); at != std::string::npos) shown.replace(at, 1, pound_sign);
      rows[static_cast<std::size_t>(row)] = Row40(shown);
    }
    for (std::size_t r = 1; r < rows.size(); ++r) out += rows[r] + "\r\n";
  }
  return out;
}

TEST(TtxDump, WritesEveryStoredSlotAsThePlugInExportsIt) {
  struct Case {
    const char* what;
    std::uint16_t national_option;
    std::vector<std::string> args;
    const char* pound_sign;  // 0x23 through the tables the output must have gone through
  };
  // Code 0x23 tells the national subsets apart: £ in English, é in French, # in German. The third
  // case sends French headers and asks for German, so a # there proves that the option wins over
  // the header.
  const std::vector<Case> cases = {
      {"English headers", ttxenc::NationalOptionBits(ttxenc::LatinOption::kEnglish), {}, "£"},
      {"French headers", ttxenc::NationalOptionBits(ttxenc::LatinOption::kFrench), {}, "é"},
      {"French headers, German asked for",
       ttxenc::NationalOptionBits(ttxenc::LatinOption::kFrench), {"--language", "DEU"}, "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = TestPages(c.national_option);
    const DumpResult result = DumpOf(TestPagesStream(pages), c.args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, ExpectedDump(pages, c.pound_sign));
  }
}

// Each page in the subset its own header names, not the one most headers
// name; --language forces one for all.
TEST(TtxDump, EachPageIsShownInItsOwnNationalSubset) {
  std::vector<Frame> frames;
  // German is named by two of the four headers, so a dump that used the commonest subset for the
  // whole stream would get pages 100 and 103 wrong.
  const std::pair<std::uint8_t, ttxenc::LatinOption> pages[] = {
      {0x00, ttxenc::LatinOption::kFrench}, {0x01, ttxenc::LatinOption::kGerman},
      {0x02, ttxenc::LatinOption::kGerman}, {0x03, ttxenc::LatinOption::kSwedishFinnishHungarian}};
  for (const auto& [number, option] : pages) {
    ttxenc::Page page = MakePage(1, number, 0, ttxenc::kC11Serial | ttxenc::NationalOptionBits(option), "T");
    // Three codes that change with the national subset. The same bytes read éàë in French, #§Ä in
    // German and #ÉÄ in the Swedish, Finnish and Hungarian set.
    page.rows[1] = "#@[";
    frames.push_back({static_cast<double>(frames.size()) * 0.04, EncodePage(page)});
  }
  // Gives the first word of row 1 of a page's first slot. It steps over the PAGE line and the
  // header line, then cuts at the first space, which is there because rows are padded to 40
  // columns.
  const auto row1 = [](const std::string& dump, int page) {
    const std::size_t at = dump.find("PAGE " + std::to_string(page) + "/1\r\n");
    // An absent page gives an empty string, so the comparison fails with a readable message where
    // substr on a bad position would throw.
    if (at == std::string::npos) return std::string();
    const std::size_t line = dump.find("\r\n", at) + 2;
    const std::size_t start = dump.find("\r\n", line) + 2;
    return dump.substr(start, dump.find(' ', start) - start);
  };
  const Bytes stream = MakeStream(frames);
  const DumpResult automatic = DumpOf(stream);
  EXPECT_EQ(row1(automatic.output, 100), "éàë");
  EXPECT_EQ(row1(automatic.output, 101), "#§Ä");
  EXPECT_EQ(row1(automatic.output, 103), "#ÉÄ");
  const DumpResult forced = DumpOf(stream, {"--language", "ENG"});
  for (const int page : {100, 101, 103}) EXPECT_EQ(row1(forced.output, page), "£@«") << page;
}

TEST(TtxDump, PageOptionKeepsThatPagesSlotsAndAnsiIsWindows1252) {
  const auto pages = TestPages(0);
  const Bytes stream = TestPagesStream(pages);
  const DumpResult one = DumpOf(stream, {"--page", "100"});
  // Both subpages of 100 are expected and page 899 is not: the option picks a page with its slots,
  // not a single slot.
  EXPECT_EQ(one.output, ExpectedDump({pages[0], pages[1]}, "£"));

  const DumpResult ansi = DumpOf(stream, {"--page", "100", "--ansi"});
  std::string expected = one.output;
  // £ is two bytes in UTF-8 and the single byte 0xA3 in Windows-1252. It occurs once in this
  // output, on row 1 of the first subpage, so one replacement turns the whole text into the
  // expected one.
  expected.replace(expected.find("£"), 2, "\xA3");
  EXPECT_EQ(ansi.output, expected);

  const DumpResult missing = DumpOf(stream, {"--page", "101"});
  // Asking for a page that was never sent is a failure, with the page number in the message.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.errors, "ttxdump: page 101 is not in the stream\n");
}

TEST(TtxDump, Windows1252CoversItsHighRowAndMarksTheRest) {
  // é keeps its Latin-1 code, while the euro sign, œ, ™ and Ÿ sit in the row from 0x80 to 0x9F,
  // where Windows-1252 departs from Latin-1.
  EXPECT_EQ(ToWindows1252(L"a\u00E9\u20AC\u0153\u2122\u0178"), "a\xE9\x80\x9C\x99\x9F");
  // Ł and the black square have no place in the code page, and 0x81 is a position it leaves
  // undefined. Each becomes one question mark, so the length of a row is kept.
  EXPECT_EQ(ToWindows1252(L"\u0141\u25A0\u0081"), "???");
  // ß needs two bytes in UTF-8 and the euro sign three.
  EXPECT_EQ(ui::ToUtf8(L"\u00DF\u20AC"), "\xC3\x9F\xE2\x82\xAC");
}

// --- T42 ---------------------------------------------------------------------

TEST(TtxDump, ReadsT42AsTheSamePacketsInATransportStream) {
  const auto pages = TestPages(0);
  std::vector<DataUnit> units;
  for (const TestPage& page : pages) Append(units, EncodePage(page.page));
  Bytes t42;
  for (const DataUnit& unit : units) {
    // The first four bytes of a data unit are its id, length, line and framing code. The 42 that
    // follow are the packet, sent with the bits of each byte in the opposite order to a T42 file,
    // hence the reversal.
    for (std::size_t i = 4; i < unit.size(); ++i) t42.push_back(ttxenc::ReverseBits(unit[i]));
  }
  const DumpResult from_ts = DumpOf(MakeStream({{0, units}}));
  ASSERT_EQ(from_ts.exit_code, 0);
  // Makes sure there is real text to compare, G2 character included. Otherwise two equally empty
  // dumps would pass the checks below.
  EXPECT_NE(from_ts.output.find("Straße"), std::string::npos);
  // First with the format recognised from the content, then with it forced by the option.
  EXPECT_EQ(DumpOf(t42).output, from_ts.output);
  EXPECT_EQ(DumpOf(t42, {"--t42"}).output, from_ts.output);
}

// --- subtitles ---------------------------------------------------------------

// Subtitle text in a box, as it is sent to be shown over the picture: start
// box twice (set-after), unless the row has boxes of its own.
std::string Boxed(const std::string& text) {
  // The two start box codes fill columns 0 and 1, so the text begins at column 2, and columns
  // given for G2 characters have to allow for that. An empty row stays empty and gets no box.
  return text.empty() || text.find('\x0b') != std::string::npos ? text : "\x0b\x0b" + text;
}

// Builds a transmission of page 888. With the erase bit and no rows it clears the page; without
// the erase bit the rows sent earlier stay.
std::vector<DataUnit> SubtitlePage(std::uint16_t control, std::vector<std::pair<int, std::string>> rows,
                                   std::vector<ttxenc::G2Character> g2 = {}) {
  ttxenc::Page page = MakePage(8, 0x88, 0, control, "subtitles");
  for (auto& [row, text] : rows) page.rows[static_cast<std::size_t>(row)] = Boxed(text);
  page.x26 = ttxenc::G2Enhancement(g2);
  return EncodePage(page, ttxenc::kUnitSubtitle);
}

TEST(TtxDump, SrtCuesFollowThePageMergeRepeatsAndClearOnErase) {
  // The cue starts are the send times of 1, 3 and 5 s. Cue 1 lasts until 3 s although its page was
  // sent again at 2 s and its header at 2.5 s, so neither may split it.
  const std::string expected =
      "1\n00:00:01,000 --> 00:00:03,000\nHello, <font color=\"#00ffff\">world</font>\nsecond line\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\nBye\n\n"
      "3\n00:00:05,000 --> 00:00:06,000\n£1 Straße\n\n";
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    const std::uint16_t mode = serial ? ttxenc::kC11Serial : 0;
    // C4 tells the receiver to drop the stored rows first, and C6 marks the page as a subtitle.
    const std::uint16_t erase = mode | ttxenc::kC4Erase | ttxenc::kC6Subtitle;
    const auto other_page = [&](int magazine, std::uint8_t number, const char* row22) {
      ttxenc::Page page = MakePage(magazine, number, 0, mode, "other");
      page.rows[22] = row22;
      return EncodePage(page);
    };
    // Double height on row 21 hides row 22, not row 23; text outside the
    // boxes stays out, as on a TV.
    const std::vector<std::pair<int, std::string>> hello = {
        {20, "outside the box\x0b\x0b"}, {21, "\x0d\x0b\x0bHello,\x0a \x06\x0b\x0bworld\x0a"}, {22, "hidden"},
        {23, "  \x07second line  "}};

    std::vector<Frame> frames;
    frames.push_back({0.0, other_page(1, 0x00, "")});  // time 0
    frames.push_back({1.0, SubtitlePage(erase, hello)});
    if (!serial) {
      // Another magazine's header does not end page 888.
      auto& units = frames.back().units;
      const auto magazine_1 = other_page(1, 0x01, "");
      // Placed straight after the header of page 888 and ahead of its rows. If it ended the page,
      // as it would in serial mode, the rows that follow would be lost to the cue.
      units.insert(units.begin() + 1, magazine_1.front());
    }
    frames.push_back({2.0, SubtitlePage(erase, hello)});       // sent again: one cue
    frames.push_back({2.5, SubtitlePage(mode, {})});           // no erase, no rows: unchanged
    frames.push_back({3.0, SubtitlePage(erase, {{23, "Bye"}})});  // row 21 must go
    // Page 801 shares magazine 8 with the subtitles. Its text must stay out, and "Bye" must run on
    // to 4 s.
    frames.push_back({3.5, other_page(8, 0x01, "not a subtitle")});
    frames.push_back({4.0, SubtitlePage(erase, {})});          // cleared: the cue ends
    // The box takes columns 0 and 1, "#1 " takes 2 to 4 and "Stra" takes 5 to 8, so the X to be
    // covered by the sharp s is at column 9.
    frames.push_back({5.0, SubtitlePage(erase, {{20, "#1 StraXe"}}, {{.row = 20, .column = 9, .code = 0x7B}})});
    frames.push_back({6.0, other_page(1, 0x00, "")});          // the end of the stream

    const DumpResult result = DumpOf(MakeStream(frames), {"--srt", "888", "--language", "ENG"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, expected);
  }
}

// 888 alone in magazine 8 of a parallel service, with or without other
// magazines sending: a two-line cue, a one-line cue, a clear. A cue's
// transmission ends once its magazine has been silent for 100 ms of the
// stream's time, or at the end of the input, so the page dump and the
// subtitles agree on what the page held.
TEST(TtxDump, ParallelSubtitlesEndBySilenceAndTheEndOfInput) {
  // No serial bit, so the headers of magazine 1 do not end page 888.
  const std::uint16_t erase = ttxenc::kC4Erase | ttxenc::kC6Subtitle;
  for (const bool filled : {true, false}) {
    SCOPED_TRACE(filled ? "magazine 1 sends between the cues" : "nothing else sent");
    std::vector<Frame> frames;
    auto fill = [&](double from, double to) {
      // Testing "filled" in the condition makes the call do nothing in the second round. The small
      // margin absorbs the rounding of repeated additions: from 1.04 to 4.0 the last page goes out
      // at 3.96 s, and none at 4.0 beside the next cue.
      for (double at = from; filled && at < to - 1e-9; at += 0.04) {
        ttxenc::Page page = MakePage(1, 0x00, 0, 0, "other");
        page.rows[1] = "MAGAZINE ONE";
        frames.push_back({at, EncodePage(page)});
      }
    };
    // Something has to be sent at 0 s, because times count from the first packet. Without it the
    // first cue would start at 00:00:00.
    frames.push_back({0.0, EncodePage(MakePage(1, 0x01, 0, 0, "start"))});  // time 0
    frames.push_back({1.0, SubtitlePage(erase, {{20, "FIRST CUE TOP LINE"}, {22, "FIRST CUE BOTTOM"}})});
    fill(1.04, 4.0);
    // One row replaces two. The top line of the first cue must go with the erase and not linger in
    // the second.
    frames.push_back({4.0, SubtitlePage(erase, {{22, "SECOND CUE ONE LINE"}})});
    fill(4.04, 7.0);
    frames.push_back({7.0, SubtitlePage(erase, {})});
    fill(7.04, 9.0);
    const Bytes stream = MakeStream(frames);

    const DumpResult srt = DumpOf(stream, {"--srt", "888", "--language", "ENG"});
    EXPECT_EQ(srt.output,
              "1\n00:00:01,000 --> 00:00:04,000\nFIRST CUE TOP LINE\nFIRST CUE BOTTOM\n\n"
              "2\n00:00:04,000 --> 00:00:07,000\nSECOND CUE ONE LINE\n\n");
    // The page as stored at the end: cleared, as the subtitles say.
    const DumpResult page = DumpOf(stream, {"--page", "888", "--language", "ENG"});
    // The cleared page still counts as received, so asking for it succeeds.
    EXPECT_EQ(page.exit_code, 0) << page.errors;
    // All the cue texts contain "CUE", so its absence shows that the final clear took effect with
    // no later packet in magazine 8 to end it.
    EXPECT_EQ(page.output.find("CUE"), std::string::npos) << page.output;
  }
  // A cue still on air when the input ends is ended by it, in every format.
  const Bytes cut = MakeStream({{1.0, SubtitlePage(erase, {{20, "OLD TOP"}, {22, "OLD BOTTOM"}})},
                                {2.0, SubtitlePage(erase, {{22, "LAST CUE"}})}});
  const DumpResult page = DumpOf(cut, {"--page", "888", "--language", "ENG"});
  EXPECT_NE(page.output.find("LAST CUE"), std::string::npos) << page.output;
  // "OLD TOP" was on row 20, which the last cue does not send. It would still be there if the
  // erase had been held back waiting for another header.
  EXPECT_EQ(page.output.find("OLD"), std::string::npos) << page.output;
}

// A character that failed its parity check in a cue sent once has no good
// copy: the subtitles show a space there, not the letter it became.
TEST(TtxDump, SrtShowsADamagedCharacterAsASpace) {
  const std::uint16_t erase = ttxenc::kC4Erase | ttxenc::kC6Subtitle;
  std::vector<DataUnit> cue = SubtitlePage(erase, {{22, "Un train met"}});
  // A character as it stands in a data unit: parity bit added first, then the bits reversed.
  const auto sent = [](char c) { return ttxenc::ReverseBits(ttxenc::OddParity(static_cast<std::uint8_t>(c))); };
  for (DataUnit& unit : cue) {
    // Text starts at byte 6 of a unit, after four bytes of unit header and two of packet address.
    // The box takes two more, so "U" is at 8 and "m", nine characters on, at 17. Bits are reversed
    // here, so 0x80 is the lowest bit of the character: 0x6D becomes 0x6C with its parity now
    // even.
    if (unit[8] == sent('U') && unit[8 + 9] == sent('m')) unit[8 + 9] ^= 0x80;  // 'm' would read 'l'
  }
  // The page is sent once before the clear, so there is no second copy from which the character
  // could be repaired.
  const DumpResult srt = DumpOf(MakeStream({{1.0, cue}, {3.0, SubtitlePage(erase, {})}}),
                                {"--srt", "888", "--language", "FRA"});
  EXPECT_NE(srt.output.find("Un train et"), std::string::npos) << srt.output;  // spaces run together
  EXPECT_EQ(srt.output.find("let"), std::string::npos) << srt.output;
}

// Only boxed text is a subtitle, boxed by a start box or by X/26 display
// attributes alone (a page without a start box is still built then).
TEST(TtxDump, SubtitleLinesAreTheBoxedTextWhateverBoxesIt) {
  // Parity coded but not bit-reversed, because this test fills a Transmission directly and does
  // not go through a stream. The text may have at most 40 characters; the rest of the row stays
  // zero.
  const auto row_of = [](std::string_view text) {
    std::array<std::uint8_t, 40> row{};
    for (std::size_t i = 0; i < text.size(); ++i) row[i] = ttxenc::OddParity(static_cast<std::uint8_t>(text[i]));
    return row;
  };
  // Set the active position to row 21, column 0 (address 61, mode 0x04);
  // there, display attributes with the box bit (mode 0x0C, data 0x02).
  const auto boxing_triplets = render::test::EnhancementData({61u | 0x04u << 6, 0x0Cu << 6 | 0x02u << 11});
  struct Case {
    std::string_view what;
    std::string_view row_21;
    bool triplets;
    std::wstring expected;
  };
  const Case cases[] = {
      {"start box", "\x0B\x0BHello", false, L"Hello"},
      {"no box", "Hello", false, L""},
      {"X/26 box", "Hello", true, L"Hello"},
      {"start box and end box", "\x0B\x0BHi\x0A there", false, L"Hi"},
  };
  render::CharTables tables;
  render::BuildCharTables(tables, "ENG");
  for (const Case& c : cases) {
    Transmission transmission;
    transmission.page = 888;
    const auto row = row_of(c.row_21);
    // The rows lie end to end, 40 bytes each, beginning with kFirstCueRow, so the offset counts
    // rows from there and not from the top of the page.
    std::copy(row.begin(), row.end(), transmission.rows.begin() + (21 - kFirstCueRow) * 40);
    // A triplet packs six bits of address, then five of mode, then seven of data. The first is 61
    // + (4 << 6) = 317, where address 61 means row 61 - 40 = 21. The second is (12 << 6) + (2 <<
    // 11) = 4864, with address 0 for column 0.
    if (c.triplets) transmission.triplets = boxing_triplets;
    const std::vector<CueLine> lines = SubtitleLines(transmission, tables);
    std::wstring text;
    // Spans are joined, so the check is on the text and not on how it is split by colour. Without
    // a box the text must end up empty.
    for (const CueLine& line : lines) {
      EXPECT_EQ(line.row, 21) << c.what;
      for (const CueSpan& span : line.spans) text += span.text;
    }
    EXPECT_EQ(text, c.expected) << c.what;
  }
}

TEST(TtxDump, SrtTimesAreHoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(SrtTime(0), "00:00:00,000");
  // 90 ticks make a millisecond, so 90 * 1234 ticks are 1.234 s.
  EXPECT_EQ(SrtTime(90 * 1234), "00:00:01,234");
  // 25 hours and 61 seconds: hours run on past 24, and the 61 seconds carry into the minutes. The
  // product is 8,105,490,000 ticks, more than 32 bits hold, hence the LL.
  EXPECT_EQ(SrtTime(90000LL * (3600 * 25 + 61)), "25:01:01,000");
  // A time before the start is shown as zero, not with a minus sign.
  EXPECT_EQ(SrtTime(-90), "00:00:00,000");
}

// --- subtitles of a multiplex -------------------------------------------------

// A program whose PMT names two teletext PIDs, 0x0101 and 0x0102, with the
// descriptor entries given.
ttxenc::Service TwoPidProgram(std::vector<ttxenc::TeletextPageRef> first,
                              std::vector<ttxenc::TeletextPageRef> second) {
  ttxenc::Service service;
  service.name = "Multiplex";
  service.language = "dan";
  service.pages = std::move(first);
  // The first list belongs to the service's own teletext PID, the second to this one.
  service.more_teletext = {{0x0102, std::move(second)}};
  return service;
}

// Units to be sent at a given time on a given PID. MakeMultiplex picks them out by frame, so a
// list of these need not be in time order.
struct Sent {
  double seconds = 0;
  std::uint16_t pid = 0;
  std::vector<DataUnit> units;
};

// One PES a frame on each teletext PID from 0 (the second PID from frame
// second_from) to the last unit sent and a second on; pts_of may change a
// PES's PTS (frame number, PID, PTS).
Bytes MakeMultiplex(const ttxenc::Service& service, const std::vector<Sent>& sent,
                    const std::function<std::uint64_t(int, std::uint16_t, std::uint64_t)>& pts_of = {},
                    int second_from = 0) {
  ttxenc::TsMuxer muxer({service});
  muxer.AddTables();
  double last = 0;
  for (const Sent& s : sent) last = std::max(last, s.seconds);
  // 25 frames a second, with one second added so that the stream runs on after the last unit.
  const int frames = static_cast<int>((last + 1.0) * 25);
  std::vector<std::uint16_t> pids = {service.teletext_pid};
  for (const auto& more : service.more_teletext) pids.push_back(more.pid);
  for (int frame = 0; frame <= frames; ++frame) {
    for (const std::uint16_t pid : pids) {
      // With second_from at 50 the second PID is silent for its first 2 s. If its times were
      // counted from its own first packet, a cue sent at 3 s would be reported at 1 s.
      if (pid != service.teletext_pid && frame < second_from) continue;
      // A PES goes out even when this stays empty, so the PTS of both PIDs runs on through the
      // pauses between cues.
      std::vector<DataUnit> units;
      for (const Sent& s : sent) {
        // Adding 0.5 before the cast rounds to the nearest frame, so 1.48 s is frame 37 even if
        // the product comes out slightly below it.
        if (s.pid == pid && static_cast<int>(s.seconds * 25 + 0.5) == frame) Append(units, s.units);
      }
      std::uint64_t pts = kFirstPts + static_cast<std::uint64_t>(frame) * ttxenc::kPtsPerFrame;
      // Applied to the finished time, so a test can damage one PES or shift all that follow
      // without touching the content.
      if (pts_of) pts = pts_of(frame, pid, pts);
      if (pid == service.teletext_pid) {
        muxer.AddTeletext(0, units, pts);
      } else {
        muxer.AddPes(pid, ttxenc::EncodePes(units, pts));
      }
    }
  }
  return muxer.TakeBytes();
}

std::vector<DataUnit> Subtitle(int magazine, std::uint8_t number, std::uint16_t national_option,
                               const std::string& text) {
  ttxenc::Page page = MakePage(magazine, number, 0, ttxenc::kC4Erase | ttxenc::kC6Subtitle | national_option, "");
  // Empty text leaves an erase header with no rows, which clears the page.
  if (!text.empty()) page.rows[22] = Boxed(text);
  return EncodePage(page, ttxenc::kUnitSubtitle);
}

// Cues of page magazine/number with the texts given, one a second from 1 s,
// each cleared 12 frames on, on pid.
std::vector<Sent> Cues(std::uint16_t pid, int magazine, std::uint8_t number, std::vector<std::string> texts,
                       std::uint16_t national_option = ttxenc::NationalOptionBits(ttxenc::LatinOption::kSwedishFinnishHungarian)) {
  std::vector<Sent> sent;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The place in the list sets the time, so an empty text holds its second free: {"", "", "",
    // "Ja"} shows "Ja" at 4 s and nothing before.
    const double at = 1.0 + static_cast<double>(i);
    sent.push_back({at, pid, Subtitle(magazine, number, national_option, texts[i])});
    // 0.48 s is 12 frames of 0.04 s. SrtOf uses the same figure for the end of a cue, so the two
    // must change together.
    sent.push_back({at + 0.48, pid, Subtitle(magazine, number, national_option, "")});
  }
  return sent;
}

std::vector<Sent> Joined(std::vector<std::vector<Sent>> parts) {
  std::vector<Sent> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The file expected for cues made by Cues, numbered from 1. Adding 0.5 rounds to the nearest tick,
// as 2.96 * 90000 need not come out whole. SrtTime is the code under test, but another test checks
// it against literal times.
std::string SrtOf(std::vector<std::pair<double, std::string>> cues) {
  std::string srt;
  int n = 0;
  for (const auto& [start, text] : cues) {
    srt += std::to_string(++n) + "\n" + SrtTime(static_cast<std::int64_t>(start * 90000 + 0.5)) + " --> " +
           SrtTime(static_cast<std::int64_t>((start + 0.48) * 90000 + 0.5)) + "\n" + text + "\n\n";
  }
  return srt;
}

// Which PIDs --srt follows, and what its files are called: every teletext
// PID the PMT names, the descriptor's ISO 639 code (not the header's Latin
// set), .sdh for hard-of-hearing pages; and no subtitles at all is a failure.
TEST(TtxDump, SubtitlesOfEveryTeletextPidAreFoundAndNamedByTheirDescriptor) {
  using ttxenc::kTeletextHearingImpaired;
  using ttxenc::kTeletextInitialPage;
  using ttxenc::kTeletextSubtitle;
  // The first PID announces an ordinary page and the second the subtitles, so a search that
  // stopped at the first PID would find none.
  const Bytes second_only = MakeMultiplex(TwoPidProgram({{kTeletextInitialPage, 1, 0x00, ""}},
                                                        {{kTeletextSubtitle, 8, 0x88, "dan"}}),
                                          Joined({Cues(0x0102, 8, 0x88, {"Hej", "Farvel"})}));
  // Two subtitle pages and two for the hard of hearing, divided between the PIDs by language, so
  // the file names have to take both code and type from the right entry.
  const ttxenc::Service dan_deu = TwoPidProgram({{kTeletextSubtitle, 8, 0x88, "dan"}, {kTeletextHearingImpaired, 8, 0x89, "dan"}},
                                                {{kTeletextSubtitle, 7, 0x77, "deu"}, {kTeletextHearingImpaired, 7, 0x78, "deu"}});
  const std::uint16_t german = ttxenc::NationalOptionBits(ttxenc::LatinOption::kGerman);
  // The Danish cues use the Swedish, Finnish and Hungarian character set, so "dan" in a file name
  // can come from the descriptor but not from the header.
  const Bytes four_pages = MakeMultiplex(dan_deu, Joined({Cues(0x0101, 8, 0x88, {"Hej"}), Cues(0x0101, 8, 0x89, {"(musik)"}),
                                                          Cues(0x0102, 7, 0x77, {"Hallo"}, german),
                                                          Cues(0x0102, 7, 0x78, {"(Musik)"}, german)}));
  // Neither PID names a subtitle page, and no header carries C6.
  ttxenc::Page plain = MakePage(1, 0x00, 0, 0, "plain");
  plain.rows[22] = "not a subtitle";
  const Bytes no_subtitles = MakeMultiplex(TwoPidProgram({{kTeletextInitialPage, 1, 0x00, ""}}, {}),
                                           {{1.0, 0x0101, EncodePage(plain)}, {1.0, 0x0102, EncodePage(plain)}});

  // Times count from the first packet of any PID.
  const Bytes second_later = MakeMultiplex(TwoPidProgram({{kTeletextSubtitle, 1, 0x88, "dan"}},
                                                         {{kTeletextSubtitle, 8, 0x88, "dan"}}),
                                           Joined({Cues(0x0101, 1, 0x88, {"", "", "", "Ja"}),
                                                   Cues(0x0102, 8, 0x88, {"", "", "Nej"})}),
                                           {}, 50);
  const std::string hej_farvel = SrtOf({{1.0, "Hej"}, {2.0, "Farvel"}});
  struct Case {
    const char* what;
    const Bytes* input;
    std::vector<std::string> args;
    // Whether the output goes to a folder. It decides between named files and one joined text.
    bool folder;
    int code;
    std::map<std::string, std::string> files;  // "" the output
    std::string errors;
  };
  // Where several pages share one output, each gets a PAGE line, and they follow the order of the
  // PMT: 888 and 889 from the first PID, then 777 and 778, not the order of their numbers.
  const std::vector<Case> cases = {
      {"subtitles on the second PID", &second_only, {"--srt"}, false, 0, {{"", hej_farvel}}, ""},
      {"in a folder, named by the descriptor", &second_only, {"--srt"}, true, 0, {{"888.dan.srt", hej_farvel}}, ""},
      {"a forced PID keeps its descriptor", &second_only, {"--srt", "--pid", "0x102"}, true, 0,
       {{"888.dan.srt", hej_farvel}}, ""},
      {"a page names its PID", &second_only, {"--srt", "888"}, true, 0, {{"888.dan.srt", hej_farvel}}, ""},
      {"types 2 and 5 on two PIDs", &four_pages, {"--srt"}, true, 0,
       {{"888.dan.srt", SrtOf({{1.0, "Hej"}})},
        {"889.dan.sdh.srt", SrtOf({{1.0, "(musik)"}})},
        {"777.deu.srt", SrtOf({{1.0, "Hallo"}})},
        {"778.deu.sdh.srt", SrtOf({{1.0, "(Musik)"}})}},
       ""},
      {"several pages to one output", &four_pages, {"--srt"}, false, 0,
       {{"", "PAGE 888 dan\n" + SrtOf({{1.0, "Hej"}}) + "\nPAGE 889 dan sdh\n" + SrtOf({{1.0, "(musik)"}}) +
                 "\nPAGE 777 deu\n" + SrtOf({{1.0, "Hallo"}}) + "\nPAGE 778 deu sdh\n" +
                 SrtOf({{1.0, "(Musik)"}}) + "\n"}},
       ""},
      {"the second PID begins later", &second_later, {"--srt"}, true, 0,
       {{"188.dan.srt", SrtOf({{4.0, "Ja"}})}, {"888.dan.srt", SrtOf({{3.0, "Nej"}})}}, ""},
      {"no subtitles on any PID", &no_subtitles, {"--srt"}, false, 1, {},
       "ttxdump: no subtitles: no page header carries the subtitle flag (C6) on any of the 2 teletext PIDs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedOptions parsed = ParseOptions(c.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    // Called directly and not through DumpOf, which has no way to pass the folder flag.
    const DumpResult result = Dump(*parsed.options, *c.input, "test input", c.folder);
    EXPECT_EQ(result.exit_code, c.code);
    EXPECT_EQ(result.errors, c.errors);
    std::map<std::string, std::string> files = result.files;
    // Filed under an empty name so that one comparison covers both kinds of result. Empty output
    // adds no entry, so a failing case expects an empty map.
    if (!result.output.empty()) files[""] = result.output;
    EXPECT_EQ(files, c.files);
  }
}

// One damaged PTS moves no cue; a real discontinuity, which the PES packets
// after it confirm, is closed up. M2TS gives what the same packets give as TS.
TEST(TtxDump, CueTimesSurviveADamagedPtsAndM2tsReadsAsTs) {
  const ttxenc::Service service = TwoPidProgram({{ttxenc::kTeletextSubtitle, 8, 0x88, "dan"}}, {});
  const std::vector<Sent> cues = Cues(0x0101, 8, 0x88, {"one", "two", "three", "four"});
  const auto with = [&](std::function<std::uint64_t(int, std::uint16_t, std::uint64_t)> pts_of) {
    return MakeMultiplex(service, cues, pts_of);
  };
  // Far longer than any gap between PES packets here, so a PTS this far off cannot pass for a
  // pause.
  constexpr std::uint64_t kHour = 3600 * ttxenc::kPtsPerSecond;
  const Bytes clean = with({});
  // Frame 65 (2.6 s) carries no header, so only the times of others show it.
  const Bytes damaged = with([](int frame, std::uint16_t, std::uint64_t pts) { return frame == 65 ? pts ^ (1ull << 31) : pts; });
  // Frame 65 is at 12.6 s of PTS, so an hour less falls below zero and the unsigned value wraps
  // round.
  const Bytes damaged_back = with([](int frame, std::uint16_t, std::uint64_t pts) { return frame == 65 ? pts - kHour : pts; });
  // Unlike the damaged streams, all frames from 65 on keep the shift, and the later packets agree
  // with each other. Frame 65 then counts as no time after frame 64, so "three", sent in frame 75,
  // lands at 74 * 0.04 = 2.96 s.
  const Bytes jump = with([](int frame, std::uint16_t, std::uint64_t pts) { return frame >= 65 ? pts + kHour : pts; });
  const std::string want = SrtOf({{1.0, "one"}, {2.0, "two"}, {3.0, "three"}, {4.0, "four"}});
  // Closed up, the jump takes away the frame it happened in.
  const std::string jumped = SrtOf({{1.0, "one"}, {2.0, "two"}, {2.96, "three"}, {3.96, "four"}});
  struct Case {
    const char* what;
    Bytes input;
    std::string srt;
  };
  // M2TS puts four extra bytes before each 188-byte packet. The last case joins both difficulties,
  // as the jump must be closed up there in the same way.
  const std::vector<Case> cases = {
      {"clean", clean, want},
      {"one damaged PTS", damaged, want},
      {"one damaged PTS back", damaged_back, want},
      {"a real jump", jump, jumped},
      {"M2TS", ttxenc::ToM2ts(clean), want},
      {"M2TS with a real jump", ttxenc::ToM2ts(jump, 123456789), jumped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DumpResult result = DumpOf(c.input, {"--srt"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, c.srt);
    // The pages too, M2TS or not.
    EXPECT_EQ(DumpOf(c.input).output, DumpOf(clean).output);
  }
}

// --- errors --------------------------------------------------------------------

TEST(TtxDump, BadInputIsNamedAndFails) {
  std::string text;
  while (text.size() < 42 * 50) text += "Neither a stream nor packets, just text.\r\n";
  // The line is 42 bytes long with its CR and LF, so 50 of them make 2100 bytes. The size alone
  // would pass for T42, and the content has to be what rules it out.
  ASSERT_EQ(text.size() % 42, 0u);  // the size of a T42 file
  ttxenc::Service service;
  ttxenc::TsMuxer tables_only({service});
  // The PMT names a teletext PID but nothing is sent on it. That gives a message of its own, which
  // names the PID.
  tables_only.AddTables();
  Bytes null_packets(188 * 10, 0xFF);
  for (std::size_t i = 0; i < null_packets.size(); i += 188) {
    // 0x47 is the sync byte. 0x1F followed by the 0xFF already there gives PID 0x1FFF, the null
    // packet, and 0x10 says payload only. The input is thus a valid transport stream with nothing
    // in it.
    null_packets[i] = 0x47;
    null_packets[i + 1] = 0x1F;
    null_packets[i + 3] = 0x10;
  }
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, "test input: the file is empty"},
      {Bytes(text.begin(), text.end()), "test input: neither an MPEG transport stream nor a T42 file"},
      {null_packets, "test input: no teletext found in the stream"},
      {tables_only.TakeBytes(), "test input: no packets on PID 257 (0x0101)"},
  };
  for (const auto& [input, message] : cases) {
    const DumpResult result = DumpOf(input);
    EXPECT_EQ(result.exit_code, 1) << message;
    // The full text is compared, so an extra warning would fail the test as well.
    EXPECT_EQ(result.errors, "ttxdump: " + message + "\n");
    EXPECT_EQ(result.output, "");
  }
}

TEST(TtxDump, BadOptionsAreRefused) {
  // Covers the edges: 99 is just below the first page and 8192 just above the largest 13-bit PID.
  // Page numbers are decimal, so 0x100 is refused, while a PID may be given in hexadecimal, as the
  // accepted options further down show.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--page", "99"}, "bad page number '99' (100 to 899)"},
      {{"--srt", "0x100"}, "bad page number '0x100' (100 to 899)"},
      {{"--language", "XYZ"}, "unknown language code 'XYZ'"},
      {{"--pid", "8192"}, "bad PID '8192' (0 to 8191)"},
      {{"--page", "100", "--srt", "888"}, "--page and --srt do not go together"},
      {{"a.ts", "-"}, "standard input (-) goes alone"},
      {{"--format", "pdf"}, "unknown format 'pdf' (text, json, html, png)"},
      {{"--format", "png", "a.ts"}, "--format png needs -o DIR"},
      {{"--format", "json", "a.ts", "b.ts"}, "several inputs need -o DIR for this format"},
      {{"--srt", "--vtt"}, "--srt and --vtt do not go together"},
      {{"--pages"}, "unknown option --pages"},
  };
  for (const auto& [args, error] : cases) {
    const ParsedOptions parsed = ParseOptions(args);
    // A refused command line has no options at all, so a caller cannot go on with half of them.
    EXPECT_FALSE(parsed.options) << error;
    EXPECT_EQ(parsed.error, error);
  }
  const ParsedOptions fine = ParseOptions({"--language", "fra", "--pid", "0x42C", "-o", "x.txt", "in.ts"});
  ASSERT_TRUE(fine.options) << fine.error;
  // The language code is accepted in small letters and kept in capitals.
  EXPECT_EQ(fine.options->language, "FRA");
  EXPECT_EQ(fine.options->pid, 0x42C);
  EXPECT_EQ(fine.options->inputs, std::vector<std::string>{"in.ts"});
  // With no input named, standard input is read.
  EXPECT_EQ(ParseOptions({}).options->inputs, std::vector<std::string>{"-"});
  // The subtitle page is optional: what follows may be the input.
  const ParsedOptions all = ParseOptions({"--srt", "in.ts"});
  ASSERT_TRUE(all.options);
  EXPECT_FALSE(all.options->subtitle_page);
  EXPECT_EQ(all.options->inputs, std::vector<std::string>{"in.ts"});
  // A number after the option is taken as the page and leaves the file as the input.
  EXPECT_EQ(ParseOptions({"--vtt", "888", "in.ts"}).options->subtitle_page, 888);
  // Adding or removing a language has to change this count too.
  EXPECT_EQ(LanguageCodes().size(), 19u);
}

// The program itself: files, standard streams, exit codes.
TEST(TtxDump, ProgramReadsFilesOrStandardInputAndExitsWithOneOnErrors) {
  const std::string tool = TTXDUMP_PATH;
  const std::string dir = ::testing::TempDir();
  const std::string sample = std::string(ORVANE_SAMPLES_DIR) + "/ard-de-pid.ts";
  const auto run = [&](const std::string& args, std::string& out, std::string& err) {
    const int status = std::system(
        (tool + " " + args + " >" + dir + "ttxdump.out 2>" + dir + "ttxdump.err").c_str());
    const Bytes o = ReadFile(dir + "ttxdump.out");
    const Bytes e = ReadFile(dir + "ttxdump.err");
    out.assign(o.begin(), o.end());
    err.assign(e.begin(), e.end());
    // A program stopped by a signal gives -1, which no check here expects, so a crash cannot pass
    // for an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out, err;
  EXPECT_EQ(run("--page 150 " + sample, out, err), 0);
  const std::string page_150 = out;
  // Searching backwards from position 0 can match at the very start and nowhere else, so this
  // tests the beginning of the output.
  EXPECT_EQ(page_150.rfind("PAGE 150/1\r\n", 0), 0u);

  EXPECT_EQ(run("--page 150 - <" + sample, out, err), 0);
  // The same page by file, by standard input and by -o has to be the same bytes. The first run is
  // the measure for the other two.
  EXPECT_EQ(out, page_150);
  EXPECT_EQ(run("--page 150 -o " + dir + "ttxdump.txt " + sample, out, err), 0);
  const Bytes written = ReadFile(dir + "ttxdump.txt");
  EXPECT_EQ(std::string(written.begin(), written.end()), page_150);

  EXPECT_EQ(run(dir + "no-such-file.ts", out, err), 1);
  EXPECT_EQ(err, "ttxdump: cannot open " + dir + "no-such-file.ts: No such file or directory\n");
  EXPECT_EQ(run("--page", out, err), 1);
  EXPECT_EQ(err, "ttxdump: --page needs a value (--help shows the options)\n");
  EXPECT_EQ(run("--help", out, err), 0);
  EXPECT_EQ(out, Usage());
}

// --- the real captures -------------------------------------------------------

// Every page of both captures against the committed text: one diff shows
// what a change did to the output.
TEST(TtxDump, RealCapturesGiveTheGoldenText) {
  struct Case {
    const char* sample;
    const char* language;
    const char* golden;
  };
  for (const Case& c : {Case{"arte-fr.ts", "FRA", "arte-fr.FRA.txt"},
                        Case{"ard-de-pid.ts", "DEU", "ard-de.DEU.txt"}}) {
    SCOPED_TRACE(c.golden);
    const DumpResult result = DumpOf(Sample(c.sample), {"--language", c.language});
    // The output of a failed dump is not worth comparing, so the test stops here with the error
    // text.
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    const Bytes golden_bytes = ReadFile(std::string(ORVANE_GOLDEN_DIR) + "/" + c.golden);
    const std::string golden(golden_bytes.begin(), golden_bytes.end());
    // The search for the first difference below is for the message alone; this comparison decides.
    if (result.output == golden) continue;

    std::istringstream want(golden), got(result.output);
    std::string want_line, got_line, page;
    int line = 0;
    while (true) {
      ++line;
      const bool more_want = static_cast<bool>(std::getline(want, want_line));
      const bool more_got = static_cast<bool>(std::getline(got, got_line));
      if (!more_want && !more_got) break;
      // One side ending early counts as a difference too. The check comes before the heading is
      // noted, so the page named in the message is the last one on which both sides still agreed.
      if (more_want != more_got || want_line != got_line) break;
      if (want_line.rfind("PAGE ", 0) == 0) page = want_line;
    }
    for (std::string* text : {&want_line, &got_line, &page}) {
      // Rows end in CR and LF and getline removes the LF alone. A CR left in the message would
      // send the cursor back and overwrite it on a terminal.
      if (!text->empty() && text->back() == '\r') text->pop_back();
    }
    ADD_FAILURE() << "first difference at line " << line << " (" << page << ")\n  golden: " << want_line
                  << "\n  now:    " << got_line << "\nIf the change is meant, regenerate it:\n  ttxdump --language "
                  << c.language << " tests/data/samples/" << c.sample << " -o tests/data/golden/" << c.golden;
  }
}

struct SrtCue {
  std::int64_t start_ms = 0, end_ms = 0;
  std::string text;
};

std::vector<SrtCue> ParseSrt(const std::string& srt) {
  const auto ms = [](const std::string& t) {
    // Takes the fixed places of HH:MM:SS,mmm: 00:01:02,500 is (0 * 60 + 1) * 60 + 2 = 62 seconds,
    // hence 62500 ms.
    return ((std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 60 + std::stoll(t.substr(6, 2))) *
               1000 + std::stoll(t.substr(9, 3));
  };
  std::vector<SrtCue> cues;
  std::istringstream in(srt);
  std::string line;
  while (std::getline(in, line)) {
    // Skips spare blank lines between cues. A line with text here is the cue's number, which is
    // not kept, so cues are matched by position.
    if (line.empty()) continue;
    std::string times;
    std::getline(in, times);
    // Each time is 12 characters and the arrow with its spaces 5, so the second time starts at 17.
    SrtCue cue{ms(times.substr(0, 12)), ms(times.substr(17, 12)), {}};
    while (std::getline(in, line) && !line.empty()) cue.text += (cue.text.empty() ? "" : "\n") + line;
    cues.push_back(cue);
  }
  return cues;
}

// The subtitles of the French capture are on page 889 (888 only ever sends
// erase headers); the independent extractor's file names 888 but has 889's
// text. Its clock starts with the first packet after the PMT, 0.32 s into the
// capture, and it ends each cue a frame before the erase.
TEST(TtxDump, FrenchSubtitlesMatchTheIndependentExtraction) {
  const Bytes reference = Sample("arte-fr.888.srt");
  const auto want = ParseSrt(std::string(reference.begin(), reference.end()));
  // Asks for plain text, so no colour tags stand in the way of comparing with the other tool's
  // text.
  const DumpResult result = DumpOf(Sample("arte-fr.ts"), {"--srt", "889", "--plain"});
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const auto got = ParseSrt(result.output);
  ASSERT_EQ(got.size(), 9u);
  // Both counts are asserted before the loop, which indexes the two lists together.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << "cue " << i + 1;
    EXPECT_EQ(got[i].start_ms - want[i].start_ms, 320) << "cue " << i + 1;
    // The starts differ by the 320 ms of the later clock. The ends differ by up to one frame of 40
    // ms more, so 320 to 360 ms is accepted.
    EXPECT_NEAR(static_cast<double>(got[i].end_ms - want[i].end_ms), 340.0, 20.0) << "cue " << i + 1;
  }
  const DumpResult empty = DumpOf(Sample("arte-fr.ts"), {"--srt", "888"});
  // A page that is sent but never shows text is reported and yet succeeds, unlike a stream with no
  // subtitle flag on any PID, which exits with 1.
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.errors, "ttxdump: page 888 shows no text in rows 20 to 23 anywhere in the stream\n");
}

}  // namespace
}  // namespace ttxdump
