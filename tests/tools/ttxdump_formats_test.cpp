// ttxdump's formats, its streaming and its inputs: golden files of the demo
// stream in each format, JSON read back by a parser of its own, a PNG
// decoded and set against the headless renderer's pixels, the same output
// through a pipe in small pieces as from the file, and bad inputs.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "render/page_renderer.h"
#include "ttxdump/decoder.h"
#include "ttxdump/dump.h"
#include "ttxdump/json.h"
#include "ttxdump/options.h"
#include "ttxdump/pictures.h"
#include "ttxdump/side_by_side.h"
#include "ttxdump/srt.h"
#include "ui/headless/headless_canvas.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

namespace ttxdump {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kDemo = std::string(ORVANE_TTXGEN_DEMO_DIR) + "/demo.ts";

// EXPECT lets the function carry on and return a value, which ASSERT could not do outside a void
// function. A file that does not open marks the test failed and comes back as an empty vector.
// Binary mode keeps the stream's bytes as they are.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs the tool's own code inside the test process: the arguments are parsed as a command line's
// would be, without an input name, and Dump gets the bytes under the fixed name "demo.ts". The
// arguments must parse, because the options are dereferenced right after the check. Tests that
// pass folder as true read result.files, the others read result.output.
DumpResult DumpOf(const Bytes& input, std::vector<std::string> args, bool folder = false,
                  std::size_t read_size = 1 << 16) {
  const ParsedOptions parsed = ParseOptions(args);
  EXPECT_TRUE(parsed.options) << parsed.error;
  return Dump(*parsed.options, input, "demo.ts", folder, read_size);
}

// The pictures inside an HTML file depend on the font's version; the rest
// of the file does not.
std::string WithoutPictures(std::string html) {
  for (std::size_t at = html.find("base64,"); at != std::string::npos; at = html.find("base64,", at + 1)) {
    // The picture's data ends at the quote that closes its attribute. "base64," is 7 characters
    // long, so at + 7 is the first character of the data: base64,iVBO" becomes base64,..." and the
    // marker stays for the next search to step over.
    const std::size_t end = html.find('"', at);
    html.replace(at + 7, end - at - 7, "...");
  }
  return html;
}

// Just enough of JSON (RFC 8259) to read a document back: values, with
// strings decoded to UTF-8.
struct JsonValue {
  // Null is the starting kind, so the parser sets no kind for the word null, and a missing member
  // reads the same as a null one.
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;                          // of an array
  // A vector keeps the members in the order of the document, which the test of titles and links
  // prints them in.
  std::vector<std::pair<std::string, JsonValue>> members;  // of an object

  // Looks a member up by name, the first one if a name occurs twice. An absent name gives one
  // shared null value, so chains such as json["control"]["subtitle"] can be written without
  // checks. It then reads as false, 0, an empty string or an empty list, so a test must expect
  // something else, or check a size, to notice that a member is gone.
  const JsonValue& operator[](const std::string& name) const {
    static const JsonValue kMissing;
    for (const auto& [key, value] : members) {
      if (key == name) return value;
    }
    return kMissing;
  }
};

// A recursive descent parser. m_at is the next unread character; each method reads on from there
// and returns false at the first fault. Nothing is rewound after a failure, since the whole
// document is then given up.
class JsonParser {
 public:
  // Only a reference is kept, so the text must live as long as the parser. A temporary will do
  // when Document() is called in the same expression, because the values it returns own their
  // strings.
  explicit JsonParser(const std::string& text) : m_text(text) {}
  std::optional<JsonValue> Document() {
    JsonValue value;
    Space();
    if (!Value(value)) return std::nullopt;
    Space();
    // Whatever follows the one value, other than white space, makes the document invalid: "{} {}"
    // stops here with the second pair of braces unread.
    if (m_at != m_text.size()) return std::nullopt;
    return value;
  }

 private:
  // The first character decides the kind, so callers skip white space before they call this.
  bool Value(JsonValue& value) {
    if (m_at >= m_text.size()) return false;
    switch (m_text[m_at]) {
      case '{': return Container(value, '}', true);
      case '[': return Container(value, ']', false);
      case '"': value.kind = JsonValue::Kind::kString; return String(value.text);
      case 't': value.kind = JsonValue::Kind::kBool; value.boolean = true; return Word("true");
      case 'f': value.kind = JsonValue::Kind::kBool; return Word("false");
      case 'n': return Word("null");
      // All other characters go to Number, which refuses those that cannot be part of one. A stray
      // ']' or ',' in place of a value fails this way.
      default: value.kind = JsonValue::Kind::kNumber; return Number(value.number);
    }
  }
  bool Container(JsonValue& value, char close, bool object) {
    value.kind = object ? JsonValue::Kind::kObject : JsonValue::Kind::kArray;
    ++m_at;
    Space();
    // An empty container is settled before the loop, so inside the loop a value must follow each
    // comma. That is what refuses "[1, 2,]": after the second comma Value meets the ']' and fails.
    if (Take(close)) return true;
    do {
      Space();
      std::string key;
      // For an object a key and a colon come before the value. The comma operator skips white
      // space between the two, and the && makes sure that this happens only once the key has been
      // read. An array skips the whole condition.
      if (object && !(String(key) && (Space(), Take(':')))) return false;
      Space();
      JsonValue item;
      if (!Value(item)) return false;
      if (object) {
        value.members.emplace_back(std::move(key), std::move(item));
      } else {
        value.items.push_back(std::move(item));
      }
      Space();
    } while (Take(','));
    // The loop ends at the first character that is not a comma, and that has to be the closing
    // bracket; in "[1 2]" it is the 2, so the array is refused.
    return Take(close);
  }
  // Four hex digits, the highest first: "20AC" grows through 0x2, 0x20 and 0x20A to 0x20AC.
  bool Hex4(std::uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      // The digit is tested before std::stoi sees it, since std::stoi throws on a character that
      // is not a digit. The cast is needed because std::isxdigit is undefined for negative values,
      // which a signed char of a UTF-8 byte would be.
      if (m_at >= m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_at]))) return false;
      code = code * 16 + static_cast<std::uint32_t>(std::stoi(std::string(1, m_text[m_at++]), nullptr, 16));
    }
    return true;
  }
  // The number of bytes follows from the size of the code point, with six bits in each byte after
  // the first. U+00E9 gives C3 A9, and the mosaic U+1FB00 gives F0 9F AC 80.
  static void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Appends the decoded text to out, up to the closing quote. Bytes of UTF-8 in the document are
  // copied unchanged; only escapes are decoded. A text that ends before the closing quote is
  // refused.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (m_at < m_text.size()) {
      const auto c = static_cast<unsigned char>(m_text[m_at++]);
      if (c == '"') return true;
      // JSON wants control characters escaped, so a raw one is an error. c is unsigned for this
      // comparison: as a signed char, each byte of a UTF-8 sequence would be negative and refused
      // as well.
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (m_at >= m_text.size()) return false;
      const char e = m_text[m_at++];
      if (e == 'u') {
        std::uint32_t code = 0;
        if (!Hex4(code)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
          std::uint32_t low = 0;
          if (!(Take('\\') && Take('u') && Hex4(low)) || low < 0xDC00 || low > 0xDFFF) return false;
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
      } else if (const auto at = std::string("\"\\/bfnrt").find(e); at != std::string::npos) {
        // The two strings run in parallel: the place of the escape letter in the first is the
        // place of its character in the second. 'n' is at index 5, where the second has the line
        // feed.
        out += "\"\\/\b\f\n\r\t"[at];
      } else {
        return false;
      }
    }
    return false;
  }
  bool Number(double& number) {
    const std::size_t start = m_at;
    Take('-');
    while (m_at < m_text.size() && (std::isdigit(static_cast<unsigned char>(m_text[m_at])) ||
                                    std::string(".eE+-").find(m_text[m_at]) != std::string::npos)) {
      ++m_at;
    }
    // The first test catches a character that no number contains, and also keeps m_at - 1 from
    // going below the start of the text. The second wants a digit at the end, which refuses "-",
    // "1." and "1e" before std::stod gets them.
    if (m_at == start || !std::isdigit(static_cast<unsigned char>(m_text[m_at - 1]))) return false;
    number = std::stod(m_text.substr(start, m_at - start));
    return true;
  }
  bool Word(const char* word) {
    const std::string w(word);
    // compare stops at the end of the text, so a word cut short, such as "tru", is simply unequal.
    if (m_text.compare(m_at, w.size(), w) != 0) return false;
    m_at += w.size();
    return true;
  }
  // Moves on only when the character matches, so callers can also use it to ask whether a comma or
  // a closing bracket is next.
  bool Take(char c) {
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  void Space() {
    while (m_at < m_text.size() && std::string(" \t\r\n").find(m_text[m_at]) != std::string::npos) ++m_at;
  }

  const std::string& m_text;
  std::size_t m_at = 0;
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts
// once. The length in bytes would not do for the rows, as a mosaic character takes four.
std::size_t CodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Each row's spans, joined, are the row as "rows" gives it: 32 characters
// for row 0 (without the coded bytes), 40 for the others.
void ExpectSpansCoverTheRows(const JsonValue& page) {
  const JsonValue& rows = page["rows"];
  const JsonValue& spans = page["spans"];
  // The sizes are asserted before the rows are indexed. A failed ASSERT leaves only this helper,
  // so a caller's loop goes on with its next page.
  ASSERT_EQ(rows.items.size(), 24u);
  ASSERT_EQ(spans.items.size(), 24u);
  for (std::size_t r = 0; r < rows.items.size(); ++r) {
    std::string joined;
    for (const JsonValue& span : spans.items[r].items) {
      // An empty span would not change the joined text, so it needs a check of its own.
      EXPECT_FALSE(span["text"].text.empty()) << "row " << r;
      joined += span["text"].text;
    }
    EXPECT_EQ(joined, rows.items[r].text) << "row " << r;
    EXPECT_EQ(CodePoints(joined), r == 0 ? 32u : 40u) << "row " << r;
  }
}

// A WebVTT reader of this test's own, strict where players are: a header,
// cues of an identifier, a timing line with settings, text; the only tags
// are <c.class> of the default colour classes, closed; no bare '&' or '<'.
struct VttCue {
  std::int64_t start_ms = 0, end_ms = 0;
  std::map<std::string, std::string> settings;
  // The text stays as the file has it, with entities such as &amp; not decoded and the lines of a
  // cue joined by '\n'.
  std::vector<std::pair<std::string, std::string>> spans;  // class ("" plain), text
};

// Reads hh:mm:ss.mmm into milliseconds: "00:01:02.500" gives 62500.
std::optional<std::int64_t> VttTime(const std::string& text) {
  int h = 0, m = 0, sec = 0, ms = 0;
  char tail = 0;
  // The %c at the end catches anything left after the milliseconds: a clean time converts four
  // fields, one with a tail converts five.
  if (std::sscanf(text.c_str(), "%d:%d:%d.%d%c", &h, &m, &sec, &ms, &tail) != 4) return std::nullopt;
  // A full time with two digits for the hours is 12 characters long, so the length refuses
  // shortened fields such as "0:1:2.5".
  if (m > 59 || sec > 59 || ms > 999 || text.size() < 12) return std::nullopt;
  return ((h * 60 + m) * 60 + sec) * 1000LL + ms;
}

// Stops at the first fault, describes it in error and returns the cues read so far. error is left
// untouched on success, so callers pass an empty string and compare it with "" before they use the
// cues.
std::vector<VttCue> ParseVtt(const std::string& file, std::string& error) {
  static const std::set<std::string> kClasses{"white", "lime", "cyan", "red", "yellow", "magenta", "blue", "black"};
  std::istringstream in(file);
  std::string line;
  std::vector<VttCue> cues;
  // The comma operator sets the error and then returns the cues, in one statement; the other
  // faults below are reported the same way.
  if (!std::getline(in, line) || line != "WEBVTT") return error = "no header", cues;
  std::getline(in, line);
  if (!line.empty()) return error = "no blank line after the header", cues;
  while (std::getline(in, line)) {
    // Blank lines between cues are skipped, so the first line with text is the cue's identifier
    // and the line after it must be the timing.
    if (line.empty()) continue;
    std::string timing;
    if (!std::getline(in, timing)) return error = "cue " + line + " without timing", cues;
    std::istringstream fields(timing);
    std::string start, arrow, end, setting;
    fields >> start >> arrow >> end;
    VttCue cue;
    const auto s = VttTime(start), e = VttTime(end);
    // A missing field stays an empty string, which VttTime refuses. Both times are tested before
    // they are dereferenced. A cue may end at the moment it starts, but not before.
    if (!s || !e || arrow != "-->" || *e < *s) return error = "bad timing: " + timing, cues;
    cue.start_ms = *s;
    cue.end_ms = *e;
    while (fields >> setting) {
      // A setting is split at its first colon, so "line:88%" is stored as "line" with the value
      // "88%". A name is required; if one is repeated, the last value counts.
      const std::size_t colon = setting.find(':');
      if (colon == std::string::npos || colon == 0) return error = "bad setting: " + setting, cues;
      cue.settings[setting.substr(0, colon)] = setting.substr(colon + 1);
    }
    while (std::getline(in, line) && !line.empty()) {
      // The line break goes to the end of the span before it, so the joined spans of a cue give
      // the same text however the colours divide it.
      if (!cue.spans.empty()) cue.spans.back().second += '\n';
      std::size_t i = 0;
      while (i < line.size()) {
        if (line.compare(i, 3, "<c.") == 0) {
          // For "<c.yellow>Hi</c>" at i = 0, close is 9 and end_tag is 12. The name is the 6
          // characters from 3, the text the 2 characters from 10, and reading goes on at 16,
          // behind the 4 characters of "</c>".
          const std::size_t close = line.find('>', i);
          const std::size_t end_tag = line.find("</c>", i);
          if (close == std::string::npos || end_tag == std::string::npos) return error = "open tag: " + line, cues;
          const std::string name = line.substr(i + 3, close - i - 3);
          if (!kClasses.contains(name)) return error = "unknown class " + name, cues;
          cue.spans.emplace_back(name, line.substr(close + 1, end_tag - close - 1));
          i = end_tag + 4;
        } else {
          // Plain text runs to the next class tag or the end of the line. It has at least one
          // character, since no "<c." stands at i itself, so the loop moves forward. A stray
          // "</c>" or another tag stays in this text and is caught by the check for '<'.
          const std::size_t next = line.find("<c.", i);
          const std::string text = line.substr(i, next == std::string::npos ? std::string::npos : next - i);
          cue.spans.emplace_back("", text);
          i += text.size();
        }
        // Both branches have just added a span, so these checks see coloured and plain text alike.
        // A tag nested in a class is refused here too, as its '<' is part of the span's text.
        const std::string& text = cue.spans.back().second;
        if (text.find('<') != std::string::npos) return error = "bare '<' or tag: " + line, cues;
        for (std::size_t a = text.find('&'); a != std::string::npos; a = text.find('&', a + 1)) {
          if (text.compare(a, 5, "&amp;") != 0 && text.compare(a, 4, "&lt;") != 0 && text.compare(a, 4, "&gt;") != 0) {
            return error = "bare '&': " + line, cues;
          }
        }
      }
    }
    cues.push_back(std::move(cue));
  }
  return cues;
}

// The demo's subtitles as WebVTT: every cue valid, placed at its first row
// and aligned, the speakers in their colour classes; --plain gives the text
// alone, the same cues.
TEST(TtxDumpFormats, WebVttCuesKeepColoursAndPlaces) {
  const Bytes demo = ReadFile(kDemo);
  const DumpResult vtt = DumpOf(demo, {"--vtt", "888"});
  ASSERT_EQ(vtt.exit_code, 0) << vtt.errors;
  std::string error;
  const std::vector<VttCue> cues = ParseVtt(vtt.output, error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(cues.empty());
  std::set<std::string> classes;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    SCOPED_TRACE("cue " + std::to_string(i + 1));
    const VttCue& cue = cues[i];
    // Cues come in order and do not overlap; one may start just as the last one ends.
    if (i > 0) {
      EXPECT_GE(cue.start_ms, cues[i - 1].end_ms);
    }
    ASSERT_TRUE(cue.settings.contains("line"));
    const std::string& line = cue.settings.at("line");
    ASSERT_TRUE(line.ends_with("%"));
    // std::stoi stops at the percent sign, so "88%" gives 88.
    const int percent = std::stoi(line);
    // With 25 rows on the screen, a row is 4 percent of the height: row 1 is at 4, row 22 at 88
    // and row 23 at 92.
    EXPECT_TRUE(percent >= 4 && percent <= 92 && percent % 4 == 0) << line;  // rows 1..23 of 25
    EXPECT_TRUE(std::set<std::string>({"start", "center", "end"}).contains(cue.settings.at("align")));
    for (const auto& span : cue.spans) classes.insert(span.first);
  }
  EXPECT_TRUE(classes.contains("yellow"));
  EXPECT_TRUE(classes.contains("cyan"));
  EXPECT_FALSE(classes.contains("white")) << "white is the default, not a class";

  const DumpResult plain = DumpOf(demo, {"--vtt", "888", "--plain"});
  const std::vector<VttCue> plain_cues = ParseVtt(plain.output, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(plain_cues.size(), cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_TRUE(plain_cues[i].settings.empty());
    // Only the joined texts are compared, because without colours the same words may be divided
    // into fewer spans.
    std::string text, plain_text;
    for (const auto& span : cues[i].spans) text += span.second;
    for (const auto& span : plain_cues[i].spans) {
      EXPECT_EQ(span.first, "");
      plain_text += span.second;
    }
    EXPECT_EQ(plain_text, text);
    EXPECT_EQ(plain_cues[i].start_ms, cues[i].start_ms);
  }
  EXPECT_EQ(VttColourClass({255, 255, 0}), "yellow");
  EXPECT_EQ(VttColourClass({0, 255, 0}), "lime");
  EXPECT_EQ(VttColourClass({240, 240, 250}), "white");  // a level 2.5 colour: the nearest
}

// One golden file per format, of a page or two of the demo stream: one diff
// shows what a change did to a format.
TEST(TtxDumpFormats, DemoPagesGiveTheGoldenFiles) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const std::vector<Case> cases = {
      {{"--page", "101"}, "demo.101.txt"},
      {{"--page", "502", "--format", "json"}, "demo.502.json"},
      {{"--page", "101", "--format", "html"}, "demo.101.html"},
      {{"--srt", "888"}, "demo.888.srt"},
      {{"--vtt", "888"}, "demo.888.vtt"},
  };
  const Bytes demo = ReadFile(kDemo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const DumpResult result = DumpOf(demo, c.args);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    std::string output = result.output;
    // The HTML golden file has to hold the same "..." in place of its pictures, or the comparison
    // fails.
    if (std::string(c.golden).ends_with(".html")) output = WithoutPictures(output);
    EXPECT_EQ(output, Text(ReadFile(std::string(ORVANE_GOLDEN_DIR) + "/" + c.golden)))
        << "If the change is meant, regenerate it (see tools/ttxdump/README.md)";
  }
}

// The French sample's navigation as JSON gives it, one line a page: its TOP
// title and the links of its colour keys (its X/27/0 packets link nowhere,
// so TOP's previous, next, group and block pages drive them). HTML draws the
// same links under each page, working where the dump holds the page.
TEST(TtxDumpFormats, TheFrenchSamplesTitlesAndLinks) {
  const Bytes sample = ReadFile(std::string(ORVANE_SAMPLES_DIR) + "/arte-fr.ts");
  const DumpResult result = DumpOf(sample, {"--format", "json"});
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const std::optional<JsonValue> document = JsonParser(result.output).Document();
  ASSERT_TRUE(document);
  std::string lines;
  for (const JsonValue& page : (*document)["pages"].items) {
    // Numbers are doubles in JsonValue, so they are cast to int to print 101 and not 101.000000. A
    // line is the page, a slash, the subpage and the title in quotes, then name=page for each
    // link.
    lines += std::to_string(static_cast<int>(page["page"].number)) + "/" +
             std::to_string(static_cast<int>(page["subpage"].number)) + " \"" + page["title"].text + "\"";
    for (const auto& [key, value] : page["links"].members) {
      lines += " " + key + "=" + std::to_string(static_cast<int>(value.number));
    }
    lines += "\n";
  }
  EXPECT_EQ(lines, Text(ReadFile(std::string(ORVANE_GOLDEN_DIR) + "/arte-fr.links.txt")))
      << "If the change is meant, regenerate it (see tools/ttxdump/README.md)";

  const DumpResult html = DumpOf(sample, {"--format", "html"});
  ASSERT_EQ(html.exit_code, 0) << html.errors;
  EXPECT_NE(html.output.find("<a href=\"#p101-1\">101/1 SOMMAIRE</a>"), std::string::npos);
  EXPECT_NE(html.output.find("<p class=\"links\"><a class=\"red\" href=\"#p403-1\">APRES MIDI</a><a class=\"green\" "
                             "href=\"#p406-1\">406</a><a class=\"yellow\" href=\"#p480-1\">TOUT SUR ...</a><a "
                             "class=\"cyan\" href=\"#p501-1\">DEMAIN</a></p>"),
            std::string::npos);
  // Page 404 alone: its targets are not in the file, their labels link nowhere.
  const DumpResult alone = DumpOf(sample, {"--format", "html", "--page", "404"});
  EXPECT_NE(alone.output.find("<p class=\"links\"><span class=\"red\">APRES MIDI</span><span class=\"green\">406"
                              "</span><span class=\"yellow\">TOUT SUR ...</span><span class=\"cyan\">DEMAIN</span></p>"),
            std::string::npos);
}

TEST(TtxDumpFormats, JsonIsOneDocumentWithEveryPageAsShown) {
  const DumpResult result = DumpOf(ReadFile(kDemo), {"--format", "json"});
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const std::optional<JsonValue> document = JsonParser(result.output).Document();
  ASSERT_TRUE(document);
  for (const JsonValue& page : (*document)["pages"].items) {
    SCOPED_TRACE(page["page"].number);
    ExpectSpansCoverTheRows(page);
  }
  const DumpResult text = DumpOf(ReadFile(kDemo), {});
  std::size_t pages = 0;
  // The first heading opens the output and has no line break before it. The later ones are
  // searched for with one, so the word PAGE inside a row is not counted.
  for (std::size_t at = text.output.find("PAGE "); at != std::string::npos; at = text.output.find("\nPAGE ", at + 1)) {
    ++pages;
  }
  std::size_t objects = 0;
  for (std::size_t at = result.output.find("{\"page\": "); at != std::string::npos;
       at = result.output.find("{\"page\": ", at + 1)) {
    ++objects;
  }
  // The loop over the pages would pass on an empty list; comparing the counts shows that JSON
  // leaves out no page that the text format prints.
  EXPECT_EQ(objects, pages);
  // Quotes and backslashes on a page stay inside their strings.
  for (const std::string& broken : {std::string("{\"a\": [1, 2,]}"), std::string("{\"a\" 1}"),
                                    std::string("[\"\x01\"]"), std::string("{} {}")}) {
    // These try the test's own parser: a comma before the bracket, a missing colon, a raw control
    // character and a second document must all be refused, or a successful parse above would prove
    // little.
    EXPECT_FALSE(JsonParser(broken).Document()) << broken;
  }
}

// A page built by hand: each run of equal attributes is one span, with
// its colours, size and flags.
TEST(TtxDumpFormats, JsonSpansAreTheRunsOfEqualAttributes) {
  render::DisplayPage page;
  // 0x1234 fits in 13 bits, so the mask leaves it whole, and the same value is expected back from
  // the JSON.
  page.header.subcode = 0x1234 & 0x1FFF;
  page.header.subtitle = true;
  page.header.national_option = 4;
  auto& row0 = page.rows[0];
  // If these eight red cells were not left out, row 0 would have a red span ahead of the white one
  // expected below.
  for (std::size_t c = 0; c < 8; ++c) row0[c].foreground = {255, 0, 0};  // left out with the coded bytes
  const std::u32string header = U"ARTE 100";
  for (std::size_t c = 0; c < header.size(); ++c) row0[8 + c].character = header[c];
  auto& row = page.rows[5];
  const std::u32string text = U"Quiz: é?\"■";
  // The characters fall on cells 0 to 9: "Quiz" on 0 to 3, the colon and space on 4 and 5, "é?" on
  // 6 and 7, the quote on 8 and the square on 9. The attributes set below use these places.
  for (std::size_t c = 0; c < text.size(); ++c) row[c].character = text[c];
  for (std::size_t c = 0; c < 4; ++c) {
    row[c].foreground = {255, 255, 0};
    row[c].background = {0, 0, 255};
    row[c].size = render::CellSize::kDoubleHeight;
  }
  page.rows[6][0].size = render::CellSize::kCovered;
  page.rows[6][0].character = U'x';  // a covered cell shows nothing
  row[6].conceal = row[7].conceal = true;
  row[8].flash = true;
  row[10].glyph = render::CellGlyph::kMosaic;
  row[10].character = U'\U0001FB00';
  row[11].glyph = render::CellGlyph::kMosaic;
  // Cell 11 differs from cell 10 in this flag and its character alone, and the two must still come
  // out as one mosaic span.
  row[11].separated = true;  // not an attribute a span names
  row[11].character = U'\U0001FB01';

  const std::optional<JsonValue> document = JsonParser(JsonPage(page, {100, 0}, "")).Document();
  ASSERT_TRUE(document);
  const JsonValue& json = *document;
  EXPECT_EQ(json["subcode"].number, 0x1234);
  EXPECT_TRUE(json["control"]["subtitle"].boolean);
  EXPECT_EQ(json["control"]["national_option"].number, 4);
  EXPECT_EQ(json["language"].text, "automatic");
  ExpectSpansCoverTheRows(json);

  struct Span {
    std::string text;
    const char* fg;
    const char* bg;
    const char* size;
    bool flash, conceal, mosaic;
  };
  // Compares one row's spans with the expected ones. The count is asserted first, so a wrong
  // number of spans leaves the lambda before got is indexed.
  const auto expect_spans = [&](std::size_t r, const std::vector<Span>& want) {
    SCOPED_TRACE(r);
    const auto& got = json["spans"].items[r].items;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i]["text"].text, want[i].text);
      EXPECT_EQ(got[i]["fg"].text, want[i].fg);
      EXPECT_EQ(got[i]["bg"].text, want[i].bg);
      EXPECT_EQ(got[i]["size"].text, want[i].size);
      EXPECT_EQ(got[i]["flash"].boolean, want[i].flash);
      EXPECT_EQ(got[i]["conceal"].boolean, want[i].conceal);
      EXPECT_EQ(got[i]["mosaic"].boolean, want[i].mosaic);
    }
  };
  // 8 characters of header and 24 spaces make the 32 cells left in row 0.
  expect_spans(0, {{"ARTE 100" + std::string(24, ' '), "#ffffff", "#000000", "normal", false, false, false}});
  // The spans add up to the whole row: 4 + 2 + 2 + 1 + 1 + 2 + 28 = 40. The square has the default
  // attributes but stands alone, as the flashing quote and the mosaics bound it.
  expect_spans(5, {{"Quiz", "#ffff00", "#0000ff", "double-height", false, false, false},
                   {": ", "#ffffff", "#000000", "normal", false, false, false},
                   {"é?", "#ffffff", "#000000", "normal", false, true, false},
                   {"\"", "#ffffff", "#000000", "normal", true, false, false},
                   {"■", "#ffffff", "#000000", "normal", false, false, false},
                   {"\U0001FB00\U0001FB01", "#ffffff", "#000000", "normal", false, false, true},
                   {std::string(28, ' '), "#ffffff", "#000000", "normal", false, false, false}});
  // The 'x' set above must come out as a space, in a span of its own because of its size.
  expect_spans(6, {{" ", "#ffffff", "#000000", "covered", false, false, false},
                   {std::string(39, ' '), "#ffffff", "#000000", "normal", false, false, false}});
}

TEST(TtxDumpFormats, HtmlLinksThePageNumbersOnAPageAndListsEveryPage) {
  const DumpResult result = DumpOf(ReadFile(kDemo), {"--format", "html"});
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const std::string& html = result.output;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched
  for (const char* subpage : {"href=\"#p101-1\"", "href=\"#p101-3\"", "href=\"#p888-1\"", "id=\"p400-4\""}) {
    EXPECT_NE(html.find(subpage), std::string::npos) << subpage;
  }
  // Page 101's last row names page 102, which the map links.
  const std::size_t map = html.find("<map name=\"mp101-1\">");
  ASSERT_NE(map, std::string::npos);
  // Only the text of this map is searched; a link to page 102 elsewhere in the file would
  // otherwise satisfy the check.
  const std::string areas = html.substr(map, html.find("</map>", map) - map);
  EXPECT_NE(areas.find("href=\"#p102-1\""), std::string::npos) << areas;
}

// A page of mosaics drawn into a PNG has the pixels the headless renderer
// draws: the same fills through the same page renderer, whatever the font.
TEST(TtxDumpFormats, PngDecodesToTheRenderersPixels) {
  const DumpResult result = DumpOf(ReadFile(kDemo), {"--format", "png", "--page", "502", "-o", "x"}, true);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  // Checked before at(), which would throw on a missing name where this fails with the count.
  ASSERT_EQ(result.files.count("502-01.png"), 1u);
  const std::string& png = result.files.at("502-01.png");
  int width = 0, height = 0, channels = 0;
  // The last argument makes stb_image give three bytes a pixel whatever the PNG holds, which the
  // pixel offsets below count on. The buffer is stb_image's and goes back through stbi_image_free.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                          &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(width, kPictureWidth);
  ASSERT_EQ(height, kPictureHeight);

  // The expected picture is made from the stream again, through a decoder and painter of the
  // test's own, so that it does not pass through the PNG.
  const stream::TransportStream stream = stream::TransportStream::Read(ReadFile(kDemo));
  StreamDecoder decoder;
  decoder.Feed(stream.Payloads(stream.services().front().teletext_pid));
  render::CharTables tables;
  render::BuildCharTables(tables, "ENG");
  PagePainter painter(decoder.acquisition(), tables);
  ui::headless::HeadlessBitmap bitmap;
  painter.Draw(bitmap, {502, 0});
  const int cell_height = painter.cell_height();

  // Rows with glyphs differ by font; rows of mosaics and spaces must not.
  std::vector<bool> glyph_rows(render::kVisibleRows, false);
  for (const auto& text : bitmap.Log().Texts()) {
    // Text made only of spaces leaves no glyphs, so its row can still be compared.
    if (text.text.find_first_not_of(u' ') == std::u16string::npos) continue;
    // Double height text reaches into the row below.
    const int rows = ui::headless::FontHeight(text.font) > cell_height ? 2 : 1;
    // The row is the text's y divided by the cell height: with cells 20 pixels high, double height
    // text at y = 40 marks rows 2 and 3. The limit keeps such text in the last row from marking a
    // row beyond the vector.
    for (int row = text.y / cell_height; row < std::min(text.y / cell_height + rows, render::kVisibleRows); ++row) {
      glyph_rows[static_cast<std::size_t>(row)] = true;
    }
  }
  int compared_rows = 0, different = 0;
  for (int row = 0; row < render::kVisibleRows; ++row) {
    if (glyph_rows[static_cast<std::size_t>(row)]) continue;
    ++compared_rows;
    for (int y = row * cell_height; y < (row + 1) * cell_height; ++y) {
      for (int x = 0; x < width; ++x) {
        const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        const ui::Rgb want = bitmap.Pixel(x, y);
        // Differences are counted and checked once at the end, so a wrong picture gives one
        // failure and not one for each pixel.
        if (p[0] != want.red || p[1] != want.green || p[2] != want.blue) ++different;
      }
    }
  }
  stbi_image_free(pixels);
  // Without a lower limit the test would pass with all rows skipped as glyph rows and nothing
  // compared.
  EXPECT_GE(compared_rows, 8);
  EXPECT_EQ(different, 0);
}

// Read in pieces of a few hundred bytes, as a pipe may hand them over, the
// output is that of the whole file at once.
TEST(TtxDumpFormats, SmallReadsGiveTheSameOutputAsOneRead) {
  const Bytes demo = ReadFile(kDemo);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--format", "json"}, {"--srt"}, {"--vtt", "888"}}) {
    const DumpResult whole = DumpOf(demo, args, false, demo.size());
    // 331 is no multiple of the 188 bytes of a transport packet, so the cuts fall at changing
    // places inside packets and the rest of a packet has to be kept for the next read.
    const DumpResult pieces = DumpOf(demo, args, false, 331);
    EXPECT_EQ(pieces.exit_code, whole.exit_code);
    EXPECT_EQ(pieces.output, whole.output);
    // Two empty outputs would be equal too, so there must be something to compare.
    EXPECT_FALSE(whole.output.empty());
  }
}

// The parts of an output made side by side come in their order, each made
// once; what a part throws reaches the caller.
TEST(TtxDumpFormats, PartsMadeSideBySideComeInOrder) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{5}, std::size_t{200}}) {
    // Atomic because the parts may be made on several threads at once. The count would show a part
    // made twice, which the results alone would not.
    std::atomic<std::size_t> made{0};
    const auto parts = MakeSideBySide(count, [&](std::size_t i) {
      ++made;
      return std::to_string(i);
    });
    ASSERT_EQ(parts.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(parts[i], std::to_string(i));
    EXPECT_EQ(made, count);
  }
  const auto failing = [](std::size_t i) -> std::string {
    // Part 150 of 200 fails while the others succeed, so the error has to get through from the
    // midst of the work.
    if (i == 150) throw std::runtime_error("part 150");
    return "part";
  };
  EXPECT_THROW(MakeSideBySide(200, failing), std::runtime_error);
}

struct ToolRun {
  // Stays -1 when the program did not exit by itself, for example when a signal ended it.
  int code = -1;
  std::string out, err;
};

// The test's own files: ctest runs the tests side by side.
std::string TestFile(const std::string& name) {
  return ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." + name;
}

// Runs the built program through the shell, with its two outputs sent to files that are read back
// at once. A second run in the same test writes over those files, but the earlier ToolRun holds
// its own copies.
ToolRun RunTool(const std::string& args) {
  const std::string out = TestFile("out"), err = TestFile("err");
  const int status = std::system((std::string(TTXDUMP_PATH) + " " + args + " >" + out + " 2>" + err).c_str());
  // std::system returns a wait status, not the exit code, so the code has to be taken out of it.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Text(ReadFile(out)), Text(ReadFile(err))};
}

// The program reading a pipe that a writer fills a kilobyte at a time.
TEST(TtxDumpFormats, APipeInSmallPiecesGivesTheFilesOutput) {
  const ToolRun from_file = RunTool("--srt 888 " + kDemo);
  ASSERT_EQ(from_file.code, 0) << from_file.err;
  const std::string piped = TestFile("pipe");
  // popen with "w" gives only the program's input, so its output goes to a file to be read
  // afterwards. The "-" makes the tool read standard input.
  std::FILE* pipe = popen((std::string(TTXDUMP_PATH) + " --srt 888 - >" + piped).c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  const Bytes demo = ReadFile(kDemo);
  for (std::size_t at = 0; at < demo.size(); at += 1000) {
    std::fwrite(demo.data() + at, 1, std::min<std::size_t>(1000, demo.size() - at), pipe);
    // Without the flush, stdio would gather the pieces into larger blocks before they reach the
    // pipe.
    std::fflush(pipe);
  }
  // pclose waits for the program to end, so the output file is complete before it is read.
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Text(ReadFile(piped)), from_file.out);
}

TEST(TtxDumpFormats, BadInputsAreNamedWithTheirReasonAndExitCode) {
  const std::string dir = TestFile("files/");
  // Clears what an earlier run left, since the end of the test checks that a file is absent.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "folder");
  const Bytes demo = ReadFile(kDemo);
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the file is fully
    // written before its path is used.
    std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    return dir + name;
  };
  // 5000 whole packets of 188 bytes and 100 bytes of the next one: the tool names those 100 bytes,
  // but still succeeds.
  const std::string truncated = write("truncated.ts", Bytes(demo.begin(), demo.begin() + 188 * 5000 + 100));
  const std::string text = write("text.ts", Bytes(5000, 'x'));
  const std::string empty = write("empty.ts", {});
  struct Case {
    std::string input;
    int code;
    std::string error;
  };
  const std::vector<Case> cases = {
      {truncated, 0, "ttxdump: " + truncated + ": truncated, the last 100 bytes are not a whole packet and were left out\n"},
      {text, 1, "ttxdump: " + text + ": neither an MPEG transport stream nor a T42 file\n"},
      {empty, 1, "ttxdump: " + empty + ": the file is empty\n"},
      {dir + "folder", 1, "ttxdump: " + dir + "folder: is a directory\n"},
      {dir + "missing.ts", 1, "ttxdump: cannot open " + dir + "missing.ts: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool("--page 100 " + c.input);
    EXPECT_EQ(run.code, c.code) << c.input;
    // The two PIDs of the demo stream are named too.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // Of several inputs, the one that fails is named and the others written.
  const ToolRun several = RunTool("-o " + dir + "out " + kDemo + " " + text + " " + truncated);
  // One input that fails decides the exit code, even though the other two are written.
  EXPECT_EQ(several.code, 1);
  EXPECT_NE(several.err.find(text + ": neither"), std::string::npos) << several.err;
  // The file written into the folder must equal what the tool prints for the same input on its
  // own.
  EXPECT_EQ(Text(ReadFile(dir + "out/demo.txt")), RunTool(kDemo).out);
  EXPECT_TRUE(std::filesystem::exists(dir + "out/truncated.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "out/text.txt"));
}

TEST(TtxDumpFormats, SubtitlesOfEveryPageGoOneFilePerPageIntoAFolder) {
  const DumpResult folder = DumpOf(ReadFile(kDemo), {"--srt", "-o", "x"}, true);
  ASSERT_EQ(folder.exit_code, 0) << folder.errors;
  // The German subtitles are on the demo stream's second teletext PID.
  ASSERT_EQ(folder.files.size(), 2u);
  // With two files, begin and rbegin are the first and the last by name, so the pair is fully
  // checked. Each must equal the output of a dump that asks for its page alone.
  EXPECT_EQ(folder.files.begin()->first, "777.ger.srt");
  EXPECT_EQ(folder.files.begin()->second, DumpOf(ReadFile(kDemo), {"--srt", "777"}).output);
  EXPECT_EQ(folder.files.rbegin()->first, "888.eng.srt");
  EXPECT_EQ(folder.files.rbegin()->second, DumpOf(ReadFile(kDemo), {"--srt", "888"}).output);
}

}  // namespace
}  // namespace ttxdump
