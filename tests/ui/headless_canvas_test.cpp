#include "ui/headless/headless_canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui::headless {
namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kCream{255, 251, 240};
constexpr Rgb kMaroon{128, 0, 0};

TEST(HeadlessBitmap, ResizingKeepsThePixelsInsideAndFillsNewOnesWithTheBrush) {
  HeadlessBitmap bitmap;
  bitmap.SetSize(4, 4);
  bitmap.Canvas().FillRect({0, 0, 4, 4}, kRed);
  bitmap.Canvas().SetBrush(kBlue);
  bitmap.SetSize(2, 6);
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 6);
  EXPECT_EQ(bitmap.Pixel(1, 3), kRed);
  EXPECT_EQ(bitmap.Pixel(1, 4), kBlue);
  bitmap.SetSize(3, 6);
  EXPECT_EQ(bitmap.Pixel(1, 0), kRed);
  EXPECT_EQ(bitmap.Pixel(2, 0), kBlue);
  EXPECT_EQ(bitmap.Pixel(3, 0), (Rgb{}));  // outside reads black
}

TEST(HeadlessBitmap, FillsExcludeRightAndBottomAndClipToTheBitmap) {
  HeadlessBitmap bitmap;
  bitmap.SetSize(10, 10);
  bitmap.Canvas().FillRect({-5, -5, 20, 20}, kBlue);
  bitmap.Canvas().FillRect({2, 3, 4, 5}, kRed);
  EXPECT_EQ(bitmap.Pixel(2, 3), kRed);
  EXPECT_EQ(bitmap.Pixel(3, 4), kRed);
  EXPECT_EQ(bitmap.Pixel(4, 4), kBlue);
  EXPECT_EQ(bitmap.Pixel(3, 5), kBlue);
  EXPECT_EQ(bitmap.Pixel(9, 9), kBlue);
  EXPECT_EQ(bitmap.Canvas().BrushColor(), kRed);  // a fill leaves its colour as the brush
}

TEST(HeadlessFontModel, PointsAtNinetySixDotsPerInchRoundedUpAndHalfAsWide) {
  struct Case {
    int size, height, expected_height;
  };
  for (const Case& c : {Case{12, 0, 16}, Case{50, 0, 67}, Case{1, 0, 2}, Case{0, 13, 13}}) {
    Font font;
    font.size = c.size;
    font.height = c.height;
    EXPECT_EQ(ModelTextExtent(font, 2), (Extent{c.expected_height / 2 * 2, c.expected_height}))
        << c.size;
  }
}

TEST(HeadlessCanvas, OpaqueTextIsLoggedAndPaintsItsBackground) {
  HeadlessBitmap bitmap;
  bitmap.SetSize(40, 40);
  EXPECT_EQ(bitmap.Pixel(0, 0), (Rgb{255, 255, 255}));  // a new bitmap takes the white brush
  bitmap.Canvas().FillRect({0, 0, 40, 40}, Rgb{});
  Font font;
  font.name = L"Courier New";
  font.SetSize(12);  // 16 pixels high, 8 wide
  font.style.bold = true;
  font.color = kRed;
  font.charset = kRussianCharset;
  bitmap.Canvas().SetFont(font);
  bitmap.Canvas().TextOutput(4, 2, u"\u0416", kBlue);

  ASSERT_EQ(bitmap.Log().Texts().size(), 1u);
  const TextRecord& text = bitmap.Log().Texts()[0];
  EXPECT_EQ(text.text, u"\u0416");
  EXPECT_EQ(text.x, 4);
  EXPECT_EQ(text.y, 2);
  EXPECT_EQ(text.ink, kRed);
  EXPECT_EQ(text.paper, kBlue);
  EXPECT_EQ(text.font, font);
  EXPECT_EQ(bitmap.Pixel(4, 2), kBlue);
  EXPECT_EQ(bitmap.Pixel(11, 17), kBlue);
  EXPECT_EQ(bitmap.Pixel(12, 17), (Rgb{}));
  EXPECT_EQ(bitmap.Pixel(11, 18), (Rgb{}));
}

TEST(HeadlessCanvas, OutlinedTextThroughAPathFillsWithTheBrushAndRecordsThePen) {
  HeadlessBitmap bitmap;
  bitmap.SetSize(40, 40);
  Canvas& canvas = bitmap.Canvas();
  canvas.FillRect({0, 0, 40, 40}, Rgb{});
  Font font;
  font.SetHeight(10);
  canvas.SetFont(font);
  canvas.SetBrush(kCream);
  canvas.SetPen(kMaroon, 1);
  canvas.SetBackgroundMode(BackgroundMode::kTransparent);
  canvas.BeginPath();
  canvas.TextOutput(1, 1, u"AB");
  canvas.EndPath();
  EXPECT_EQ(bitmap.Pixel(1, 1), (Rgb{}));  // nothing drawn before the stroke
  canvas.StrokeAndFillPath();

  ASSERT_EQ(bitmap.Log().Paths().size(), 1u);
  const PathRecord& path = bitmap.Log().Paths()[0];
  EXPECT_EQ(path.text_count, 1u);
  EXPECT_EQ(path.brush, kCream);
  EXPECT_EQ(path.pen, kMaroon);
  EXPECT_EQ(path.pen_width, 1);
  EXPECT_TRUE(bitmap.Log().Texts()[0].in_path);
  EXPECT_FALSE(bitmap.Log().Texts()[0].paper.has_value());
  EXPECT_EQ(bitmap.Pixel(10, 10), kCream);

  // Outside a path, transparent text paints no background; opaque takes the brush.
  canvas.TextOutput(20, 20, u"C");
  EXPECT_FALSE(bitmap.Log().Texts().back().paper.has_value());
  canvas.SetBackgroundMode(BackgroundMode::kOpaque);
  canvas.TextOutput(20, 20, u"C");
  EXPECT_EQ(bitmap.Log().Texts().back().paper, kCream);
}

}  // namespace
}  // namespace ui::headless

namespace ui::headless {
namespace {

// The pixels whose centres lie inside, by the edge equations; a pixel on an
// edge may go either way. Clockwise and anticlockwise alike, and a concave
// polygon with the even-odd rule.
TEST(HeadlessCanvas, PolygonsFillThePixelsWhoseCentresAreInside) {
  struct Case {
    const char* name;
    std::vector<Point> corners;
  };
  const Case kCases[] = {
      {"triangle", {{3, 2}, {37, 11}, {9, 36}}},
      {"the same anticlockwise", {{9, 36}, {37, 11}, {3, 2}}},
      {"a dart", {{2, 2}, {38, 20}, {2, 38}, {14, 20}}},
      {"outside the bitmap", {{-20, -5}, {25, 3}, {10, 60}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeadlessBitmap bitmap;
    bitmap.SetSize(40, 40);
    bitmap.Canvas().FillRect({0, 0, 40, 40}, Rgb{});
    bitmap.Canvas().FillPolygon(c.corners, kRed);
    int filled = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Even-odd: crossings of a ray from the centre to the right.
        int crossings = 0;
        bool on_edge = false;
        for (size_t i = 0; i < c.corners.size(); ++i) {
          const Point a = c.corners[i], b = c.corners[(i + 1) % c.corners.size()];
          const long long cross = static_cast<long long>(b.x - a.x) * (2 * y + 1 - 2 * a.y) -
                                  static_cast<long long>(b.y - a.y) * (2 * x + 1 - 2 * a.x);
          const bool spans = (2 * a.y <= 2 * y + 1) != (2 * b.y <= 2 * y + 1);
          if (spans && cross == 0) on_edge = true;
          if (spans && ((cross > 0) == (b.y > a.y))) ++crossings;
        }
        const bool inside = crossings % 2 == 1;
        if (!on_edge) {
          EXPECT_EQ(bitmap.Pixel(x, y) == kRed, inside) << x << "," << y;
        }
        filled += bitmap.Pixel(x, y) == kRed ? 1 : 0;
      }
    }
    EXPECT_GT(filled, 100);
  }
}

TEST(HeadlessCanvas, PolygonsKeepToTheClip) {
  HeadlessBitmap bitmap;
  bitmap.SetSize(20, 20);
  bitmap.Canvas().FillRect({0, 0, 20, 20}, Rgb{});
  bitmap.Canvas().SetClipRect({0, 10, 20, 20});
  const Point square[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}};
  bitmap.Canvas().FillPolygon(square, kBlue);
  EXPECT_EQ(bitmap.Pixel(10, 9), Rgb{});
  EXPECT_EQ(bitmap.Pixel(10, 10), kBlue);
  EXPECT_EQ(bitmap.Pixel(17, 17), kBlue);
  EXPECT_EQ(bitmap.Pixel(18, 17), Rgb{});
}

}  // namespace
}  // namespace ui::headless
