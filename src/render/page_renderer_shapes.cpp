#include "render/page_renderer_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace render {
namespace {

// Shapes are laid out on a 12 x 12 grid over the cell, whatever its size:
// the sextant columns at 0, 6, 12, the sextant rows at 0, 4, 8, 12.
constexpr int kGrid = 12;

struct GridPoint {
  int8_t x, y;
};

enum class Corner : uint8_t { kUpperLeft, kUpperRight, kLowerRight, kLowerLeft };

// A diagonal block: the part of the cell on `corner`'s side of the line
// from `from` to `to`, both on the cell's edge.
struct Wedge {
  Corner corner;
  GridPoint from, to;
};

// U+1FB3C..U+1FB67, named "<corner> BLOCK DIAGONAL <from> TO <to>".
constexpr GridPoint kLowerMiddleLeft{0, 8}, kUpperMiddleLeft{0, 4}, kUpperLeft{0, 0}, kLowerLeft{0, 12};
constexpr GridPoint kUpperCentre{6, 0}, kLowerCentre{6, 12};
constexpr GridPoint kUpperRight{12, 0}, kUpperMiddleRight{12, 4}, kLowerMiddleRight{12, 8}, kLowerRight{12, 12};
constexpr Corner kLL = Corner::kLowerLeft, kLR = Corner::kLowerRight, kUR = Corner::kUpperRight, kUL = Corner::kUpperLeft;
constexpr std::array<Wedge, 44> kWedges{{
    {kLL, kLowerMiddleLeft, kLowerCentre},       // 1FB3C
    {kLL, kLowerMiddleLeft, kLowerRight},
    {kLL, kUpperMiddleLeft, kLowerCentre},
    {kLL, kUpperMiddleLeft, kLowerRight},
    {kLL, kUpperLeft, kLowerCentre},             // 1FB40
    {kLR, kUpperMiddleLeft, kUpperCentre},
    {kLR, kUpperMiddleLeft, kUpperRight},
    {kLR, kLowerMiddleLeft, kUpperCentre},
    {kLR, kLowerMiddleLeft, kUpperRight},
    {kLR, kLowerLeft, kUpperCentre},
    {kLR, kLowerMiddleLeft, kUpperMiddleRight},
    {kLR, kLowerCentre, kLowerMiddleRight},
    {kLR, kLowerLeft, kLowerMiddleRight},        // 1FB48
    {kLR, kLowerCentre, kUpperMiddleRight},
    {kLR, kLowerLeft, kUpperMiddleRight},
    {kLR, kLowerCentre, kUpperRight},
    {kLL, kUpperCentre, kUpperMiddleRight},
    {kLL, kUpperLeft, kUpperMiddleRight},
    {kLL, kUpperCentre, kLowerMiddleRight},
    {kLL, kUpperLeft, kLowerMiddleRight},
    {kLL, kUpperCentre, kLowerRight},            // 1FB50
    {kLL, kUpperMiddleLeft, kLowerMiddleRight},
    {kUR, kLowerMiddleLeft, kLowerCentre},
    {kUR, kLowerMiddleLeft, kLowerRight},
    {kUR, kUpperMiddleLeft, kLowerCentre},
    {kUR, kUpperMiddleLeft, kLowerRight},
    {kUR, kUpperLeft, kLowerCentre},
    {kUL, kUpperMiddleLeft, kUpperCentre},
    {kUL, kUpperMiddleLeft, kUpperRight},        // 1FB58
    {kUL, kLowerMiddleLeft, kUpperCentre},
    {kUL, kLowerMiddleLeft, kUpperRight},
    {kUL, kLowerLeft, kUpperCentre},
    {kUL, kLowerMiddleLeft, kUpperMiddleRight},
    {kUL, kLowerCentre, kLowerMiddleRight},
    {kUL, kLowerLeft, kLowerMiddleRight},
    {kUL, kLowerCentre, kUpperMiddleRight},
    {kUL, kLowerLeft, kUpperMiddleRight},        // 1FB60
    {kUL, kLowerCentre, kUpperRight},
    {kUR, kUpperCentre, kUpperMiddleRight},
    {kUR, kUpperLeft, kUpperMiddleRight},
    {kUR, kUpperCentre, kLowerMiddleRight},
    {kUR, kUpperLeft, kLowerMiddleRight},
    {kUR, kUpperCentre, kLowerRight},            // 1FB66
    {kUR, kUpperMiddleLeft, kLowerMiddleRight},
}};
constexpr char32_t kFirstWedge = 0x1FB3C;

// U+1FB68..U+1FB6F: the triangles between the cell's corners and its centre.
// Each lists its corners; the three-quarter blocks are the cell less one.
constexpr GridPoint kCentre{6, 6};
struct Triangles {
  uint8_t count;
  std::array<GridPoint, 5> corners;
};
constexpr std::array<Triangles, 8> kTriangles{{
    {5, {{kUpperLeft, kUpperRight, kLowerRight, kLowerLeft, kCentre}}},  // all but the left
    {5, {{kUpperLeft, kCentre, kUpperRight, kLowerRight, kLowerLeft}}},  // all but the top
    {5, {{kUpperLeft, kUpperRight, kCentre, kLowerRight, kLowerLeft}}},  // all but the right
    {5, {{kUpperLeft, kUpperRight, kLowerRight, kCentre, kLowerLeft}}},  // all but the bottom
    {3, {{kUpperLeft, kCentre, kLowerLeft}}},
    {3, {{kUpperLeft, kUpperRight, kCentre}}},
    {3, {{kUpperRight, kLowerRight, kCentre}}},
    {3, {{kLowerLeft, kCentre, kLowerRight}}},
}};
constexpr char32_t kFirstTriangle = 0x1FB68;

// Box drawing lines from the centre: left, up, right, down; 1 a light arm,
// 2 a heavy one (twice as thick).
struct Arms {
  char32_t character;
  uint8_t left, up, right, down;
};
constexpr std::array<Arms, 20> kLines{{
    {U'\u2500', 1, 0, 1, 0}, {U'\u2502', 0, 1, 0, 1}, {U'\u250C', 0, 0, 1, 1}, {U'\u2510', 1, 0, 0, 1},
    {U'\u2514', 0, 1, 1, 0}, {U'\u2518', 1, 1, 0, 0}, {U'\u251C', 0, 1, 1, 1}, {U'\u2524', 1, 1, 0, 1},
    {U'\u252C', 1, 0, 1, 1}, {U'\u2534', 1, 1, 1, 0}, {U'\u253C', 1, 1, 1, 1}, {U'\u2574', 1, 0, 0, 0},
    {U'\u2575', 0, 1, 0, 0}, {U'\u2576', 0, 0, 1, 0}, {U'\u2577', 0, 0, 0, 1},
    {U'\u2537', 2, 1, 2, 0},  // up light, horizontal heavy
    {U'\u252F', 2, 0, 2, 1},  // down light, horizontal heavy
    {U'\u251D', 0, 1, 2, 1},  // vertical light, right heavy
    {U'\u2525', 2, 1, 0, 1},  // vertical light, left heavy
    {U'\u253F', 2, 1, 2, 1},  // vertical light, horizontal heavy
}};

// Diagonal box drawing, U+1FBA0..U+1FBA7: strokes between the middles of
// the cell's edges.
constexpr GridPoint kTopMiddle{6, 0}, kLeftMiddle{0, 6}, kRightMiddle{12, 6}, kBottomMiddle{6, 12};
struct Strokes {
  uint8_t count;
  std::array<GridPoint, 3> points;  // a polyline
};
constexpr std::array<Strokes, 8> kDiagonals{{
    {2, {{kTopMiddle, kLeftMiddle}}},
    {2, {{kTopMiddle, kRightMiddle}}},
    {2, {{kLeftMiddle, kBottomMiddle}}},
    {2, {{kRightMiddle, kBottomMiddle}}},
    {3, {{kTopMiddle, kLeftMiddle, kBottomMiddle}}},
    {3, {{kTopMiddle, kRightMiddle, kBottomMiddle}}},
    {3, {{kLeftMiddle, kBottomMiddle, kRightMiddle}}},
    {3, {{kLeftMiddle, kTopMiddle, kRightMiddle}}},
}};
constexpr char32_t kFirstDiagonal = 0x1FBA0;

// The half-cell triangles of the geometric shapes: their corners.
struct Half {
  char32_t character;
  std::array<GridPoint, 3> corners;
};
constexpr std::array<Half, 4> kHalves{{
    {U'\u25E2', {{kUpperRight, kLowerRight, kLowerLeft}}},
    {U'\u25E3', {{kUpperLeft, kLowerRight, kLowerLeft}}},
    {U'\u25E4', {{kUpperLeft, kUpperRight, kLowerLeft}}},
    {U'\u25E5', {{kUpperLeft, kUpperRight, kLowerRight}}},
}};

// Block elements: their rectangle on the grid.
struct Block {
  char32_t character;
  int8_t left, top, right, bottom;
};
constexpr std::array<Block, 5> kBlocks{{
    {U'\u2580', 0, 0, 12, 6},  {U'\u2584', 0, 6, 12, 12}, {U'\u2588', 0, 0, 12, 12},
    {U'\u258C', 0, 0, 6, 12},  {U'\u2590', 6, 0, 12, 12},
}};
// Vertical eighth blocks, U+1FB70..U+1FB75: the second to the seventh eighth.
constexpr char32_t kFirstEighth = 0x1FB70, kLastEighth = 0x1FB75;

ui::Point ToPixels(GridPoint point, const ui::Rect& area) {
  return {area.left + (area.right - area.left) * point.x / kGrid,
          area.top + (area.bottom - area.top) * point.y / kGrid};
}

// Where a point of the edge lies going round the cell clockwise from the
// top-left corner.
int Perimeter(GridPoint point) {
  if (point.y == 0) return point.x;
  if (point.x == kGrid) return kGrid + point.y;
  if (point.y == kGrid) return 3 * kGrid - point.x;
  return 4 * kGrid - point.y;
}

constexpr std::array<GridPoint, 4> kCorners{{{0, 0}, {kGrid, 0}, {kGrid, kGrid}, {0, kGrid}}};

// The corners met going clockwise from `from` to `to`, in order.
std::vector<GridPoint> CornersBetween(GridPoint from, GridPoint to) {
  const int start = Perimeter(from);
  int span = Perimeter(to) - start;
  if (span <= 0) span += 4 * kGrid;
  std::vector<GridPoint> corners;
  for (int step = 1; step <= 4; ++step) {
    // The corners after start, in order.
    const int at = (start / kGrid + step) * kGrid;
    if (at - start >= span) break;
    corners.push_back(kCorners[static_cast<size_t>((at / kGrid) % 4)]);
  }
  return corners;
}

void FillWedge(ui::Canvas& canvas, const Wedge& wedge, const ui::Rect& area, ui::Rgb ink) {
  const GridPoint corner = kCorners[static_cast<size_t>(wedge.corner)];
  std::vector<GridPoint> between = CornersBetween(wedge.from, wedge.to);
  bool clockwise = false;
  for (const GridPoint& point : between) clockwise = clockwise || (point.x == corner.x && point.y == corner.y);
  std::vector<ui::Point> polygon;
  if (clockwise) {
    polygon.push_back(ToPixels(wedge.from, area));
    for (const GridPoint& point : between) polygon.push_back(ToPixels(point, area));
    polygon.push_back(ToPixels(wedge.to, area));
  } else {
    polygon.push_back(ToPixels(wedge.to, area));
    for (const GridPoint& point : CornersBetween(wedge.to, wedge.from)) polygon.push_back(ToPixels(point, area));
    polygon.push_back(ToPixels(wedge.from, area));
  }
  canvas.FillPolygon(polygon, ink);
}

ui::Rect GridRect(int left, int top, int right, int bottom, const ui::Rect& area) {
  const ui::Point a = ToPixels({static_cast<int8_t>(left), static_cast<int8_t>(top)}, area);
  const ui::Point b = ToPixels({static_cast<int8_t>(right), static_cast<int8_t>(bottom)}, area);
  return {a.x, a.y, b.x, b.y};
}

void FillSextants(ui::Canvas& canvas, unsigned sextants, const ui::Rect& area, ui::Rgb ink) {
  for (int s = 0; s < 6; ++s) {
    if ((sextants >> s & 1) == 0) continue;
    const int column = s % 2, row = s / 2;
    canvas.FillRect(GridRect(column * 6, row * 4, column * 6 + 6, row * 4 + 4, area), ink);
  }
}

// Strokes as thick as a separated mosaic's gaps, at least a pixel.
int StrokeWidth(const ui::Rect& area) { return std::max(1, (area.right - area.left) / 6); }
int StrokeHeight(const ui::Rect& area) { return std::max(1, (area.bottom - area.top) / 10); }

void DrawLines(ui::Canvas& canvas, const Arms& arms, const ui::Rect& area, ui::Rgb ink) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  const int centre_x = area.left + width / 2, centre_y = area.top + height / 2;
  // A vertical arm's left and right, a horizontal arm's top and bottom, at weight 1 or 2.
  const auto across_x = [&](int weight) {
    const int stroke = StrokeWidth(area) * weight;
    return std::pair{centre_x - stroke / 2, centre_x - stroke / 2 + stroke};
  };
  const auto across_y = [&](int weight) {
    const int stroke = StrokeHeight(area) * weight;
    return std::pair{centre_y - stroke / 2, centre_y - stroke / 2 + stroke};
  };
  const int vertical = std::max(arms.up, arms.down), horizontal = std::max(arms.left, arms.right);
  const auto [v_left, v_right] = across_x(std::max(vertical, 1));
  const auto [h_top, h_bottom] = across_y(std::max(horizontal, 1));
  if (arms.left) {
    const auto [top, bottom] = across_y(arms.left);
    canvas.FillRect({area.left, top, v_right, bottom}, ink);
  }
  if (arms.right) {
    const auto [top, bottom] = across_y(arms.right);
    canvas.FillRect({v_left, top, area.right, bottom}, ink);
  }
  if (arms.up) {
    const auto [left, right] = across_x(arms.up);
    canvas.FillRect({left, area.top, right, h_bottom}, ink);
  }
  if (arms.down) {
    const auto [left, right] = across_x(arms.down);
    canvas.FillRect({left, h_top, right, area.bottom}, ink);
  }
}

// A stroke of the given thickness from a to b, kept to the cell: its
// corners are pulled in where they would stick out.
void FillStroke(ui::Canvas& canvas, ui::Point a, ui::Point b, int thickness, const ui::Rect& area, ui::Rgb ink) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::max(1.0, std::sqrt(dx * dx + dy * dy));
  const double nx = -dy / length * thickness / 2.0, ny = dx / length * thickness / 2.0;
  const auto at = [&area](double x, double y) {
    return ui::Point{std::clamp(static_cast<int>(std::lround(x)), area.left, area.right),
                     std::clamp(static_cast<int>(std::lround(y)), area.top, area.bottom)};
  };
  const std::array<ui::Point, 4> quad{at(a.x + nx, a.y + ny), at(b.x + nx, b.y + ny), at(b.x - nx, b.y - ny),
                                      at(a.x - nx, a.y - ny)};
  canvas.FillPolygon(quad, ink);
}

}  // namespace

bool HasShape(char32_t character) {
  if (character >= 0x1FB00 && character < kFirstTriangle + kTriangles.size()) return true;
  if (character >= kFirstEighth && character <= kLastEighth) return true;
  if (character >= kFirstDiagonal && character < kFirstDiagonal + kDiagonals.size()) return true;
  for (const Half& half : kHalves) {
    if (half.character == character) return true;
  }
  for (const Arms& arms : kLines) {
    if (arms.character == character) return true;
  }
  for (const Block& block : kBlocks) {
    if (block.character == character) return true;
  }
  return false;
}

bool DrawShape(ui::Canvas& canvas, char32_t character, const ui::Rect& area, ui::Rgb ink) {
  if (character >= kFirstWedge && character < kFirstWedge + kWedges.size()) {
    FillWedge(canvas, kWedges[character - kFirstWedge], area, ink);
    return true;
  }
  if (character >= kFirstTriangle && character < kFirstTriangle + kTriangles.size()) {
    const Triangles& shape = kTriangles[character - kFirstTriangle];
    std::array<ui::Point, 5> polygon;
    for (size_t i = 0; i < shape.count; ++i) polygon[i] = ToPixels(shape.corners[i], area);
    canvas.FillPolygon(std::span(polygon.data(), shape.count), ink);
    return true;
  }
  // Sextants U+1FB00..U+1FB3B: every pattern but the empty, full and two
  // half blocks, which are older characters.
  if (character >= 0x1FB00 && character <= 0x1FB3B) {
    unsigned sextants = static_cast<unsigned>(character - 0x1FB00) + 1;
    if (sextants >= 21) ++sextants;
    if (sextants >= 42) ++sextants;
    FillSextants(canvas, sextants, area, ink);
    return true;
  }
  if (character >= kFirstEighth && character <= kLastEighth) {
    const int eighth = static_cast<int>(character - kFirstEighth) + 1;
    const int width = area.right - area.left;
    canvas.FillRect({area.left + width * eighth / 8, area.top, area.left + width * (eighth + 1) / 8, area.bottom}, ink);
    return true;
  }
  if (character >= kFirstDiagonal && character < kFirstDiagonal + kDiagonals.size()) {
    const Strokes& strokes = kDiagonals[character - kFirstDiagonal];
    const int thickness = std::max(StrokeWidth(area), StrokeHeight(area));
    for (size_t i = 0; i + 1 < strokes.count; ++i) {
      FillStroke(canvas, ToPixels(strokes.points[i], area), ToPixels(strokes.points[i + 1], area), thickness, area,
                 ink);
    }
    return true;
  }
  for (const Half& half : kHalves) {
    if (half.character != character) continue;
    const std::array<ui::Point, 3> polygon{ToPixels(half.corners[0], area), ToPixels(half.corners[1], area),
                                           ToPixels(half.corners[2], area)};
    canvas.FillPolygon(polygon, ink);
    return true;
  }
  for (const Arms& arms : kLines) {
    if (arms.character != character) continue;
    DrawLines(canvas, arms, area, ink);
    return true;
  }
  for (const Block& block : kBlocks) {
    if (block.character != character) continue;
    canvas.FillRect(GridRect(block.left, block.top, block.right, block.bottom, area), ink);
    return true;
  }
  return false;
}

}  // namespace render
