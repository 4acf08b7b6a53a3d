#pragma once
// What the settings window reaches of the teletext viewer: its redraw, its
// subtitle timer and its window.

#include "ui/form.h"

namespace subtitles {

class ViewerLink {
 public:
  // RenderPage: the viewer's current page drawn again, visible or not.
  virtual void RedrawViewerPage() = 0;
  virtual void SetSubtitleTimerEnabled(bool enabled) = 0;  // Timer3
  virtual ui::Form& ViewerWindow() = 0;
  // "Show Teletext": shown, or restored and in front when minimised.
  virtual void ShowViewer() = 0;

 protected:
  ~ViewerLink() = default;
};

}  // namespace subtitles
