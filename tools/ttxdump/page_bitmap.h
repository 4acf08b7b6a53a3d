#pragma once
// A bitmap that the page renderer draws a page into for a picture file, with
// real glyphs of a monospaced font: natively a pixel buffer with FreeType and
// a Debian font (page_bitmap_freetype.cpp), under Windows a GDI DIB section
// (page_bitmap_gdi.cpp).

#include <memory>

#include "ui/bitmap.h"

namespace ttxdump {

// Throws std::runtime_error when the font cannot be loaded.
std::unique_ptr<ui::Bitmap> CreatePageBitmap();

}  // namespace ttxdump
