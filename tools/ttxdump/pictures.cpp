#include "ttxdump/pictures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "render/page_text.h"
#include "ttxdump/json.h"
#include "ttxdump/page_bitmap.h"
#include "ttxdump/page_links.h"
#include "ui/unicode.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ttxdump {
namespace {

std::string Label(PageSlot slot) { return std::to_string(slot.page) + "/" + std::to_string(slot.slot + 1); }
std::string Anchor(PageSlot slot) {
  char anchor[24];
  std::snprintf(anchor, sizeof anchor, "p%d-%d", slot.page, slot.slot + 1);
  return anchor;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

PagePainter::PagePainter(const teletext::Acquisition& acquisition, const render::CharTables& tables)
    : m_acquisition(acquisition), m_tables(tables), m_font(render::DefaultTeletextFont()),
      m_renderer(acquisition, tables, m_font), m_bitmap(CreatePageBitmap()) {}

const ui::Bitmap& PagePainter::Paint(PageSlot slot) {
  Draw(*m_bitmap, slot);
  return *m_bitmap;
}

void PagePainter::Draw(ui::Bitmap& bitmap, PageSlot slot) {
  bitmap.SetSize(kPictureWidth, kPictureHeight);
  bitmap.Canvas().SetFont(m_font);
  m_renderer.DrawPage(bitmap, ShowPage(m_acquisition, slot, m_tables, Label(slot)));
}

std::string EncodePng(const ui::Bitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ui::Rgb pixel = bitmap.Pixel(x, y);
      rgb[at++] = pixel.red;
      rgb[at++] = pixel.green;
      rgb[at++] = pixel.blue;
    }
  }
  std::string png;
  // Pages are flat colours: a light effort packs them nearly as well, and
  // many times faster.
  stbi_write_png_compression_level = 3;
  stbi_write_png_to_func(&AppendBytes, &png, width, height, 3, rgb.data(), width * 3);
  return png;
}

std::string PagePainter::Png(PageSlot slot) { return EncodePng(Paint(slot)); }

std::string PagePng(const teletext::Acquisition& acquisition, PageSlot slot, const render::CharTables& tables) {
  return PagePainter(acquisition, tables).Png(slot);
}

std::string HtmlDump(const teletext::Acquisition& acquisition, std::span<const PageSlot> slots,
                     const render::CharTables& tables, std::string_view title) {
  PagePainter painter(acquisition, tables);
  const PageNavigation navigation(acquisition);
  std::map<int, PageSlot> first_slots;  // where a page number leads
  for (const PageSlot& slot : slots) first_slots.emplace(slot.page, slot);
  // A link's label: the target's TOP title, else its number; a link where
  // the dump holds the page.
  const auto link = [&](const char* colour, const teletext::PageLink& target) -> std::string {
    if (!target.Present()) return {};
    std::string label(navigation.Title(target.page));
    if (label.empty()) label = std::to_string(target.page);
    const auto slot = first_slots.find(target.page);
    const bool here = slot != first_slots.end();
    std::string out_link = here ? "<a class=\"" : "<span class=\"";
    out_link.append(colour);
    if (here) out_link.append("\" href=\"#").append(Anchor(slot->second));
    out_link.append("\">").append(HtmlText(label)).append(here ? "</a>" : "</span>");
    return out_link;
  };

  std::string out =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlText(title) +
      "</title>\n<style>body{background:#222;color:#ddd;font-family:sans-serif}"
      "nav a{color:#9cf;margin-right:.6em}section{margin:1.5em 0}h2{font-size:1em}"
      "p.links *{margin-right:1.2em;text-decoration:none;font-family:monospace}"
      ".red{color:#f00}.green{color:#0f0}.yellow{color:#ff0}.cyan{color:#0ff}.index{color:#fff}"
      "img{image-rendering:pixelated;width:" + std::to_string(kPictureWidth * 2) + "px}</style></head>\n<body>\n<h1>" +
      HtmlText(title) + "</h1>\n<nav>";
  for (const PageSlot& slot : slots) {
    const std::string_view page_title = navigation.Title(slot.page);
    out += "<a href=\"#" + Anchor(slot) + "\">" + Label(slot);
    if (!page_title.empty()) out.append(" ").append(HtmlText(page_title));
    out += "</a>\n";
  }
  out += "</nav>\n";

  for (const PageSlot& slot : slots) {
    const std::string png = painter.Png(slot);
    const render::DisplayPage page = ShowPage(acquisition, slot, tables);
    // The picture is shown at twice its size; the map's coordinates follow.
    const int cw = painter.cell_width() * 2, ch = painter.cell_height() * 2;
    std::string areas, alt;
    for (int r = 0; r < teletext::kScreenRows; ++r) {
      const render::DisplayRow& cells = page.rows[static_cast<std::size_t>(r)];
      const auto offset = static_cast<std::size_t>(FirstShownColumn(r));
      std::u32string row;
      for (std::size_t c = offset; c < cells.size(); ++c) row += render::TextCharacter(cells[c]);
      alt += ui::ToUtf8(row) + "\n";
      for (std::size_t c = 0; c + 3 <= row.size(); ++c) {
        const auto digit = [&](std::size_t i) { return i < row.size() && row[i] >= U'0' && row[i] <= U'9'; };
        if (!digit(c) || !digit(c + 1) || !digit(c + 2) || digit(c + 3) || (c > 0 && digit(c - 1))) continue;
        const int number = static_cast<int>((row[c] - U'0') * 100 + (row[c + 1] - U'0') * 10 + (row[c + 2] - U'0'));
        const auto target = first_slots.find(number);
        if (target == first_slots.end()) continue;
        const int x = static_cast<int>(c + offset) * cw, y = static_cast<int>(r) * ch;
        areas += "<area shape=\"rect\" coords=\"" + std::to_string(x) + "," + std::to_string(y) + "," +
                 std::to_string(x + 3 * cw) + "," + std::to_string(y + ch) + "\" href=\"#" +
                 Anchor(target->second) + "\" alt=\"" + std::to_string(number) + "\">";
      }
    }
    out += "<section id=\"" + Anchor(slot) + "\"><h2>" + Label(slot) + "</h2>\n<map name=\"m" + Anchor(slot) +
           "\">" + areas + "</map>\n<img usemap=\"#m" + Anchor(slot) + "\" width=\"" +
           std::to_string(kPictureWidth * 2) + "\" height=\"" + std::to_string(kPictureHeight * 2) +
           "\" alt=\"" + HtmlText(alt) + "\" src=\"data:image/png;base64," + Base64(png) + "\">";
    // The colour keys' links under the page, as row 24 of a TV set shows them.
    const teletext::PageLinks links = navigation.Links(slot);
    const std::string bar = link("red", links.red) + link("green", links.green) + link("yellow", links.yellow) +
                            link("cyan", links.cyan) + link("index", links.index);
    if (!bar.empty()) out += "\n<p class=\"links\">" + bar + "</p>";
    out += "</section>\n";
  }
  return out + "</body></html>\n";
}

}  // namespace ttxdump
