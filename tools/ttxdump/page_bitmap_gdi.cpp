#include "ttxdump/page_bitmap.h"

#include "ui/win32/win32_canvas.h"

namespace ttxdump {

std::unique_ptr<ui::Bitmap> CreatePageBitmap() { return std::make_unique<ui::win32::Win32Bitmap>(); }

}  // namespace ttxdump
