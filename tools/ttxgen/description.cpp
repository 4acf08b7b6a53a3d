#include "ttxgen/description.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "encoder/packet.h"
#include "ttxgen/charset.h"

namespace ttxgen {

namespace {

constexpr size_t kRowCells = 40;
constexpr size_t kHeaderCells = 24;  // of 32: the clock takes the rest
constexpr int kFirstSubtitleRow = 20;
constexpr int kLastSubtitleRow = 23;

struct Escape {
  std::string_view name;
  uint8_t code;
};

// Spacing attributes, ETS 300 706 §12.2.
constexpr Escape kEscapes[] = {
    {"black", 0x00},        {"red", 0x01},           {"green", 0x02},
    {"yellow", 0x03},       {"blue", 0x04},          {"magenta", 0x05},
    {"cyan", 0x06},         {"white", 0x07},         {"flash", 0x08},
    {"steady", 0x09},       {"endbox", 0x0A},        {"end-box", 0x0A},
    {"box", 0x0B},          {"start-box", 0x0B},     {"normal", 0x0C},
    {"double", 0x0D},       {"double-height", 0x0D}, {"dwidth", 0x0E},
    {"double-width", 0x0E}, {"dsize", 0x0F},         {"double-size", 0x0F},
    {"mosaic-black", 0x10}, {"mosaic-red", 0x11},    {"mosaic-green", 0x12},
    {"mosaic-yellow", 0x13}, {"mosaic-blue", 0x14},  {"mosaic-magenta", 0x15},
    {"mosaic-cyan", 0x16},  {"mosaic-white", 0x17},  {"conceal", 0x18},
    {"contiguous", 0x19},   {"sep", 0x1A},           {"separated", 0x1A},
    {"esc", 0x1B},          {"blackbg", 0x1C},       {"black-bg", 0x1C},
    {"newbg", 0x1D},        {"new-bg", 0x1D},        {"hold", 0x1E},
    {"release", 0x1F},
};

struct PageFlag {
  std::string_view name;
  uint16_t bit;
};

constexpr PageFlag kFlags[] = {
    {"erase", ttxenc::kC4Erase},
    {"newsflash", ttxenc::kC5Newsflash},
    {"subtitle", ttxenc::kC6Subtitle},
    {"suppress-header", ttxenc::kC7SuppressHeader},
    {"update", ttxenc::kC8Update},
    {"interrupted", ttxenc::kC9InterruptedSequence},
    {"inhibit", ttxenc::kC10InhibitDisplay},
    {"serial", ttxenc::kC11Serial},
};

struct DescriptorType {
  std::string_view name;
  uint8_t type;
};

constexpr DescriptorType kDescriptorTypes[] = {
    {"initial", ttxenc::kTeletextInitialPage},
    {"subtitle", ttxenc::kTeletextSubtitle},
    {"info", ttxenc::kTeletextAdditionalInfo},
    {"schedule", ttxenc::kTeletextSchedule},
    {"hearing-impaired", ttxenc::kTeletextHearingImpaired},
};

std::string Quote(std::string_view s) {
  std::string quoted(1, '\'');
  quoted.append(s);
  quoted.push_back('\'');
  return quoted;
}

// Next scalar value of UTF-8 text; throws on malformed input.
char32_t NextUtf8(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07u;
  } else {
    throw std::invalid_argument("text is not valid UTF-8");
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      throw std::invalid_argument("text is not valid UTF-8");
    }
    c = c << 6 | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
  }
  return c;
}

std::optional<long long> ToInteger(std::string_view word) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
  return value;
}

std::optional<double> ToDouble(std::string_view word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word.empty() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One code from the inside of {...} (without the repeat count).
uint8_t EscapeCode(std::string_view name) {
  for (const Escape& e : kEscapes) {
    if (e.name == name) return e.code;
  }
  if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    const int high = HexDigit(name[2]);
    const int low = HexDigit(name[3]);
    if (high >= 0 && low >= 0 && high < 8) return static_cast<uint8_t>(high << 4 | low);
    throw std::invalid_argument("code " + Quote(name) + " must be 0x00..0x7F");
  }
  // Sextant from six pixels: top left, top right, middle left, middle right,
  // bottom left, bottom right. Bit 6 (0x20) is always set, bit 6 of the
  // pixels goes to 0x40.
  if (name.size() == 8 && name.substr(0, 2) == "s:" &&
      name.substr(2).find_first_not_of("01") == std::string_view::npos) {
    constexpr uint8_t kPixelBits[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x40};
    uint8_t code = 0x20;
    for (size_t i = 0; i < 6; ++i) {
      if (name[2 + i] == '1') code = static_cast<uint8_t>(code | kPixelBits[i]);
    }
    return code;
  }
  throw std::invalid_argument("unknown escape {" + std::string(name) + "}");
}

struct Words {
  std::vector<std::string_view> words;
  std::optional<std::string_view> text;  // between the first and last '"'
};

Words SplitLine(std::string_view line) {
  Words out;
  const size_t first_quote = line.find('"');
  const size_t hash = line.find('#');
  std::string_view head = line;
  if (hash != std::string_view::npos && (first_quote == std::string_view::npos || hash < first_quote)) {
    head = line.substr(0, hash);
  } else if (first_quote != std::string_view::npos) {
    const size_t last_quote = line.rfind('"');
    if (last_quote == first_quote) throw std::invalid_argument("missing closing quote");
    out.text = line.substr(first_quote + 1, last_quote - first_quote - 1);
    std::string_view rest = line.substr(last_quote + 1);
    const size_t content = rest.find_first_not_of(" \t");
    if (content != std::string_view::npos && rest[content] != '#') {
      throw std::invalid_argument("text after the closing quote");
    }
    head = line.substr(0, first_quote);
  }
  size_t i = 0;
  while (i < head.size()) {
    if (head[i] == ' ' || head[i] == '\t') {
      ++i;
      continue;
    }
    const size_t end = head.find_first_of(" \t", i);
    const size_t stop = end == std::string_view::npos ? head.size() : end;
    out.words.push_back(head.substr(i, stop - i));
    i = stop;
  }
  return out;
}

struct RawText {
  std::string text;
  int line = 0;
};

struct RawSubpage {
  uint16_t subcode = 0;
  std::array<std::optional<RawText>, 25> rows;
  std::vector<ttxenc::G2Character> g2;
};

struct RawCue {
  int64_t frames = 0;
  std::array<std::optional<RawText>, 25> rows;
};

struct PageBuilder {
  PageDesc page;
  std::string charset = "english";
  std::optional<RawText> header;
  bool explicit_subpages = false;
  std::vector<RawSubpage> subpages;
  std::vector<RawCue> cues;
};

struct ServiceBuilder {
  ServiceDesc service;
  RawText header_template;
  std::string charset = "english";  // for its pages that name none
  int64_t rotate_frames = 0;        // likewise
  std::vector<std::pair<int, uint16_t>> page_keys;  // (magazine, page) already used
};

std::string PageNumberText(int magazine, uint8_t page) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return {static_cast<char>('0' + magazine), kHex[page >> 4], kHex[page & 0xF]};
}

std::string ExpandTemplate(std::string_view text, std::string_view number) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'p') {
      out += number;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

class Parser {
 public:
  Description Parse(std::string_view text) {
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find('\n', start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                               : end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++number;
      m_line = number;
      try {
        Line(SplitLine(line));
      } catch (const std::invalid_argument& e) {
        throw ParseError(number, e.what());
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    FinishService();
    if (m_description.services.empty()) throw ParseError(number, "no service in the description");
    return std::move(m_description);
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const { throw ParseError(m_line, message); }

  void Expect(const Words& w, size_t count, bool text, const char* usage) const {
    if (w.words.size() != count || w.text.has_value() != text) {
      Fail("usage: " + std::string(usage));
    }
  }

  long long Integer(std::string_view word, long long min, long long max, const char* what) const {
    const auto value = ToInteger(word);
    if (!value || *value < min || *value > max) {
      Fail("bad " + std::string(what) + " " + Quote(word) + " (" + std::to_string(min) + ".." +
           std::to_string(max) + ")");
    }
    return *value;
  }

  int64_t Frames(std::string_view word, const char* what) const {
    const auto seconds = ToDouble(word);
    if (!seconds || *seconds <= 0 || *seconds > 86400) Fail("bad " + std::string(what) + " " + Quote(word));
    return std::max<int64_t>(1, std::llround(*seconds * static_cast<double>(kFramesPerSecond)));
  }

  ServiceBuilder& CurrentService(const char* keyword) {
    if (!m_service) Fail(std::string(keyword) + " outside a service");
    return *m_service;
  }

  PageBuilder& CurrentPage(const char* keyword) {
    if (!m_page) Fail(std::string(keyword) + " outside a page");
    return *m_page;
  }

  // One handler a keyword; each checks its own words.
  struct Keyword {
    std::string_view word;
    void (Parser::*handle)(const Words&);
  };

  void Line(const Words& w) {
    if (w.words.empty()) {
      if (w.text) Fail("text without a keyword");
      return;
    }
    static constexpr Keyword kKeywords[] = {
        {"duration", &Parser::Duration},   {"clock", &Parser::ClockLine},
        {"errors", &Parser::Errors},       {"seed", &Parser::Seed},
        {"tables-every", &Parser::TablesEvery}, {"provider", &Parser::Provider},
        {"service", &Parser::Service},     {"id", &Parser::ServiceId},
        {"pmt-pid", &Parser::PmtPid},      {"pid", &Parser::TeletextPid},
        {"language", &Parser::Language},   {"units-per-frame", &Parser::UnitsPerFrame},
        {"descriptor", &Parser::Descriptor}, {"header", &Parser::Header},
        {"page", &Parser::Page},           {"charset", &Parser::CharsetLine},
        {"rotate", &Parser::Rotate},       {"control", &Parser::Control},
        {"subtitle", &Parser::Subtitle},   {"subpage", &Parser::Subpage},
        {"row", &Parser::Row},             {"g2", &Parser::G2},
        {"cue", &Parser::CueLine},
    };
    const std::string_view keyword = w.words[0];
    for (const Keyword& known : kKeywords) {
      if (known.word == keyword) {
        (this->*known.handle)(w);
        return;
      }
    }
    Fail("unknown keyword " + Quote(keyword));
  }

  void Duration(const Words& w) {
    Expect(w, 2, false, "duration SECONDS");
    m_description.frames = Frames(w.words[1], "duration");
  }

  void ClockLine(const Words& w) {
    Expect(w, 2, false, "clock HH:MM:SS");
    Clock(w.words[1]);
  }

  void Errors(const Words& w) {
    Expect(w, 2, false, "errors RATE");
    const auto rate = ToDouble(w.words[1]);
    if (!rate || *rate < 0 || *rate > 1) Fail("bad error rate " + Quote(w.words[1]) + " (0..1)");
    m_description.error_rate = *rate;
  }

  void Seed(const Words& w) {
    Expect(w, 2, false, "seed N");
    m_description.seed = static_cast<uint64_t>(Integer(w.words[1], 0, INT64_MAX, "seed"));
  }

  void TablesEvery(const Words& w) {
    Expect(w, 2, false, "tables-every SECONDS");
    m_description.table_interval_frames = Frames(w.words[1], "table interval");
  }

  void Provider(const Words& w) {
    Expect(w, 1, true, "provider \"NAME\"");
    m_description.provider = std::string(*w.text);
  }

  void Service(const Words& w) {
    Expect(w, 1, true, "service \"NAME\"");
    FinishService();
    m_service.emplace();
    m_service->service.line = m_line;
    m_service->service.service.name = std::string(*w.text);
    m_service->header_template = {std::string(*w.text) + " %p", m_line};
  }

  void ServiceId(const Words& w) {
    Expect(w, 2, false, "id SERVICE_ID");
    CurrentService("id").service.service.service_id =
        static_cast<uint16_t>(Integer(w.words[1], 1, 0xFFFF, "service id"));
  }

  void PmtPid(const Words& w) {
    Expect(w, 2, false, "pmt-pid PID");
    const auto pid = static_cast<uint16_t>(Integer(w.words[1], 0x20, 0x1FFE, "PID"));
    CurrentService("pmt-pid").service.service.pmt_pid = pid;
  }

  void TeletextPid(const Words& w) {
    Expect(w, 2, false, "pid PID");
    const auto pid = static_cast<uint16_t>(Integer(w.words[1], 0x20, 0x1FFE, "PID"));
    CurrentService("pid").service.service.teletext_pid = pid;
  }

  void Language(const Words& w) {
    Expect(w, 2, false, "language ISO639");
    if (w.words[1].size() != 3) Fail("language must be three letters, e.g. eng");
    CurrentService("language").service.service.language = std::string(w.words[1]);
  }

  void UnitsPerFrame(const Words& w) {
    Expect(w, 2, false, "units-per-frame N");
    CurrentService("units-per-frame").service.units_per_frame =
        static_cast<int>(Integer(w.words[1], 1, 255, "units per frame"));
  }

  // In a page its header; before the first page the service's template.
  void Header(const Words& w) {
    Expect(w, 1, true, "header \"TEXT\"");
    if (m_page) {
      m_page->header = RawText{std::string(*w.text), m_line};
    } else {
      CurrentService("header").header_template = {std::string(*w.text), m_line};
    }
  }

  void Page(const Words& w) {
    Expect(w, 2, false, "page NNN");
    StartPage(w.words[1]);
  }

  void CharsetLine(const Words& w) {
    Expect(w, 2, false, "charset NAME");
    if (!FindCharset(w.words[1])) {
      Fail("unknown charset " + Quote(w.words[1]) + " (" + CharsetNames() + ")");
    }
    if (m_page) {
      m_page->charset = std::string(w.words[1]);
    } else {
      CurrentService("charset").charset = std::string(w.words[1]);
    }
  }

  void Rotate(const Words& w) {
    Expect(w, 2, false, "rotate SECONDS");
    const int64_t frames = w.words[1] == "0" ? 0 : Frames(w.words[1], "rotation time");
    if (m_page) {
      m_page->page.rotate_frames = frames;
    } else {
      CurrentService("rotate").rotate_frames = frames;
    }
  }

  void Subtitle(const Words& w) {
    Expect(w, 1, false, "subtitle");
    PageBuilder& page = CurrentPage("subtitle");
    if (!page.subpages.empty()) Fail("subtitle must come before the page's rows");
    page.page.subtitle = true;
    page.page.control |= ttxenc::kC6Subtitle;
  }

  void CueLine(const Words& w) {
    Expect(w, 2, false, "cue SECONDS");
    PageBuilder& page = CurrentPage("cue");
    if (!page.page.subtitle) Fail("cue in a page that is not a subtitle page (add 'subtitle')");
    page.cues.push_back({Frames(w.words[1], "cue duration"), {}});
  }

  void Clock(std::string_view word) {
    int parts[3] = {};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
      if (i + 2 > word.size() || HexDigit(word[i]) < 0 || HexDigit(word[i]) > 9 ||
          HexDigit(word[i + 1]) < 0 || HexDigit(word[i + 1]) > 9) {
        Fail("bad clock " + Quote(word) + " (HH:MM:SS)");
      }
      parts[k] = (word[i] - '0') * 10 + (word[i + 1] - '0');
      i += 2;
      if (k < 2) {
        if (i >= word.size() || word[i] != ':') Fail("bad clock " + Quote(word) + " (HH:MM:SS)");
        ++i;
      }
    }
    if (i != word.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
      Fail("bad clock " + Quote(word) + " (HH:MM:SS)");
    }
    m_description.clock_start = parts[0] * 3600 + parts[1] * 60 + parts[2];
  }

  void Descriptor(const Words& w) {
    if ((w.words.size() != 3 && w.words.size() != 4) || w.text) {
      Fail("usage: descriptor TYPE NNN [LANGUAGE]");
    }
    ttxenc::TeletextPageRef ref;
    const auto type = std::find_if(std::begin(kDescriptorTypes), std::end(kDescriptorTypes),
                                   [&](const DescriptorType& t) { return t.name == w.words[1]; });
    if (type == std::end(kDescriptorTypes)) {
      Fail("unknown descriptor type " + Quote(w.words[1]) +
           " (initial, subtitle, info, schedule, hearing-impaired)");
    }
    ref.type = type->type;
    const auto [magazine, page] = PageNumber(w.words[2]);
    ref.magazine = magazine;
    ref.page = page;
    if (w.words.size() == 4) {
      if (w.words[3].size() != 3) Fail("language must be three letters, e.g. eng");
      ref.language = std::string(w.words[3]);
    }
    CurrentService("descriptor").service.service.pages.push_back(ref);
  }

  std::pair<int, uint8_t> PageNumber(std::string_view word) const {
    if (word.size() != 3 || word[0] < '1' || word[0] > '8' || HexDigit(word[1]) < 0 ||
        HexDigit(word[2]) < 0) {
      Fail("bad page number " + Quote(word) + " (magazine 1..8, then two hex digits, e.g. 100 or 1A0)");
    }
    const auto page = static_cast<uint8_t>(HexDigit(word[1]) << 4 | HexDigit(word[2]));
    if (page == ttxenc::kTimeFillingPage) {
      Fail("bad page number " + Quote(word) + ": page xFF is the time-filling page");
    }
    return {word[0] - '0', page};
  }

  void StartPage(std::string_view word) {
    ServiceBuilder& service = CurrentService("page");
    const auto [magazine, page] = PageNumber(word);
    FinishPage();
    const std::pair<int, uint16_t> key{magazine, page};
    if (std::find(service.page_keys.begin(), service.page_keys.end(), key) != service.page_keys.end()) {
      Fail("page " + std::string(word) + " is already in this service");
    }
    service.page_keys.push_back(key);
    m_page.emplace();
    m_page->charset = service.charset;
    m_page->page.rotate_frames = service.rotate_frames;
    m_page->page.line = m_line;
    m_page->page.magazine = magazine;
    m_page->page.page = page;
  }

  void Control(const Words& w) {
    if (w.words.size() < 2 || w.text) Fail("usage: control FLAG... (erase, newsflash, subtitle, ...)");
    PageBuilder& page = CurrentPage("control");
    for (size_t i = 1; i < w.words.size(); ++i) {
      const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                     [&](const PageFlag& f) { return f.name == w.words[i]; });
      if (flag == std::end(kFlags)) {
        Fail("unknown control flag " + Quote(w.words[i]) +
             " (erase, newsflash, subtitle, suppress-header, update, interrupted, inhibit, serial)");
      }
      page.page.control |= flag->bit;
    }
  }

  void Subpage(const Words& w) {
    if (w.words.size() > 2 || w.text) Fail("usage: subpage [SSSS]");
    PageBuilder& page = CurrentPage("subpage");
    if (page.page.subtitle) Fail("a subtitle page has cues, not subpages");
    if (!page.explicit_subpages && !page.subpages.empty()) Fail("rows before the first subpage");
    page.explicit_subpages = true;
    uint16_t subcode = 0;
    if (w.words.size() == 2) {
      const std::string_view word = w.words[1];
      const bool hex4 = word.size() == 4 && std::all_of(word.begin(), word.end(), [](char c) {
                          return HexDigit(c) >= 0;
                        });
      if (!hex4) Fail("bad subcode " + Quote(word) + " (four hex digits, e.g. 0001)");
      for (const char c : word) subcode = static_cast<uint16_t>(subcode << 4 | HexDigit(c));
      if (subcode & ~0x3F7Fu) Fail("bad subcode " + Quote(word) + " (at most 3F7F)");
    } else {
      // The next one counting 0001, 0002, ... in decimal digits.
      const int count = static_cast<int>(page.subpages.size()) + 1;
      if (count > 79) Fail("more than 79 numbered subpages");
      subcode = static_cast<uint16_t>((count / 10) << 4 | count % 10);
    }
    for (const RawSubpage& s : page.subpages) {
      if (s.subcode == subcode) Fail("the same subpage twice");
    }
    page.subpages.push_back({subcode, {}, {}});
  }

  RawSubpage& CurrentSubpage(PageBuilder& page) {
    if (page.subpages.empty()) page.subpages.push_back({});
    return page.subpages.back();
  }

  void Row(const Words& w) {
    Expect(w, 2, true, "row N \"TEXT\"");
    PageBuilder& page = CurrentPage("row");
    const long long number = ToInteger(w.words[1]).value_or(-1);
    if (page.page.subtitle) {
      if (number < kFirstSubtitleRow || number > kLastSubtitleRow) {
        Fail("row " + std::string(w.words[1]) + " out of range: subtitles use rows 20..23");
      }
      if (page.cues.empty()) Fail("row before the first cue of a subtitle page");
      page.cues.back().rows[static_cast<size_t>(number)] = RawText{std::string(*w.text), m_line};
      return;
    }
    if (number < 1 || number > 24) Fail("row " + std::string(w.words[1]) + " out of range 1..24");
    CurrentSubpage(page).rows[static_cast<size_t>(number)] = RawText{std::string(*w.text), m_line};
  }

  void G2(const Words& w) {
    Expect(w, 4, false, "g2 ROW COLUMN CODE");
    PageBuilder& page = CurrentPage("g2");
    if (page.page.subtitle) Fail("g2 in a subtitle page");
    ttxenc::G2Character c;
    c.row = static_cast<int>(Integer(w.words[1], 1, 24, "G2 row"));
    c.column = static_cast<int>(Integer(w.words[2], 0, 39, "G2 column"));
    c.code = static_cast<uint8_t>(Integer(w.words[3], 0x20, 0x7F, "G2 code"));
    CurrentSubpage(page).g2.push_back(c);
  }

  // Turns the raw texts into codes now that the page's set is known.
  void FinishPage() {
    if (!m_page) return;
    PageBuilder& b = *m_page;
    ServiceBuilder& service = *m_service;
    PageDesc& page = b.page;
    const Charset charset = *FindCharset(b.charset);
    page.designation = charset.designation;
    page.send_x28 = (charset.designation >> 3) != 0;
    page.control = static_cast<uint16_t>((page.control & ~ttxenc::kNationalOptionMask) |
                                         ttxenc::NationalOptionBits(charset.designation & 7u));

    // The service's header is one text for every page, as a broadcaster's
    // rolling header is: in its own set, even where a page's set differs.
    const RawText& header = b.header ? *b.header : service.header_template;
    page.header = Convert(RawText{ExpandTemplate(header.text, PageNumberText(page.magazine, page.page)),
                                  header.line},
                          b.header ? b.charset : service.charset, kHeaderCells, "header");

    if (page.subtitle) {
      if (b.cues.empty()) Throw(page.line, "subtitle page without cues");
      for (const RawCue& raw : b.cues) {
        Cue cue{raw.frames, {}};
        for (size_t r = 0; r < raw.rows.size(); ++r) {
          if (raw.rows[r]) cue.rows[r] = Convert(*raw.rows[r], b.charset, kRowCells, "row");
        }
        page.cues.push_back(std::move(cue));
      }
    } else {
      if (b.subpages.empty()) b.subpages.push_back({});
      for (const RawSubpage& raw : b.subpages) {
        ttxgen::Subpage sub{raw.subcode, {}, raw.g2};
        for (size_t r = 0; r < raw.rows.size(); ++r) {
          if (raw.rows[r]) sub.rows[r] = Convert(*raw.rows[r], b.charset, kRowCells, "row");
        }
        try {
          (void)ttxenc::G2Enhancement(sub.g2);
        } catch (const std::invalid_argument& e) {
          Throw(page.line, e.what());
        }
        page.subpages.push_back(std::move(sub));
      }
    }
    service.service.pages.push_back(std::move(page));
    m_page.reset();
  }

  void FinishService() {
    FinishPage();
    if (!m_service) return;
    ServiceBuilder& b = *m_service;
    const RawText& header = b.header_template;
    for (int magazine = 1; magazine <= 8; ++magazine) {
      b.service.time_filling_headers[static_cast<size_t>(magazine - 1)] =
          Convert(RawText{ExpandTemplate(header.text, PageNumberText(magazine, ttxenc::kTimeFillingPage)),
                          header.line},
                  b.charset, kHeaderCells, "header");
    }
    for (const ServiceDesc& other : m_description.services) {
      const auto& a = other.service;
      const auto& s = b.service.service;
      if (a.service_id == s.service_id) Throw(b.service.line, "service id used twice");
      if (a.teletext_pid == s.teletext_pid || a.pmt_pid == s.pmt_pid || a.pmt_pid == s.teletext_pid ||
          a.teletext_pid == s.pmt_pid) {
        Throw(b.service.line, "PID used by two services");
      }
    }
    if (b.service.service.pmt_pid == b.service.service.teletext_pid) {
      Throw(b.service.line, "PMT PID and teletext PID must differ");
    }
    m_description.services.push_back(std::move(b.service));
    m_service.reset();
  }

  [[noreturn]] static void Throw(int line, const std::string& message) { throw ParseError(line, message); }

  static std::string Convert(const RawText& raw, const std::string& charset, size_t cells, const char* what) {
    std::string codes;
    try {
      codes = EncodeText(raw.text, charset);
    } catch (const std::invalid_argument& e) {
      Throw(raw.line, e.what());
    }
    if (codes.size() > cells) {
      Throw(raw.line, std::string(what) + " is " + std::to_string(codes.size()) + " cells, at most " +
                          std::to_string(cells));
    }
    return codes;
  }

  Description m_description;
  std::optional<ServiceBuilder> m_service;
  std::optional<PageBuilder> m_page;
  int m_line = 0;
};

}  // namespace

std::string EncodeText(std::string_view text, std::string_view charset_name) {
  const auto charset = FindCharset(charset_name);
  if (!charset) throw std::invalid_argument("unknown charset " + Quote(charset_name));
  std::string codes;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      const size_t next_open = text.find('{', i + 1);
      if (close == std::string_view::npos || (next_open != std::string_view::npos && next_open < close)) {
        const size_t stop = std::min(next_open, text.size());
        throw std::invalid_argument("unterminated escape " + Quote(text.substr(i, stop - i)));
      }
      std::string_view inside = text.substr(i + 1, close - i - 1);
      long long repeat = 1;
      if (const size_t star = inside.find('*'); star != std::string_view::npos) {
        const auto count = ToInteger(inside.substr(star + 1));
        if (!count || *count < 1 || *count > 40) {
          throw std::invalid_argument("bad repeat count in {" + std::string(inside) + "} (1..40)");
        }
        repeat = *count;
        inside = inside.substr(0, star);
      }
      codes.append(static_cast<size_t>(repeat), static_cast<char>(EscapeCode(inside)));
      i = close + 1;
      continue;
    }
    if (text[i] == '}') throw std::invalid_argument("'}' without '{'");
    const size_t at = i;
    const char32_t c = NextUtf8(text, i);
    const auto code = EncodeChar(*charset, c);
    if (!code) {
      throw std::invalid_argument(Quote(text.substr(at, i - at)) + " is not in the " +
                                  std::string(charset->name) + " set (write {0xNN} for a code)");
    }
    codes.push_back(static_cast<char>(*code));
  }
  return codes;
}

Description ParseDescription(std::string_view text) { return Parser().Parse(text); }

Description LoadDescription(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return ParseDescription(content.str());
}

}  // namespace ttxgen
