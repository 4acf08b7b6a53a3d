#include "shared/filter_control.h"

#include "teletext/acquisition.h"

namespace shared {

void StartAcquisition(teletext::Acquisition& acquisition, FilterControl& filter) {
  acquisition.SetActiveTeletextPid(filter.ChannelTeletextPid());
  acquisition.EnableStoring();
  if (!filter.FilterActive()) filter.StartTeletextFilter();
}

}  // namespace shared
