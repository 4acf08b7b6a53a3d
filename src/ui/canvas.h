#pragma once
// Drawing on a bitmap: solid fills, Unicode text in a chosen font, and the
// path calls that outlined text is made of. Coordinates are pixels of the
// bitmap, origin top left.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ui/types.h"

namespace ui {

// Font character sets by their Windows numbers.
inline constexpr uint8_t kAnsiCharset = 0;
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kTurkishCharset = 162;
inline constexpr uint8_t kArabicCharset = 178;
inline constexpr uint8_t kRussianCharset = 204;

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  friend auto operator<=>(const FontStyle&, const FontStyle&) = default;
};

struct Font {
  std::wstring name = L"Arial";
  int size = 10;   // points; when 0, height applies
  int height = 0;  // character height in pixels, used only with size 0
  // Average character width in pixels: the glyphs are stretched or squeezed
  // to it. 0: the face's own proportions.
  int width = 0;
  FontStyle style;
  Rgb color;
  uint8_t charset = kDefaultCharset;
  friend bool operator==(const Font&, const Font&) = default;

  void SetSize(int points) {
    size = points;
    height = 0;
  }
  void SetHeight(int pixels) {
    height = pixels;
    size = 0;
  }
};

enum class BackgroundMode : uint8_t { kOpaque, kTransparent };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Fills with a solid colour, which also becomes the brush colour.
  virtual void FillRect(const Rect& rect, Rgb color) = 0;

  // The font of the text calls; its colour is the text colour.
  virtual void SetFont(const Font& font) = 0;
  virtual const Font& GetFont() const = 0;

  // Text top-left aligned at (x, y), not clipped to anything but the bitmap;
  // the character cells get an opaque background in paper.
  virtual void TextOutput(int x, int y, std::u16string_view text, Rgb paper) = 0;
  // The same in the current background mode: opaque backgrounds take the
  // brush colour, transparent ones leave the pixels behind the glyphs alone.
  // Inside a path only the glyph outlines are recorded.
  virtual void TextOutput(int x, int y, std::u16string_view text) = 0;
  virtual Extent TextExtent(std::u16string_view text) = 0;
  // A row of cells, one UTF-16 unit each, `advance` pixels apart from (x, y),
  // each drawn as TextOutput draws a single character on paper; spaces are
  // their paper. The cells are filled with paper already, so a canvas may
  // draw the glyphs alone, all in one call.
  virtual void TextRun(int x, int y, std::u16string_view text, int advance, Rgb paper);
  // The current font's average character width, what Font::width stretches.
  virtual int AverageCharWidth() { return TextExtent(u"x").width; }

  // Fills the polygon (corners on pixel edges, even-odd rule) with a solid
  // colour: the pixels whose centres lie inside. Every canvas gives the same
  // pixels; the clip applies as to FillRect.
  virtual void FillPolygon(std::span<const Point> corners, Rgb color);

  // Brush: path fills and opaque text backgrounds. Pen: path outlines.
  virtual void SetBrush(Rgb color) = 0;
  virtual Rgb BrushColor() const = 0;
  virtual void SetPen(Rgb color, int width) = 0;
  virtual void SetBackgroundMode(BackgroundMode mode) = 0;
  virtual BackgroundMode GetBackgroundMode() const = 0;

  // Fills and text land only inside rect until the clip is cleared. A canvas
  // that cannot clip says so; what needs the clip then draws everything.
  virtual bool CanClip() const { return false; }
  virtual void SetClipRect(const Rect& /*rect*/) {}
  virtual void ClearClipRect() {}

  virtual void BeginPath() = 0;
  virtual void EndPath() = 0;
  // Fills the closed path with the brush and outlines it with the pen.
  virtual void StrokeAndFillPath() = 0;
};

// The pixel rows of a polygon, as FillPolygon fills them: span(left, right,
// y) for each run of pixels inside, right excluded.
void RasterizePolygon(std::span<const Point> corners,
                      const std::function<void(int left, int right, int y)>& span);

}  // namespace ui
