#pragma once
// GDI drawing: a canvas on a device context, and bitmaps that are 32-bit DIB
// sections selected into a memory DC of their own.

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/bitmap.h"
#include "ui/win32/dc_guards.h"
#include "ui/win32/unique_handle.h"

namespace ui::win32 {

inline COLORREF ToColorRef(Rgb color) { return RGB(color.red, color.green, color.blue); }

// Draws on dc, which it does not own. The objects it selects go back out
// when it is destroyed; the fonts are kept by their attributes, so asking for
// the same font again selects the same HFONT, and so are text extents, so
// that measuring many sizes does not make GDI realize each font anew.
class Win32Canvas final : public Canvas {
 public:
  explicit Win32Canvas(HDC dc);
  ~Win32Canvas() override;
  Win32Canvas(const Win32Canvas&) = delete;
  Win32Canvas& operator=(const Win32Canvas&) = delete;

  void FillRect(const Rect& rect, Rgb color) override;
  void SetFont(const Font& font) override;
  const Font& GetFont() const override { return m_font; }
  void TextOutput(int x, int y, std::u16string_view text, Rgb paper) override;
  void TextOutput(int x, int y, std::u16string_view text) override;
  Extent TextExtent(std::u16string_view text) override;
  int AverageCharWidth() override;
  // One ExtTextOutW for the whole run, its glyphs on the paper already there:
  // GDI's cost is per call far more than per glyph.
  void TextRun(int x, int y, std::u16string_view text, int advance, Rgb paper) override;
  void FillPolygon(std::span<const Point> corners, Rgb color) override;
  void SetBrush(Rgb color) override;
  Rgb BrushColor() const override { return m_brush; }
  void SetPen(Rgb color, int width) override;
  void SetBackgroundMode(BackgroundMode mode) override { m_mode = mode; }
  BackgroundMode GetBackgroundMode() const override { return m_mode; }
  bool CanClip() const override { return true; }
  void SetClipRect(const Rect& rect) override;
  void ClearClipRect() override;
  void BeginPath() override;
  void EndPath() override;
  void StrokeAndFillPath() override;

  size_t CachedFonts() const { return m_fonts.size(); }

  // The 32-bit top-down pixels of the DIB section selected into the DC, or
  // null: fills then write the memory directly instead of calling GDI.
  void SetSurface(uint8_t* bits, int width, int height);

 private:
  using FontKey = std::tuple<std::wstring, int, int, int, FontStyle, uint8_t>;
  using ExtentKey = std::pair<FontKey, std::u16string>;

  static FontKey KeyOf(const Font& font);
  void SelectCurrentFont();
  HFONT FontFor(const Font& font);
  const wchar_t* Wide(std::u16string_view text);
  void Fill(const Rect& rect, Rgb color);
  void UseBrushColor();

  HDC m_dc;
  int m_dpi;
  Font m_font;
  bool m_font_current = false;  // m_font's HFONT is the one selected
  HFONT m_selected_font = nullptr;
  std::map<FontKey, UniqueFont> m_fonts;
  std::map<ExtentKey, Extent> m_extents;
  std::map<FontKey, int> m_char_widths;
  // Declared after the objects they select: they go back out first.
  UniquePen m_wide_pen;  // pens wider than a pixel; the DC pen draws the rest
  SelectedObject m_font_selection;
  SelectedObject m_brush_selection;
  SelectedObject m_pen_selection;
  Rgb m_brush{255, 255, 255};
  bool m_dc_brush_current = true;  // the DC brush has m_brush's colour
  BackgroundMode m_mode = BackgroundMode::kOpaque;
  std::wstring m_text;
  std::vector<INT> m_advances;
  std::optional<Rect> m_clip;
  uint8_t* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

class Win32Bitmap final : public Bitmap {
 public:
  Win32Bitmap();
  ~Win32Bitmap() override;
  Win32Bitmap(const Win32Bitmap&) = delete;
  Win32Bitmap& operator=(const Win32Bitmap&) = delete;

  void SetSize(int width, int height) override;
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  ui::Canvas& Canvas() override { return *m_canvas; }
  Rgb Pixel(int x, int y) const override;
  // 32 bits per pixel, like the DIB section.
  bool SaveAsBmp(const std::filesystem::path& path) const override;
  std::vector<uint8_t> BmpFileBytes() const override;

  HDC Dc() const { return m_dc.get(); }

 private:
  UniqueMemoryDc m_dc;
  UniqueBitmap m_dib;
  SelectedObject m_dib_selection;  // goes before the section and the DC
  uint8_t* m_bits = nullptr;  // top row first, 4 bytes a pixel: blue, green, red, unused
  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<Win32Canvas> m_canvas;
};

}  // namespace ui::win32
