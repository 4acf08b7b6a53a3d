#pragma once
// A whole transport stream through the filter callback, as a host with a
// filter on one PID would hand it over.

#include <cstdint>
#include <span>

#include "teletext/acquisition.h"

namespace test_support {

void FeedTransportStream(teletext::Acquisition& acquisition, std::span<const uint8_t> bytes, uint16_t pid);

}  // namespace test_support
