#pragma once
// A bitmap for tests: fills land in a pixel buffer, text is logged with its
// font and colours, and fonts follow a fixed model so that layouts come out
// the same everywhere.

#include <optional>
#include <string>
#include <vector>

#include "ui/bitmap.h"

namespace ui::headless {

// One text output as the canvas received it.
struct TextRecord {
  std::u16string text;
  int x = 0, y = 0;
  Rgb ink;
  std::optional<Rgb> paper;  // empty: no background painted
  Font font;
  bool in_path = false;
};

struct PathRecord {
  size_t text_count = 0;  // texts output while the path was open
  Rgb brush, pen;
  int pen_width = 0;
};

// The font model: text is FontHeight(font) high and half that wide per
// character, or Font::width when given. A size in points is taken at 96 dots
// per inch, rounded up.
int FontHeight(const Font& font);
int ModelCharWidth(const Font& font);
Extent ModelTextExtent(const Font& font, size_t length);

class HeadlessBitmap;

class HeadlessCanvas final : public Canvas {
 public:
  explicit HeadlessCanvas(HeadlessBitmap& bitmap) : m_bitmap(bitmap) {}

  void FillRect(const Rect& rect, Rgb color) override;
  void SetFont(const Font& font) override { m_font = font; }
  const Font& GetFont() const override { return m_font; }
  void TextOutput(int x, int y, std::u16string_view text, Rgb paper) override;
  void TextOutput(int x, int y, std::u16string_view text) override;
  Extent TextExtent(std::u16string_view text) override;
  int AverageCharWidth() override { return ModelCharWidth(m_font); }
  void SetBrush(Rgb color) override { m_brush = color; }
  Rgb BrushColor() const override { return m_brush; }
  void SetPen(Rgb color, int width) override {
    m_pen = color;
    m_pen_width = width;
  }
  void SetBackgroundMode(BackgroundMode mode) override { m_mode = mode; }
  BackgroundMode GetBackgroundMode() const override { return m_mode; }
  bool CanClip() const override { return true; }
  void SetClipRect(const Rect& rect) override { m_clip = rect; }
  void ClearClipRect() override { m_clip.reset(); }
  void BeginPath() override;
  void EndPath() override;
  // Fills the extent of every text of the path with the brush colour.
  void StrokeAndFillPath() override;

  const std::vector<TextRecord>& Texts() const { return m_texts; }
  const std::vector<PathRecord>& Paths() const { return m_paths; }
  size_t FillCount() const { return m_fill_count; }
  size_t ExtentCount() const { return m_extent_count; }
  void ClearLog();

 private:
  void Output(int x, int y, std::u16string_view text, std::optional<Rgb> paper);
  void Paint(Rect rect, Rgb color);  // within the clip

  HeadlessBitmap& m_bitmap;
  Font m_font;
  Rgb m_brush{255, 255, 255};
  Rgb m_pen{0, 0, 0};
  int m_pen_width = 1;
  BackgroundMode m_mode = BackgroundMode::kOpaque;
  std::optional<Rect> m_clip;
  bool m_path_open = false;
  size_t m_path_first_text = 0;
  std::vector<Rect> m_path_extents;
  std::vector<TextRecord> m_texts;
  std::vector<PathRecord> m_paths;
  size_t m_fill_count = 0;
  size_t m_extent_count = 0;
};

class HeadlessBitmap final : public Bitmap {
 public:
  HeadlessBitmap() : m_canvas(*this) {}
  HeadlessBitmap(const HeadlessBitmap&) = delete;
  HeadlessBitmap& operator=(const HeadlessBitmap&) = delete;

  void SetSize(int width, int height) override;
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  ui::Canvas& Canvas() override { return m_canvas; }
  Rgb Pixel(int x, int y) const override;
  // 24 bits per pixel, the format the buffer holds.
  bool SaveAsBmp(const std::filesystem::path& path) const override;
  std::vector<uint8_t> BmpFileBytes() const override;

  HeadlessCanvas& Log() { return m_canvas; }
  // Paints rect, clipped to the bitmap.
  void Fill(const Rect& rect, Rgb color);

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<Rgb> m_pixels;  // row-major, top row first
  HeadlessCanvas m_canvas;
};

}  // namespace ui::headless
