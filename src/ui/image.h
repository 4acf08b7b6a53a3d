#pragma once
// A picture control inside a form's client area: it shows its bitmap at its
// natural size from its top-left corner, without stretching, and reports the
// mouse to its owner.

#include "ui/bitmap.h"
#include "ui/types.h"

namespace ui {

enum class ImageAlign : uint8_t { kNone, kClient };

// Positions are relative to the image.
class ImageEvents {
 public:
  virtual void ImageClick(int /*x*/, int /*y*/) {}
  virtual void ImageDblClick(int /*x*/, int /*y*/) {}
  virtual void ImageMouseMove(int /*x*/, int /*y*/) {}

 protected:
  ~ImageEvents() = default;
};

class Image {
 public:
  virtual ~Image() = default;

  virtual Bitmap& Picture() = 0;
  // Shows the picture again after it was drawn.
  virtual void Invalidate() = 0;
  // Only this part of it (picture pixels) changed.
  virtual void Invalidate(const Rect& area) = 0;

  // Client: the image follows its form's client area and SetBounds does
  // nothing; None: SetBounds places it.
  virtual void SetAlign(ImageAlign align) = 0;
  virtual ImageAlign Align() const = 0;
  virtual Bounds GetBounds() const = 0;
  virtual void SetBounds(const Bounds& bounds) = 0;
  int Width() const { return GetBounds().width; }
  int Height() const { return GetBounds().height; }

  // Default shows the form's cursor.
  virtual void SetCursor(Cursor cursor) = 0;
  virtual Cursor GetCursor() const = 0;
};

}  // namespace ui
