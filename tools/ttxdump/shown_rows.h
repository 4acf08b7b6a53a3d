#pragma once
// A page's rows as the viewer shows them, as characters: the row state of
// the page renderer's spacing attributes decides what each cell is, spacing
// attributes show as spaces, mosaics as the Unicode sextants (U+1FB00
// block), capitals in mosaic mode as paper, and the row under double-height
// text as blank.

#include <array>
#include <string>

#include "render/charsets.h"
#include "render/page_renderer.h"
#include "ttxdump/dump.h"

namespace ttxdump {

using ShownRows = std::array<std::u32string, render::kVisibleRows>;

// Row 0 without the header's eight coded bytes (32 characters); the others
// 40 characters.
ShownRows ShowRows(const teletext::Acquisition& acquisition, const DisplayPage& page,
                   const render::CharTables& tables);

// The character a mosaic cell's code (0x20..0x3F, 0x60..0x7F) shows.
char32_t SextantCharacter(std::uint8_t code);

// UTF-8 of code points.
std::string Utf8(std::u32string_view text);

}  // namespace ttxdump
