#include "ui/headless/headless_canvas.h"

#include <algorithm>
#include <fstream>

#include "ui/bmp_file.h"

namespace ui::headless {

int FontHeight(const Font& font) {
  if (font.size > 0) return (font.size * 96 + 71) / 72;
  return font.height > 0 ? font.height : -font.height;
}

int ModelCharWidth(const Font& font) { return font.width > 0 ? font.width : FontHeight(font) / 2; }

Extent ModelTextExtent(const Font& font, size_t length) {
  return {static_cast<int>(length) * ModelCharWidth(font), FontHeight(font)};
}

void HeadlessCanvas::FillRect(const Rect& rect, Rgb color) {
  m_brush = color;
  ++m_fill_count;
  Paint(rect, color);
}

void HeadlessCanvas::Paint(Rect rect, Rgb color) {
  if (m_clip) {
    rect.left = std::max(rect.left, m_clip->left);
    rect.top = std::max(rect.top, m_clip->top);
    rect.right = std::min(rect.right, m_clip->right);
    rect.bottom = std::min(rect.bottom, m_clip->bottom);
  }
  m_bitmap.Fill(rect, color);
}

void HeadlessCanvas::TextOutput(int x, int y, std::u16string_view text, Rgb paper) {
  Output(x, y, text, paper);
}

void HeadlessCanvas::TextOutput(int x, int y, std::u16string_view text) {
  std::optional<Rgb> paper;
  if (m_mode == BackgroundMode::kOpaque) paper = m_brush;
  Output(x, y, text, paper);
}

void HeadlessCanvas::Output(int x, int y, std::u16string_view text, std::optional<Rgb> paper) {
  const Extent extent = ModelTextExtent(m_font, text.size());
  const Rect box{x, y, x + extent.width, y + extent.height};
  if (m_path_open) {
    paper.reset();  // a path records outlines only
    m_path_extents.push_back(box);
  } else if (paper) {
    Paint(box, *paper);
  }
  m_texts.push_back({std::u16string(text), x, y, m_font.color, paper, m_font, m_path_open});
}

Extent HeadlessCanvas::TextExtent(std::u16string_view text) {
  ++m_extent_count;
  return ModelTextExtent(m_font, text.size());
}

void HeadlessCanvas::BeginPath() {
  m_path_open = true;
  m_path_first_text = m_texts.size();
  m_path_extents.clear();
}

void HeadlessCanvas::EndPath() { m_path_open = false; }

void HeadlessCanvas::StrokeAndFillPath() {
  for (const Rect& box : m_path_extents) Paint(box, m_brush);
  m_paths.push_back({m_texts.size() - m_path_first_text, m_brush, m_pen, m_pen_width});
  m_path_extents.clear();
}

void HeadlessCanvas::ClearLog() {
  m_texts.clear();
  m_paths.clear();
  m_fill_count = 0;
  m_extent_count = 0;
}

void HeadlessBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == m_width && height == m_height) return;
  std::vector<Rgb> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                          m_canvas.BrushColor());
  const int keep_width = std::min(width, m_width);
  for (int y = 0; y < std::min(height, m_height); ++y) {
    const auto from = m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width;
    std::copy(from, from + keep_width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  m_pixels = std::move(pixels);
  m_width = width;
  m_height = height;
}

Rgb HeadlessBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
  return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

void HeadlessBitmap::Fill(const Rect& rect, Rgb color) {
  const int left = std::max(rect.left, 0);
  const int top = std::max(rect.top, 0);
  const int right = std::min(rect.right, m_width);
  const int bottom = std::min(rect.bottom, m_height);
  // No column of rect on the bitmap; one 0 pixels wide still has rows, but no pixels to step into.
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const auto row = m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width;
    std::fill(row + left, row + right, color);
  }
}

bool HeadlessBitmap::SaveAsBmp(const std::filesystem::path& path) const {
  const std::vector<uint8_t> bytes = BmpFileBytes();
  if (bytes.empty()) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

std::vector<uint8_t> HeadlessBitmap::BmpFileBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(m_pixels.size() * 3);
  for (const Rgb& pixel : m_pixels) {
    bytes.push_back(pixel.blue);
    bytes.push_back(pixel.green);
    bytes.push_back(pixel.red);
  }
  return EncodeBmp(m_width, m_height, 24, bytes, static_cast<size_t>(m_width) * 3);
}

}  // namespace ui::headless
