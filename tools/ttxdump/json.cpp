#include "ttxdump/json.h"

#include <cstdio>

#include "teletext/hamming.h"
#include "ttxdump/shown_rows.h"

namespace ttxdump {

HeaderFields ReadHeaderFields(std::span<const std::uint8_t> row0) {
  // Page units, page tens, S1, S2 with C4, S3, S4 with C5 C6, C7..C10, C11..C14.
  std::array<unsigned, 8> n{};
  for (std::size_t i = 0; i < n.size() && i < row0.size(); ++i) n[i] = teletext::kHamming84[row0[i]];
  HeaderFields h;
  h.subcode = static_cast<int>(n[2] | (n[3] & 7) << 4 | n[4] << 8 | (n[5] & 3) << 12);
  h.erase_page = n[3] & 8;
  h.newsflash = n[5] & 4;
  h.subtitle = n[5] & 8;
  h.suppress_header = n[6] & 1;
  h.update_indicator = n[6] & 2;
  h.interrupted_sequence = n[6] & 4;
  h.inhibit_display = n[6] & 8;
  h.magazine_serial = n[7] & 1;
  h.national_option = static_cast<int>(((n[7] >> 1) & 1) << 2 | ((n[7] >> 2) & 1) << 1 | ((n[7] >> 3) & 1));
  return h;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonDump(const teletext::Acquisition& acquisition, std::span<const PageSlot> slots,
                     const render::CharTables& tables, std::string_view language) {
  const auto flag = [](const char* name, bool value) {
    return std::string("\"") + name + "\": " + (value ? "true" : "false");
  };
  std::string out = "{\"language\": " + JsonString(language) + ", \"pages\": [";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const PageSlot& slot = slots[i];
    const DisplayPage page = CopyDisplayPage(acquisition, slot);
    const HeaderFields h = ReadHeaderFields(std::span(page.cells).first(8));
    out += i == 0 ? "\n" : ",\n";
    out += "{\"page\": " + std::to_string(slot.page) + ", \"subpage\": " + std::to_string(slot.slot + 1) +
           ", \"subcode\": " + std::to_string(h.subcode) + ",\n \"control\": {" + flag("erase_page", h.erase_page) +
           ", " + flag("newsflash", h.newsflash) + ", " + flag("subtitle", h.subtitle) + ", " +
           flag("suppress_header", h.suppress_header) + ", " + flag("update_indicator", h.update_indicator) +
           ", " + flag("interrupted_sequence", h.interrupted_sequence) + ", " +
           flag("inhibit_display", h.inhibit_display) + ", " + flag("magazine_serial", h.magazine_serial) +
           ", \"national_option\": " + std::to_string(h.national_option) + "},\n \"language\": " +
           JsonString(language) + ",\n \"rows\": [";
    const ShownRows rows = ShowRows(acquisition, page, tables);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      out += (r == 0 ? "\n  " : ",\n  ") + JsonString(Utf8(rows[r]));
    }
    out += "]}";
  }
  return out + "\n]}\n";
}

}  // namespace ttxdump
