#include "ui/win32/win32_canvas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ui/bmp_file.h"
#include "ui/win32/win32_font.h"

namespace ui::win32 {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Fonts asked for beyond this many replace the cached ones: a page render
// tries up to 49 sizes, so the cache holds a few renders' worth.
constexpr size_t kMaxCachedFonts = 160;
constexpr size_t kMaxCachedExtents = 512;

HBRUSH DcBrush() { return static_cast<HBRUSH>(GetStockObject(DC_BRUSH)); }

}  // namespace

Win32Canvas::Win32Canvas(HDC dc) : m_dc(dc), m_dpi(GetDeviceCaps(dc, LOGPIXELSY)) {
  if (m_dpi <= 0) m_dpi = 96;
  // Fills and path fills use the DC brush, outlines the DC pen: colour
  // changes then need no GDI objects of their own.
  m_brush_selection.Select(m_dc, DcBrush());
  m_pen_selection.Select(m_dc, GetStockObject(DC_PEN));
  SetDCBrushColor(m_dc, ToColorRef(m_brush));
  SetDCPenColor(m_dc, RGB(0, 0, 0));
  SetTextAlign(m_dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
}

Win32Canvas::~Win32Canvas() = default;

void Win32Canvas::SetSurface(uint8_t* bits, int width, int height) {
  m_bits = bits;
  m_width = width;
  m_height = height;
}

void Win32Canvas::FillRect(const Rect& rect, Rgb color) {
  m_brush = color;
  m_dc_brush_current = false;
  Fill(rect, color);
}

void Win32Canvas::Fill(const Rect& rect, Rgb color) {
  if (m_bits == nullptr) {
    SetDCBrushColor(m_dc, ToColorRef(color));
    m_dc_brush_current = false;
    const RECT area{rect.left, rect.top, rect.right, rect.bottom};
    ::FillRect(m_dc, &area, DcBrush());
    return;
  }
  // A solid fill of a DIB is a plain memory write, far cheaper than a GDI
  // call per rectangle. What GDI queued must land first.
  int left = std::max(rect.left, 0);
  int top = std::max(rect.top, 0);
  int right = std::min(rect.right, m_width);
  int bottom = std::min(rect.bottom, m_height);
  if (m_clip) {
    left = std::max(left, m_clip->left);
    top = std::max(top, m_clip->top);
    right = std::min(right, m_clip->right);
    bottom = std::min(bottom, m_clip->bottom);
  }
  if (left >= right || top >= bottom) return;
  GdiFlush();
  const uint32_t pixel = static_cast<uint32_t>(color.red) << 16 |
                         static_cast<uint32_t>(color.green) << 8 | color.blue;
  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(m_bits + static_cast<size_t>(y) * static_cast<size_t>(m_width) * 4);
    std::fill(row + left, row + right, pixel);
  }
}

void Win32Canvas::UseBrushColor() {
  if (m_dc_brush_current) return;
  SetDCBrushColor(m_dc, ToColorRef(m_brush));
  m_dc_brush_current = true;
}

void Win32Canvas::SetFont(const Font& font) {
  if (m_font_current && font.name == m_font.name && font.size == m_font.size &&
      font.height == m_font.height && font.width == m_font.width && font.style == m_font.style &&
      font.charset == m_font.charset) {
    m_font.color = font.color;  // the same HFONT, only another text colour
    return;
  }
  m_font = font;
  m_font_current = false;
}

Win32Canvas::FontKey Win32Canvas::KeyOf(const Font& font) {
  return {font.name, font.size, font.height, font.width, font.style, font.charset};
}

HFONT Win32Canvas::FontFor(const Font& font) {
  FontKey key = KeyOf(font);
  if (const auto found = m_fonts.find(key); found != m_fonts.end()) return found->second.get();

  const LOGFONTW description = ToLogFont(font, m_dpi);
  UniqueFont created(CreateFontIndirectW(&description));
  if (!created) return nullptr;
  if (m_fonts.size() >= kMaxCachedFonts) {
    // Keep the selected font: it may not be deleted while the DC holds it.
    std::erase_if(m_fonts, [this](const auto& entry) { return entry.second.get() != m_selected_font; });
  }
  return m_fonts.emplace(std::move(key), std::move(created)).first->second.get();
}

void Win32Canvas::SelectCurrentFont() {
  if (m_font_current) return;
  HFONT font = FontFor(m_font);
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  m_font_selection.Select(m_dc, font);
  m_selected_font = font;
  m_font_current = true;
}

const wchar_t* Win32Canvas::Wide(std::u16string_view text) {
  m_text.assign(text.begin(), text.end());
  return m_text.c_str();
}

void Win32Canvas::TextOutput(int x, int y, std::u16string_view text, Rgb paper) {
  // Spaces draw no glyph: on an opaque background they are just their box.
  const FontStyle& style = m_font.style;
  if (!style.italic && !style.underline && !style.strikeout &&
      std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; })) {
    const Extent box = TextExtent(text);
    Fill({x, y, x + box.width, y + box.height}, paper);
    return;
  }
  SelectCurrentFont();
  SetBkMode(m_dc, OPAQUE);
  SetBkColor(m_dc, ToColorRef(paper));
  SetTextColor(m_dc, ToColorRef(m_font.color));
  ExtTextOutW(m_dc, x, y, 0, nullptr, Wide(text), static_cast<UINT>(text.size()), nullptr);
}

void Win32Canvas::TextOutput(int x, int y, std::u16string_view text) {
  SelectCurrentFont();
  SetBkMode(m_dc, m_mode == BackgroundMode::kOpaque ? OPAQUE : TRANSPARENT);
  SetBkColor(m_dc, ToColorRef(m_brush));
  SetTextColor(m_dc, ToColorRef(m_font.color));
  ExtTextOutW(m_dc, x, y, 0, nullptr, Wide(text), static_cast<UINT>(text.size()), nullptr);
}

Extent Win32Canvas::TextExtent(std::u16string_view text) {
  ExtentKey key{KeyOf(m_font), std::u16string(text)};
  if (const auto found = m_extents.find(key); found != m_extents.end()) return found->second;
  SelectCurrentFont();
  SIZE size{};
  GetTextExtentPoint32W(m_dc, Wide(text), static_cast<int>(text.size()), &size);
  if (m_extents.size() >= kMaxCachedExtents) m_extents.clear();
  const Extent extent{size.cx, size.cy};
  m_extents.emplace(std::move(key), extent);
  return extent;
}

void Win32Canvas::TextRun(int x, int y, std::u16string_view text, int advance, Rgb /*paper*/) {
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; })) return;
  SelectCurrentFont();
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, ToColorRef(m_font.color));
  m_advances.assign(text.size(), advance);
  ExtTextOutW(m_dc, x, y, 0, nullptr, Wide(text), static_cast<UINT>(text.size()), m_advances.data());
}

int Win32Canvas::AverageCharWidth() {
  FontKey key = KeyOf(m_font);
  if (const auto found = m_char_widths.find(key); found != m_char_widths.end()) return found->second;
  SelectCurrentFont();
  TEXTMETRICW metrics{};
  const int width = GetTextMetricsW(m_dc, &metrics) ? static_cast<int>(metrics.tmAveCharWidth) : 0;
  if (m_char_widths.size() >= kMaxCachedFonts) m_char_widths.clear();
  m_char_widths.emplace(std::move(key), width);
  return width;
}

// The same pixels as every other canvas: the rows go through Fill, which
// writes the DIB's memory directly.
void Win32Canvas::FillPolygon(std::span<const Point> corners, Rgb color) {
  m_brush = color;
  m_dc_brush_current = false;
  RasterizePolygon(corners, [this, color](int left, int right, int y) { Fill({left, y, right, y + 1}, color); });
}

void Win32Canvas::SetBrush(Rgb color) {
  m_brush = color;
  m_dc_brush_current = false;
}

void Win32Canvas::SetPen(Rgb color, int width) {
  if (width <= 1) {
    m_pen_selection.Select(m_dc, GetStockObject(DC_PEN));
    SetDCPenColor(m_dc, ToColorRef(color));
    m_wide_pen.reset();
    return;
  }
  UniquePen pen(CreatePen(PS_SOLID, width, ToColorRef(color)));
  if (!pen) return;
  m_pen_selection.Select(m_dc, pen.get());
  m_wide_pen = std::move(pen);  // the old one is no longer selected
}

// The memory fills clip themselves; GDI's text and path calls follow the DC's region.
void Win32Canvas::SetClipRect(const Rect& rect) {
  m_clip = rect;
  SelectClipRgn(m_dc, nullptr);
  IntersectClipRect(m_dc, rect.left, rect.top, rect.right, rect.bottom);
}

void Win32Canvas::ClearClipRect() {
  m_clip.reset();
  SelectClipRgn(m_dc, nullptr);
}

void Win32Canvas::BeginPath() { ::BeginPath(m_dc); }

void Win32Canvas::EndPath() { ::EndPath(m_dc); }

void Win32Canvas::StrokeAndFillPath() {
  UseBrushColor();
  ::StrokeAndFillPath(m_dc);
}

Win32Bitmap::Win32Bitmap() : m_dc(CreateCompatibleDC(nullptr)) {
  if (!m_dc) throw std::runtime_error("CreateCompatibleDC failed");
  m_canvas = std::make_unique<Win32Canvas>(m_dc.get());
}

Win32Bitmap::~Win32Bitmap() = default;

void Win32Bitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == m_width && height == m_height) return;

  UniqueBitmap dib;
  void* bits = nullptr;
  if (width > 0 && height > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dib.reset(CreateDIBSection(m_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) throw std::runtime_error("CreateDIBSection failed");

    const Rgb brush = m_canvas->BrushColor();
    const uint32_t fill = static_cast<uint32_t>(brush.red) << 16 |
                          static_cast<uint32_t>(brush.green) << 8 | brush.blue;
    GdiFlush();  // what GDI drew into the old bits must be there before they are copied
    auto* rows = static_cast<uint8_t*>(bits);
    const int keep_width = m_bits != nullptr ? std::min(width, m_width) : 0;
    const int keep_height = m_bits != nullptr ? std::min(height, m_height) : 0;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
      int x = 0;
      if (y < keep_height) {
        std::memcpy(row, m_bits + static_cast<size_t>(y) * static_cast<size_t>(m_width) * 4,
                    static_cast<size_t>(keep_width) * 4);
        x = keep_width;
      }
      for (; x < width; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &fill, 4);
    }
  }

  if (dib) {
    m_dib_selection.Select(m_dc.get(), dib.get());
  } else {
    m_dib_selection.Restore();  // the DC's own 1x1 bitmap again
  }
  m_dib = std::move(dib);  // the old section is no longer selected
  m_bits = static_cast<uint8_t*>(bits);
  m_width = width;
  m_height = height;
  m_canvas->SetSurface(m_bits, m_bits != nullptr ? width : 0, m_bits != nullptr ? height : 0);
}

Rgb Win32Bitmap::Pixel(int x, int y) const {
  if (m_bits == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
  GdiFlush();
  const uint8_t* pixel = m_bits + (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
  return {pixel[2], pixel[1], pixel[0]};
}

bool Win32Bitmap::SaveAsBmp(const std::filesystem::path& path) const {
  GdiFlush();
  const size_t stride = static_cast<size_t>(m_width) * 4;
  const size_t size = m_bits != nullptr ? stride * static_cast<size_t>(m_height) : 0;
  const int height = m_bits != nullptr ? m_height : 0;
  return WriteBmpFile(path, m_bits != nullptr ? m_width : 0, height, 32, {m_bits, size}, stride);
}

std::vector<uint8_t> Win32Bitmap::BmpFileBytes() const {
  GdiFlush();
  const size_t stride = static_cast<size_t>(m_width) * 4;
  const size_t size = m_bits != nullptr ? stride * static_cast<size_t>(m_height) : 0;
  const int height = m_bits != nullptr ? m_height : 0;
  return EncodeBmp(m_bits != nullptr ? m_width : 0, height, 32, {m_bits, size}, stride);
}

}  // namespace ui::win32
