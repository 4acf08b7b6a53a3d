#include "ttxdump/page_bitmap.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

namespace ttxdump {
namespace {

// Every font name is drawn in DejaVu Sans Mono, as fonts-dejavu-core
// installs it: what matters on a teletext page is that it is monospaced.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr std::array<const char*, 2> kFontFiles = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
constexpr int kDotsPerInch = 96;

class FreeTypeBitmap;

class FreeTypeCanvas final : public ui::Canvas {
 public:
  explicit FreeTypeCanvas(FreeTypeBitmap& bitmap);
  ~FreeTypeCanvas() override;
  FreeTypeCanvas(const FreeTypeCanvas&) = delete;
  FreeTypeCanvas& operator=(const FreeTypeCanvas&) = delete;

  void FillRect(const ui::Rect& rect, ui::Rgb color) override;
  void SetFont(const ui::Font& font) override { m_font = font; }
  const ui::Font& GetFont() const override { return m_font; }
  void TextOutput(int x, int y, std::u16string_view text, ui::Rgb paper) override { Output(x, y, text, &paper); }
  void TextOutput(int x, int y, std::u16string_view text) override {
    if (m_in_path) return;  // outlined text is the subtitle window's, not a page's
    const ui::Rgb brush = m_brush;
    Output(x, y, text, m_mode == ui::BackgroundMode::kOpaque ? &brush : nullptr);
  }
  ui::Extent TextExtent(std::u16string_view text) override;
  void SetBrush(ui::Rgb color) override { m_brush = color; }
  ui::Rgb BrushColor() const override { return m_brush; }
  void SetPen(ui::Rgb, int) override {}
  void SetBackgroundMode(ui::BackgroundMode mode) override { m_mode = mode; }
  ui::BackgroundMode GetBackgroundMode() const override { return m_mode; }
  void BeginPath() override { m_in_path = true; }
  void EndPath() override { m_in_path = false; }
  void StrokeAndFillPath() override {}

 private:
  // A glyph as FreeType rendered it, kept: hinting runs the font's programs,
  // far dearer than drawing the pixels again.
  struct Glyph {
    int advance = 0, left = 0, top = 0, width = 0, rows = 0;
    std::vector<std::uint8_t> coverage;
  };
  struct Metrics {
    int ascender = 0, descender = 0;
  };
  using SizeKey = std::tuple<int, int>;  // face, pixels

  SizeKey Size() const;
  FT_Face Face(const SizeKey& size);  // set to that size
  const Metrics& MetricsOf(const SizeKey& size);
  const Glyph& GlyphOf(const SizeKey& size, char16_t c);
  void Output(int x, int y, std::u16string_view text, const ui::Rgb* paper);

  std::map<SizeKey, Metrics> m_metrics;
  std::map<std::tuple<int, int, char16_t>, Glyph> m_glyphs;
  SizeKey m_face_size{-1, 0};

  FreeTypeBitmap& m_bitmap;
  FT_Library m_library = nullptr;
  std::array<FT_Face, 2> m_faces{};
  ui::Font m_font;
  ui::Rgb m_brush{255, 255, 255};
  ui::BackgroundMode m_mode = ui::BackgroundMode::kOpaque;
  bool m_in_path = false;
};

class FreeTypeBitmap final : public ui::Bitmap {
 public:
  FreeTypeBitmap() : m_canvas(*this) {}

  void SetSize(int width, int height) override {
    std::vector<ui::Rgb> pixels(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)),
                                m_canvas.BrushColor());
    for (int y = 0; y < std::min(height, m_height); ++y) {
      for (int x = 0; x < std::min(width, m_width); ++x) {
        pixels[static_cast<std::size_t>(y * width + x)] = m_pixels[static_cast<std::size_t>(y * m_width + x)];
      }
    }
    m_pixels = std::move(pixels);
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
  }
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  ui::Canvas& Canvas() override { return m_canvas; }
  ui::Rgb Pixel(int x, int y) const override {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
    return m_pixels[static_cast<std::size_t>(y * m_width + x)];
  }
  bool SaveAsBmp(const std::filesystem::path&) const override { return false; }  // pictures go out as PNG
  std::vector<uint8_t> BmpFileBytes() const override { return {}; }

  ui::Rgb& At(int x, int y) { return m_pixels[static_cast<std::size_t>(y * m_width + x)]; }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<ui::Rgb> m_pixels;
  FreeTypeCanvas m_canvas;
};

FreeTypeCanvas::FreeTypeCanvas(FreeTypeBitmap& bitmap) : m_bitmap(bitmap) {
  if (FT_Init_FreeType(&m_library) != 0) throw std::runtime_error("cannot start FreeType");
  for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
    const std::string path = std::string(kFontFolder) + kFontFiles[i];
    if (FT_New_Face(m_library, path.c_str(), 0, &m_faces[i]) != 0) {
      for (FT_Face face : m_faces) {
        if (face != nullptr) FT_Done_Face(face);
      }
      FT_Done_FreeType(m_library);
      throw std::runtime_error("cannot load the font " + path + " (Debian package fonts-dejavu-core)");
    }
  }
}

FreeTypeCanvas::~FreeTypeCanvas() {
  for (FT_Face face : m_faces) FT_Done_Face(face);
  FT_Done_FreeType(m_library);
}

void FreeTypeCanvas::FillRect(const ui::Rect& rect, ui::Rgb color) {
  m_brush = color;
  const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int right = std::min(rect.right, m_bitmap.Width()), bottom = std::min(rect.bottom, m_bitmap.Height());
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) m_bitmap.At(x, y) = color;
  }
}

FreeTypeCanvas::SizeKey FreeTypeCanvas::Size() const {
  // A size in points is taken at 96 dots per inch, as the screen has it.
  const int pixels = m_font.size > 0 ? (m_font.size * kDotsPerInch + 71) / 72 : std::max(m_font.height, 1);
  return {m_font.style.bold ? 1 : 0, pixels};
}

FT_Face FreeTypeCanvas::Face(const SizeKey& size) {
  FT_Face face = m_faces[static_cast<std::size_t>(std::get<0>(size))];
  if (m_face_size != size) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::get<1>(size)));
    m_face_size = size;
  }
  return face;
}

const FreeTypeCanvas::Metrics& FreeTypeCanvas::MetricsOf(const SizeKey& size) {
  const auto known = m_metrics.find(size);
  if (known != m_metrics.end()) return known->second;
  const auto& metrics = Face(size)->size->metrics;
  return m_metrics[size] = {static_cast<int>(metrics.ascender >> 6), static_cast<int>(metrics.descender >> 6)};
}

const FreeTypeCanvas::Glyph& FreeTypeCanvas::GlyphOf(const SizeKey& size, char16_t c) {
  const auto key = std::make_tuple(std::get<0>(size), std::get<1>(size), c);
  const auto known = m_glyphs.find(key);
  if (known != m_glyphs.end()) return known->second;
  Glyph& glyph = m_glyphs[key];
  FT_Face face = Face(size);
  if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.advance = static_cast<int>(slot->advance.x >> 6);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows));
  for (int row = 0; row < glyph.rows; ++row) {
    std::copy_n(bitmap.buffer + row * bitmap.pitch, glyph.width,
                glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row * glyph.width));
  }
  return glyph;
}

ui::Extent FreeTypeCanvas::TextExtent(std::u16string_view text) {
  const SizeKey size = Size();
  int width = 0;
  for (const char16_t c : text) width += GlyphOf(size, c).advance;
  const Metrics& metrics = MetricsOf(size);
  return {width, metrics.ascender - metrics.descender};
}

void FreeTypeCanvas::Output(int x, int y, std::u16string_view text, const ui::Rgb* paper) {
  if (paper != nullptr) {
    const ui::Extent extent = TextExtent(text);
    const ui::Rgb brush = m_brush;
    FillRect({x, y, x + extent.width, y + extent.height}, *paper);
    m_brush = brush;
  }
  const SizeKey size = Size();
  const int baseline = y + MetricsOf(size).ascender;
  const ui::Rgb ink = m_font.color;
  int pen = x;
  for (const char16_t c : text) {
    const Glyph& glyph = GlyphOf(size, c);
    for (int row = 0; row < glyph.rows; ++row) {
      const int py = baseline - glyph.top + row;
      if (py < 0 || py >= m_bitmap.Height()) continue;
      for (int column = 0; column < glyph.width; ++column) {
        const int px = pen + glyph.left + column;
        if (px < 0 || px >= m_bitmap.Width()) continue;
        const unsigned alpha = glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)];
        if (alpha == 0) continue;
        ui::Rgb& pixel = m_bitmap.At(px, py);
        const auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
          return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
        };
        pixel = {mix(pixel.red, ink.red), mix(pixel.green, ink.green), mix(pixel.blue, ink.blue)};
      }
    }
    pen += glyph.advance;
  }
}

}  // namespace

std::unique_ptr<ui::Bitmap> CreatePageBitmap() { return std::make_unique<FreeTypeBitmap>(); }

}  // namespace ttxdump
