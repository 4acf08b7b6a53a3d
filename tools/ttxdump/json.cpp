#include "ttxdump/json.h"

#include <cstdio>

#include "render/page_text.h"
#include "ttxdump/page_links.h"
#include "ttxdump/side_by_side.h"
#include "ui/unicode.h"

namespace ttxdump {
namespace {

std::string Flag(const char* name, bool value) {
  return std::string("\"") + name + "\": " + (value ? "true" : "false");
}

std::string Colour(ui::Rgb rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(rgb.red),
                static_cast<unsigned>(rgb.green), static_cast<unsigned>(rgb.blue));
  return text;
}

const char* SizeName(render::CellSize size) {
  switch (size) {
    case render::CellSize::kNormal: return "normal";
    case render::CellSize::kDoubleHeight: return "double-height";
    case render::CellSize::kDoubleWidth: return "double-width";
    case render::CellSize::kDoubleSize: return "double-size";
    case render::CellSize::kCovered: return "covered";
  }
  return "normal";
}

bool IsMosaic(const render::DisplayCell& cell) { return cell.glyph != render::CellGlyph::kCharacter; }

// What a span is a run of: the attributes it names.
bool SameSpan(const render::DisplayCell& a, const render::DisplayCell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.size == b.size &&
         a.flash == b.flash && a.conceal == b.conceal && IsMosaic(a) == IsMosaic(b);
}

std::string Spans(const render::DisplayRow& cells, int row) {
  std::string out = "[";
  const auto end = static_cast<std::size_t>(teletext::kPageColumns);
  for (std::size_t first = static_cast<std::size_t>(FirstShownColumn(row)); first < end;) {
    std::size_t last = first + 1;
    while (last < end && SameSpan(cells[first], cells[last])) ++last;
    std::u32string text;
    for (std::size_t c = first; c < last; ++c) text += render::TextCharacter(cells[c]);
    const render::DisplayCell& cell = cells[first];
    if (out.size() > 1) out += ", ";
    out += "{\"text\": " + JsonString(ui::ToUtf8(text)) + ", \"fg\": \"" + Colour(cell.foreground) +
           "\", \"bg\": \"" + Colour(cell.background) + "\", \"size\": \"" + SizeName(cell.size) + "\", " +
           Flag("flash", cell.flash) + ", " + Flag("conceal", cell.conceal) + ", " +
           Flag("mosaic", IsMosaic(cell)) + "}";
    first = last;
  }
  return out + "]";
}

}  // namespace

int FirstShownColumn(int row) { return row == 0 ? teletext::kHeaderCodedBytes : 0; }

std::string RowText(const render::DisplayRow& cells, int row) {
  std::u32string text;
  for (std::size_t c = static_cast<std::size_t>(FirstShownColumn(row)); c < cells.size(); ++c) {
    text += render::TextCharacter(cells[c]);
  }
  return ui::ToUtf8(text);
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonPage(const render::DisplayPage& page, PageSlot slot, std::string_view language,
                     const teletext::PageLinks& links, std::string_view title) {
  const teletext::PageHeader& h = page.header;
  const std::string language_text = JsonString(language.empty() ? "automatic" : language);
  std::string out = "{\"page\": " + std::to_string(slot.page) + ", \"subpage\": " + std::to_string(slot.slot + 1) +
                    ", \"subcode\": " + std::to_string(h.subcode) + ",\n \"control\": {" +
                    Flag("erase_page", h.erase) + ", " + Flag("newsflash", h.newsflash) + ", " +
                    Flag("subtitle", h.subtitle) + ", " + Flag("suppress_header", h.suppress_header) + ", " +
                    Flag("update_indicator", h.update) + ", " +
                    Flag("interrupted_sequence", h.interrupted_sequence) + ", " +
                    Flag("inhibit_display", h.inhibit_display) + ", " + Flag("magazine_serial", h.serial) +
                    ", \"national_option\": " + std::to_string(h.national_option) + "},\n \"language\": " +
                    language_text + ",\n \"links\": " + JsonLinks(links) +
                    (title.empty() ? std::string() : ", \"title\": " + JsonString(title)) + ",\n \"rows\": [";
  for (int r = 0; r < teletext::kScreenRows; ++r) {
    out += (r == 0 ? "\n  " : ",\n  ") + JsonString(RowText(page.rows[static_cast<std::size_t>(r)], r));
  }
  out += "],\n \"spans\": [";
  for (int r = 0; r < teletext::kScreenRows; ++r) {
    out += (r == 0 ? "\n  " : ",\n  ") + Spans(page.rows[static_cast<std::size_t>(r)], r);
  }
  return out + "]}";
}

std::string JsonDump(const teletext::Acquisition& acquisition, std::span<const PageSlot> slots,
                     const render::CharTables& tables, std::string_view language) {
  std::string out = "{\"language\": " + JsonString(language.empty() ? "automatic" : language) + ", \"pages\": [";
  const PageNavigation navigation(acquisition);
  const std::vector<std::string> pages = MakeSideBySide(slots.size(), [&](std::size_t i) {
    return JsonPage(ShowPage(acquisition, slots[i], tables), slots[i], language, navigation.Links(slots[i]),
                    navigation.Title(slots[i].page));
  });
  for (std::size_t i = 0; i < pages.size(); ++i) out += (i == 0 ? "\n" : ",\n") + pages[i];
  return out + "\n]}\n";
}

}  // namespace ttxdump
