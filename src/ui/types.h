#pragma once
// Plain value types shared by the forms, the controls and the drawing layer.

#include <cstdint>

namespace ui {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Outer geometry of a window, or a control's place in its form's client area.
struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// A pixel rectangle; right and bottom are outside it.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A pixel position; polygon corners lie on pixel edges, so (0, 0) is the
// top-left corner of the first pixel.
struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Extent {
  int width = 0, height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

enum class Cursor : uint8_t { kDefault, kHandPoint };

}  // namespace ui
