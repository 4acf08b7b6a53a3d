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

std::optional<double> ToDouble(std::string_view word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word.empty() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

namespace {

constexpr size_t kRowCells = 40;
constexpr size_t kHeaderCells = 24;  // of 32: the clock takes the rest
constexpr int kFirstSubtitleRow = 1;  // subtitles move up over text at the bottom of the picture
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

// Latin capitals with a diacritical mark that X/26 can put on a plain G0
// letter (ETS 300 706 table 29, modes 0x11..0x1F: the mark is G2 code
// 0x40 + mark). The small letter is the capital + 0x20 in Latin-1 and the
// capital + 1 in Latin Extended-A.
struct Accented {
  char32_t capital;
  char base;
  uint8_t mark;
};

constexpr uint8_t kGrave = 1, kAcute = 2, kCircumflex = 3, kTilde = 4, kMacron = 5, kBreve = 6, kDot = 7,
                  kDiaeresis = 8, kRing = 10, kCedilla = 11, kDoubleAcute = 13, kOgonek = 14, kCaron = 15;

constexpr Accented kAccented[] = {
    {U'À', 'A', kGrave},     {U'Á', 'A', kAcute},      {U'Â', 'A', kCircumflex}, {U'Ã', 'A', kTilde},
    {U'Ä', 'A', kDiaeresis}, {U'Å', 'A', kRing},       {U'Ç', 'C', kCedilla},    {U'È', 'E', kGrave},
    {U'É', 'E', kAcute},     {U'Ê', 'E', kCircumflex}, {U'Ë', 'E', kDiaeresis},  {U'Ì', 'I', kGrave},
    {U'Í', 'I', kAcute},     {U'Î', 'I', kCircumflex}, {U'Ï', 'I', kDiaeresis},  {U'Ñ', 'N', kTilde},
    {U'Ò', 'O', kGrave},     {U'Ó', 'O', kAcute},      {U'Ô', 'O', kCircumflex}, {U'Õ', 'O', kTilde},
    {U'Ö', 'O', kDiaeresis}, {U'Ù', 'U', kGrave},      {U'Ú', 'U', kAcute},      {U'Û', 'U', kCircumflex},
    {U'Ü', 'U', kDiaeresis}, {U'Ý', 'Y', kAcute},      {U'Ā', 'A', kMacron},     {U'Ă', 'A', kBreve},
    {U'Ą', 'A', kOgonek},    {U'Ć', 'C', kAcute},      {U'Ĉ', 'C', kCircumflex}, {U'Ċ', 'C', kDot},
    {U'Č', 'C', kCaron},     {U'Ď', 'D', kCaron},      {U'Ē', 'E', kMacron},     {U'Ĕ', 'E', kBreve},
    {U'Ė', 'E', kDot},       {U'Ę', 'E', kOgonek},     {U'Ě', 'E', kCaron},      {U'Ĝ', 'G', kCircumflex},
    {U'Ğ', 'G', kBreve},     {U'Ġ', 'G', kDot},        {U'Ģ', 'G', kCedilla},    {U'Ĥ', 'H', kCircumflex},
    {U'Ĩ', 'I', kTilde},     {U'Ī', 'I', kMacron},     {U'Ĭ', 'I', kBreve},      {U'Į', 'I', kOgonek},
    {U'Ĵ', 'J', kCircumflex}, {U'Ķ', 'K', kCedilla},   {U'Ĺ', 'L', kAcute},      {U'Ļ', 'L', kCedilla},
    {U'Ľ', 'L', kCaron},     {U'Ń', 'N', kAcute},      {U'Ņ', 'N', kCedilla},    {U'Ň', 'N', kCaron},
    {U'Ō', 'O', kMacron},    {U'Ŏ', 'O', kBreve},      {U'Ő', 'O', kDoubleAcute}, {U'Ŕ', 'R', kAcute},
    {U'Ŗ', 'R', kCedilla},   {U'Ř', 'R', kCaron},      {U'Ś', 'S', kAcute},      {U'Ŝ', 'S', kCircumflex},
    {U'Ş', 'S', kCedilla},   {U'Š', 'S', kCaron},      {U'Ţ', 'T', kCedilla},    {U'Ť', 'T', kCaron},
    {U'Ũ', 'U', kTilde},     {U'Ū', 'U', kMacron},     {U'Ŭ', 'U', kBreve},      {U'Ů', 'U', kRing},
    {U'Ű', 'U', kDoubleAcute}, {U'Ų', 'U', kOgonek},   {U'Ŵ', 'W', kCircumflex}, {U'Ŷ', 'Y', kCircumflex},
    {U'Ź', 'Z', kAcute},     {U'Ż', 'Z', kDot},        {U'Ž', 'Z', kCaron},
};

struct Decomposed {
  char32_t base;
  uint8_t mark;
};

std::optional<Decomposed> Decompose(char32_t c) {
  if (c == U'ÿ' || c == U'Ÿ') return Decomposed{c == U'ÿ' ? U'y' : U'Y', kDiaeresis};
  if (c == U'İ') return Decomposed{U'I', kDot};
  for (const Accented& a : kAccented) {
    const char32_t small = a.capital < 0x100 ? a.capital + 0x20 : a.capital + 1;
    if (c == a.capital) return Decomposed{static_cast<char32_t>(a.base), a.mark};
    if (c == small) return Decomposed{static_cast<char32_t>(a.base + ('a' - 'A')), a.mark};
  }
  return std::nullopt;
}

struct ColourName {
  std::string_view name;
  uint8_t colour;
};

constexpr ColourName kColourNames[] = {
    {"black", 0}, {"red", 1}, {"green", 2}, {"yellow", 3}, {"blue", 4}, {"magenta", 5}, {"cyan", 6}, {"white", 7},
};

struct AttributeName {
  std::string_view name;
  unsigned bit;
};

constexpr AttributeName kAttributeNames[] = {
    {"double-width", ttxenc::kAttributeDoubleWidth}, {"separated", ttxenc::kAttributeSeparated},
    {"underline", ttxenc::kAttributeSeparated},      {"invert", ttxenc::kAttributeInvert},
    {"conceal", ttxenc::kAttributeConceal},          {"box", ttxenc::kAttributeBox},
    {"double-height", ttxenc::kAttributeDoubleHeight}, {"none", 0},
};

struct FlashName {
  std::string_view name;
  unsigned value;
};

constexpr FlashName kFlashModes[] = {
    {"steady", ttxenc::kFlashSteady}, {"normal", ttxenc::kFlashNormal},
    {"invert", ttxenc::kFlashInvert}, {"adjacent-clut", ttxenc::kFlashAdjacentClut},
};
constexpr FlashName kFlashRates[] = {
    {"slow", ttxenc::kFlashSlow},           {"fast1", ttxenc::kFlashFastPhase1},
    {"fast2", ttxenc::kFlashFastPhase2},    {"fast3", ttxenc::kFlashFastPhase3},
    {"increment", ttxenc::kFlashIncrement}, {"decrement", ttxenc::kFlashDecrement},
};

constexpr std::string_view kMarkNames[16] = {"",      "grave", "acute",     "circumflex", "tilde",   "macron",
                                             "breve", "dot",   "diaeresis", "",           "ring",    "cedilla",
                                             "",      "double-acute", "ogonek", "caron"};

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
  std::vector<ttxenc::Enhancement> x26;
};

struct RawCue {
  int64_t frames = 0;
  std::array<std::optional<RawText>, 25> rows;
};

struct PageBuilder {
  PageDesc page;
  std::string charset = "english";
  std::optional<uint8_t> designation;      // of X/28 and C12..C14, instead of the charset's
  std::optional<uint8_t> national_option;  // C12..C14 alone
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
  int magazine = 0;  // 1..8 after `magazine`, until the next page: its M/29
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
        {"cue", &Parser::CueLine},         {"g0", &Parser::G0},
        {"g1", &Parser::G1},               {"g3", &Parser::G3},
        {"fg", &Parser::Foreground},       {"bg", &Parser::Background},
        {"flash", &Parser::Flash},         {"attributes", &Parser::Attributes},
        {"full-row-colour", &Parser::FullRow}, {"full-screen-colour", &Parser::FullScreen},
        {"clut", &Parser::Clut},           {"screen-colour", &Parser::ScreenColour},
        {"row-colour", &Parser::RowColour}, {"black-bg-substitution", &Parser::BlackBackground},
        {"clut-remap", &Parser::ClutRemap}, {"designation", &Parser::Designation},
        {"national-option", &Parser::NationalOption}, {"magazine", &Parser::Magazine},
        {"links", &Parser::Links},         {"top", &Parser::Top},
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
    service.magazine = 0;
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

  // links RED GREEN YELLOW CYAN [NEXT INDEX]: pages 100..899, - for none.
  void Links(const Words& w) {
    if ((w.words.size() != 5 && w.words.size() != 7) || w.text) {
      Fail("usage: links RED GREEN YELLOW CYAN [NEXT INDEX] (pages 100..899, - for none)");
    }
    PageBuilder& page = CurrentPage("links");
    if (page.page.subtitle) Fail("links in a subtitle page");
    ttxenc::FlofLinks links{};
    for (size_t i = 1; i < w.words.size(); ++i) {
      if (w.words[i] == "-") continue;
      links[i - 1] = ttxenc::LinkTo(static_cast<int>(Integer(w.words[i], 100, 899, "link")));
    }
    page.page.links = links;
  }

  // top TYPE ["TITLE"]: block, group, normal, index or subtitle, and the
  // title of the additional information table.
  void Top(const Words& w) {
    if (w.words.size() != 2) Fail("usage: top TYPE [\"TITLE\"] (block, group, normal, index, subtitle)");
    PageBuilder& page = CurrentPage("top");
    struct Type {
      std::string_view name;
      ttxenc::TopType type;
    };
    static constexpr Type kTypes[] = {{"block", ttxenc::TopType::kBlock},
                                      {"group", ttxenc::TopType::kGroup},
                                      {"normal", ttxenc::TopType::kNormal},
                                      {"index", ttxenc::TopType::kProgrammeIndex},
                                      {"subtitle", ttxenc::TopType::kSubtitle}};
    const auto type = std::find_if(std::begin(kTypes), std::end(kTypes),
                                   [&](const Type& t) { return t.name == w.words[1]; });
    if (type == std::end(kTypes)) Fail("unknown TOP type " + Quote(w.words[1]) + " (block, group, normal, index, subtitle)");
    ttxenc::TopEntry entry;
    entry.type = type->type;
    if (w.text) {
      const std::string_view title = *w.text;
      constexpr size_t kTitleLength = 12;
      if (title.size() > kTitleLength ||
          !std::all_of(title.begin(), title.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        Fail("bad TOP title (at most 12 ASCII characters)");
      }
      entry.title = std::string(title);
    }
    page.page.top = entry;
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
        Fail("row " + std::string(w.words[1]) + " out of range: subtitles use rows 1..23");
      }
      if (page.cues.empty()) Fail("row before the first cue of a subtitle page");
      page.cues.back().rows[static_cast<size_t>(number)] = RawText{std::string(*w.text), m_line};
      return;
    }
    if (number < 1 || number > 24) Fail("row " + std::string(w.words[1]) + " out of range 1..24");
    CurrentSubpage(page).rows[static_cast<size_t>(number)] = RawText{std::string(*w.text), m_line};
  }

  // X/26 column triplets: KEYWORD ROW COLUMN ..., in the current subpage.
  void AddColumnTriplet(const Words& w, const char* keyword, unsigned mode, unsigned data) {
    PageBuilder& page = CurrentPage(keyword);
    if (page.page.subtitle) Fail(std::string(keyword) + " in a subtitle page");
    const auto row = static_cast<int>(Integer(w.words[1], 1, 24, "X/26 row"));
    const auto column = static_cast<int>(Integer(w.words[2], 0, 39, "X/26 column"));
    CurrentSubpage(page).x26.push_back(ttxenc::ColumnTriplet(row, column, mode, data));
  }

  void G2(const Words& w) {
    Expect(w, 4, false, "g2 ROW COLUMN CODE");
    AddColumnTriplet(w, "g2", ttxenc::kModeG2Character,
                     static_cast<unsigned>(Integer(w.words[3], 0x20, 0x7F, "G2 code")));
  }

  // g0 ROW COLUMN CODE [MARK | level2.5]
  void G0(const Words& w) {
    if (w.words.size() < 4 || w.words.size() > 5 || w.text) Fail("usage: g0 ROW COLUMN CODE [MARK | level2.5]");
    const auto code = static_cast<unsigned>(Integer(w.words[3], 0x20, 0x7F, "G0 code"));
    unsigned mode = ttxenc::kModeG0NoDiacritic;
    if (w.words.size() == 5) {
      if (w.words[4] == "level2.5") {
        mode = ttxenc::kModeG0Level25;
      } else {
        const auto mark = std::find(std::begin(kMarkNames) + 1, std::end(kMarkNames), w.words[4]);
        if (w.words[4].empty() || mark == std::end(kMarkNames)) {
          Fail("unknown mark " + Quote(w.words[4]) +
               " (grave, acute, circumflex, tilde, macron, breve, dot, diaeresis, ring, cedilla, "
               "double-acute, ogonek, caron, or level2.5)");
        }
        mode = ttxenc::ModeG0WithDiacritic(static_cast<unsigned>(mark - std::begin(kMarkNames)));
      }
    }
    AddColumnTriplet(w, "g0", mode, code);
  }

  void G1(const Words& w) {
    Expect(w, 4, false, "g1 ROW COLUMN CODE");
    const auto code = static_cast<unsigned>(Integer(w.words[3], 0x20, 0x7F, "G1 code"));
    AddColumnTriplet(w, "g1", ttxenc::kModeG1Mosaic, code);
  }

  // g3 ROW COLUMN CODE [level1.5]
  void G3(const Words& w) {
    if (w.words.size() < 4 || w.words.size() > 5 || w.text) Fail("usage: g3 ROW COLUMN CODE [level1.5]");
    if (w.words.size() == 5 && w.words[4] != "level1.5") Fail("usage: g3 ROW COLUMN CODE [level1.5]");
    const auto code = static_cast<unsigned>(Integer(w.words[3], 0x20, 0x7F, "G3 code"));
    AddColumnTriplet(w, "g3", w.words.size() == 5 ? ttxenc::kModeG3Level15 : ttxenc::kModeG3Level25, code);
  }

  void Foreground(const Words& w) {
    Expect(w, 4, false, "fg ROW COLUMN COLOUR");
    AddColumnTriplet(w, "fg", ttxenc::kModeForeground, Colour(w.words[3]));
  }

  void Background(const Words& w) {
    Expect(w, 4, false, "bg ROW COLUMN COLOUR");
    AddColumnTriplet(w, "bg", ttxenc::kModeBackground, Colour(w.words[3]));
  }

  // flash ROW COLUMN MODE [RATE]
  void Flash(const Words& w) {
    if (w.words.size() < 4 || w.words.size() > 5 || w.text) Fail("usage: flash ROW COLUMN MODE [RATE]");
    const auto find = [&](std::span<const FlashName> names, std::string_view word, const char* what) {
      const auto it = std::find_if(names.begin(), names.end(), [&](const FlashName& n) { return n.name == word; });
      if (it == names.end()) {
        std::string list;
        for (const FlashName& n : names) list += (list.empty() ? "" : ", ") + std::string(n.name);
        Fail("unknown flash " + std::string(what) + " " + Quote(word) + " (" + list + ")");
      }
      return it->value;
    };
    const unsigned mode = find(kFlashModes, w.words[3], "mode");
    const unsigned rate = w.words.size() == 5 ? find(kFlashRates, w.words[4], "rate") : ttxenc::kFlashSlow;
    AddColumnTriplet(w, "flash", ttxenc::kModeFlash, ttxenc::FlashData(mode, rate));
  }

  // attributes ROW COLUMN FLAG...
  void Attributes(const Words& w) {
    if (w.words.size() < 4 || w.text) Fail("usage: attributes ROW COLUMN FLAG... (or none)");
    unsigned data = 0;
    for (size_t i = 3; i < w.words.size(); ++i) {
      const auto it = std::find_if(std::begin(kAttributeNames), std::end(kAttributeNames),
                                   [&](const AttributeName& a) { return a.name == w.words[i]; });
      if (it == std::end(kAttributeNames)) {
        Fail("unknown attribute " + Quote(w.words[i]) +
             " (double-width, double-height, separated, underline, invert, conceal, box, none)");
      }
      data |= it->bit;
    }
    AddColumnTriplet(w, "attributes", ttxenc::kModeDisplayAttributes, data);
  }

  // full-row-colour ROW COLOUR [down]
  void FullRow(const Words& w) {
    if (w.words.size() < 3 || w.words.size() > 4 || w.text || (w.words.size() == 4 && w.words[3] != "down")) {
      Fail("usage: full-row-colour ROW COLOUR [down]");
    }
    PageBuilder& page = CurrentPage("full-row-colour");
    if (page.page.subtitle) Fail("full-row-colour in a subtitle page");
    const auto row = static_cast<int>(Integer(w.words[1], 0, 24, "row"));
    CurrentSubpage(page).x26.push_back(ttxenc::FullRowColour(row, Colour(w.words[2]), w.words.size() == 4));
  }

  void FullScreen(const Words& w) {
    Expect(w, 2, false, "full-screen-colour COLOUR");
    PageBuilder& page = CurrentPage("full-screen-colour");
    if (page.page.subtitle) Fail("full-screen-colour in a subtitle page");
    CurrentSubpage(page).x26.push_back(ttxenc::FullScreenColour(Colour(w.words[1])));
  }

  // A colour as a triplet carries it: a level 1 name (CLUT 0), CLUT:ENTRY, or 0..31.
  unsigned Colour(std::string_view word) const {
    for (const ColourName& c : kColourNames) {
      if (c.name == word) return c.colour;
    }
    if (word.size() == 3 && word[1] == ':' && word[0] >= '0' && word[0] <= '3' && word[2] >= '0' && word[2] <= '7') {
      return ttxenc::ClutColour(static_cast<unsigned>(word[0] - '0'), static_cast<unsigned>(word[2] - '0'));
    }
    const auto value = ToInteger(word);
    if (!value || *value < 0 || *value > 31) {
      Fail("bad colour " + Quote(word) + " (black .. white, CLUT:ENTRY such as 2:5, or 0..31)");
    }
    return static_cast<unsigned>(*value);
  }

  // The X/28 of the page, or the M/29 of the magazine being described.
  ColourPackets& CurrentColourPackets(const char* keyword) {
    if (m_page) return m_page->page.x28;
    if (m_service && m_service->magazine > 0) {
      return m_service->service.m29[static_cast<size_t>(m_service->magazine - 1)];
    }
    Fail(std::string(keyword) + " outside a page or magazine");
  }

  // clut CLUT:ENTRY RGB
  void Clut(const Words& w) {
    Expect(w, 3, false, "clut CLUT:ENTRY RGB");
    const std::string_view place = w.words[1];
    const std::string_view rgb = w.words[2];
    if (place.size() != 3 || place[1] != ':' || place[0] < '0' || place[0] > '3' || place[2] < '0' || place[2] > '7') {
      Fail("bad CLUT entry " + Quote(place) + " (CLUT 0..3, entry 0..7, e.g. 2:5)");
    }
    if (rgb.size() != 3 || HexDigit(rgb[0]) < 0 || HexDigit(rgb[1]) < 0 || HexDigit(rgb[2]) < 0) {
      Fail("bad colour " + Quote(rgb) + " (RGB, one hex digit each, e.g. F80)");
    }
    ColourPackets& packets = CurrentColourPackets("clut");
    const auto clut = static_cast<size_t>(place[0] - '0');
    packets.data.colour_map[clut][static_cast<size_t>(place[2] - '0')] = {
        static_cast<uint8_t>(HexDigit(rgb[0])), static_cast<uint8_t>(HexDigit(rgb[1])),
        static_cast<uint8_t>(HexDigit(rgb[2]))};
    packets.send = true;
    if (clut < 2) packets.send_cluts_0_1 = true;
  }

  void ScreenColour(const Words& w) {
    Expect(w, 2, false, "screen-colour COLOUR");
    ColourPackets& packets = CurrentColourPackets("screen-colour");
    packets.data.default_screen_colour = static_cast<uint8_t>(Colour(w.words[1]));
    packets.send = true;
  }

  void RowColour(const Words& w) {
    Expect(w, 2, false, "row-colour COLOUR");
    ColourPackets& packets = CurrentColourPackets("row-colour");
    packets.data.default_row_colour = static_cast<uint8_t>(Colour(w.words[1]));
    packets.send = true;
  }

  void BlackBackground(const Words& w) {
    Expect(w, 1, false, "black-bg-substitution");
    ColourPackets& packets = CurrentColourPackets("black-bg-substitution");
    packets.data.black_background_substitution = true;
    packets.send = true;
  }

  void ClutRemap(const Words& w) {
    Expect(w, 2, false, "clut-remap N");
    ColourPackets& packets = CurrentColourPackets("clut-remap");
    packets.data.colour_table_remapping = static_cast<uint8_t>(Integer(w.words[1], 0, 7, "colour table re-mapping"));
    packets.send = true;
  }

  // The default G0/G2 designation (table 32) the X/28 or M/29 packet carries.
  void Designation(const Words& w) {
    Expect(w, 2, false, "designation CODE");
    const auto code = static_cast<uint8_t>(Integer(w.words[1], 0, 0x7F, "designation"));
    if (m_page) {
      m_page->designation = code;
      m_page->page.x28.send = true;
      return;
    }
    ColourPackets& packets = CurrentColourPackets("designation");
    packets.data.default_designation = code;
    packets.data.second_designation = code;
    packets.send = true;
  }

  void NationalOption(const Words& w) {
    Expect(w, 2, false, "national-option N");
    CurrentPage("national-option").national_option = static_cast<uint8_t>(Integer(w.words[1], 0, 7, "national option"));
  }

  // magazine M: the statements up to the next page describe its M/29.
  void Magazine(const Words& w) {
    Expect(w, 2, false, "magazine M");
    ServiceBuilder& service = CurrentService("magazine");
    FinishPage();
    service.magazine = static_cast<int>(Integer(w.words[1], 1, 8, "magazine"));
    ColourPackets& packets = service.service.m29[static_cast<size_t>(service.magazine - 1)];
    if (!packets.send) {
      const uint8_t designation = FindCharset(service.charset)->designation;
      packets.data.default_designation = designation;
      packets.data.second_designation = designation;
    }
  }

  // Turns the raw texts into codes now that the page's set is known.
  void FinishPage() {
    if (!m_page) return;
    PageBuilder& b = *m_page;
    ServiceBuilder& service = *m_service;
    PageDesc& page = b.page;
    const Charset charset = *FindCharset(b.charset);
    const uint8_t designation = b.designation.value_or(charset.designation);
    page.x28.data.default_designation = designation;
    page.x28.data.second_designation = designation;
    page.x28.send = page.x28.send || (designation >> 3) != 0;
    page.control = static_cast<uint16_t>((page.control & ~ttxenc::kNationalOptionMask) |
                                         ttxenc::NationalOptionBits(b.national_option.value_or(designation & 7u)));

    // The service's header is one text for every page, as a broadcaster's
    // rolling header is: in its own set, even where a page's set differs.
    const RawText& header = b.header ? *b.header : service.header_template;
    page.header = Convert(RawText{ExpandTemplate(header.text, PageNumberText(page.magazine, page.page)),
                                  header.line},
                          b.header ? b.charset : service.charset, kHeaderCells, "header");

    if (page.subtitle) {
      if (b.cues.empty()) Throw(page.line, "subtitle page without cues");
      for (const RawCue& raw : b.cues) {
        Cue cue{raw.frames, {}, {}};
        for (size_t r = 0; r < raw.rows.size(); ++r) {
          if (raw.rows[r]) cue.rows[r] = ConvertRow(*raw.rows[r], b.charset, static_cast<int>(r), cue.x26);
        }
        CheckTriplets(raw.rows, cue.x26);
        page.cues.push_back(std::move(cue));
      }
    } else {
      if (b.subpages.empty()) b.subpages.push_back({});
      for (const RawSubpage& raw : b.subpages) {
        ttxgen::Subpage sub{raw.subcode, {}, {}};
        for (size_t r = 0; r < raw.rows.size(); ++r) {
          if (raw.rows[r]) sub.rows[r] = ConvertRow(*raw.rows[r], b.charset, static_cast<int>(r), sub.x26);
        }
        sub.x26.insert(sub.x26.end(), raw.x26.begin(), raw.x26.end());
        CheckTriplets(raw.rows, sub.x26, page.line);
        page.subpages.push_back(std::move(sub));
      }
    }
    if (page.top) {
      const int tens = page.page >> 4, units = page.page & 0xF;
      if (tens > 9 || units > 9) Throw(page.line, "top on a page with a hex digit");
      page.top->page = page.magazine * 100 + tens * 10 + units;
      page.top->subpages = page.subtitle ? 1 : static_cast<int>(page.subpages.size());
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

  static std::string ConvertRow(const RawText& raw, const std::string& charset, int row,
                                std::vector<ttxenc::Enhancement>& x26) {
    RowText text;
    try {
      text = EncodeRowText(raw.text, charset, row);
    } catch (const std::invalid_argument& e) {
      Throw(raw.line, e.what());
    }
    if (text.codes.size() > kRowCells) {
      Throw(raw.line, "row is " + std::to_string(text.codes.size()) + " cells, at most " + std::to_string(kRowCells));
    }
    x26.insert(x26.end(), text.x26.begin(), text.x26.end());
    return text.codes;
  }

  // The packets must be codable; the fault is reported on the last row (or the
  // page) since it is the sum that overflows.
  static void CheckTriplets(const std::array<std::optional<RawText>, 25>& rows,
                            const std::vector<ttxenc::Enhancement>& x26, int fallback_line = 0) {
    try {
      (void)ttxenc::EnhancementPackets(x26);
    } catch (const std::invalid_argument& e) {
      int line = fallback_line;
      for (const auto& row : rows) {
        if (row) line = std::max(line, row->line);
      }
      Throw(line, e.what());
    }
  }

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

namespace {

// With accents null, a character the set lacks is an error; otherwise
// letters with marks and @ are sent as EncodeRowText says.
std::string Encode(std::string_view text, std::string_view charset_name, int row,
                   std::vector<ttxenc::Enhancement>* accents) {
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
    if (const auto code = EncodeChar(*charset, c)) {
      codes.push_back(static_cast<char>(*code));
      continue;
    }
    // Level 1.5: a plain letter (what a level 1 receiver shows), the mark by X/26.
    const int column = static_cast<int>(codes.size());
    const auto parts = accents && column < 40 ? Decompose(c) : std::nullopt;
    const auto base = parts ? EncodeChar(*charset, parts->base) : std::nullopt;
    if (base) {
      codes.push_back(static_cast<char>(*base));
      accents->push_back(ttxenc::ColumnTriplet(row, column, ttxenc::ModeG0WithDiacritic(parts->mark), *base));
      continue;
    }
    if (accents && c == U'@' && column < 40) {
      constexpr uint8_t kAtByX26 = 0x2A;  // mode 0x10 shows code 0x2A as @
      codes.push_back(static_cast<char>(kAtByX26));
      accents->push_back(ttxenc::ColumnTriplet(row, column, ttxenc::kModeG0NoDiacritic, kAtByX26));
      continue;
    }
    throw std::invalid_argument(Quote(text.substr(at, i - at)) + " is not in the " + std::string(charset->name) +
                                " set" + (accents ? "" : " (write {0xNN} for a code)") +
                                (accents && parts ? " and its letter is not either" : ""));
  }
  return codes;
}

}  // namespace

std::string EncodeText(std::string_view text, std::string_view charset_name) {
  return Encode(text, charset_name, 0, nullptr);
}

RowText EncodeRowText(std::string_view text, std::string_view charset_name, int row) {
  RowText out;
  out.codes = Encode(text, charset_name, row, &out.x26);
  return out;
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
