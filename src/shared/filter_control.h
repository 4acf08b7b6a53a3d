#pragma once
// What the viewer and the settings window drive of the teletext filter: start,
// stop, whether it is active, the tuned channel's teletext PID and name, and
// the host's window.
// The plug-in's TeletextFilter implements it; the forms never see the host.
// The other way round, the filter clears and sets the settings window's
// subtitle page controls through SubtitlePageSettings.
// StartAcquisition is what showing the viewer and switching the subtitles on
// share.

#include <cstddef>
#include <cstdint>
#include <span>

namespace teletext {
class Acquisition;
}

namespace shared {

// The channel record's name field: 8-bit characters, zero-padded.
inline constexpr size_t kChannelNameSize = 30;

class FilterControl {
 public:
  virtual void StartTeletextFilter() = 0;
  virtual void StopTeletextFilter() = 0;
  virtual bool FilterActive() const = 0;
  virtual void ClearFilterActive() = 0;
  virtual uint16_t ChannelTeletextPid() const = 0;
  virtual std::span<const uint8_t, kChannelNameSize> ChannelNameBytes() const = 0;
  // The host's main window as the host gave it (0 before it did), to find its display.
  virtual uintptr_t HostWindow() const = 0;

 protected:
  ~FilterControl() = default;
};

// Stores the tuned channel's teletext PID from now on, and requests the
// filter unless it is active.
void StartAcquisition(teletext::Acquisition& acquisition, FilterControl& filter);

// The subtitle page menu and the subtitle page setting, held by the settings window.
class SubtitlePageSettings {
 public:
  virtual void ClearSubtitlePageMenu() = 0;
  virtual void SetSubtitlePage(int page) = 0;

 protected:
  ~SubtitlePageSettings() = default;
};

}  // namespace shared
