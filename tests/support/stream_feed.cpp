#include "stream_feed.h"

#include "host/ts_reader.h"

namespace test_support {

void FeedTransportStream(teletext::Acquisition& acquisition, std::span<const uint8_t> stream, uint16_t pid) {
  for (size_t offset = 0; offset + host::kPacketSize <= stream.size(); offset += host::kPacketSize) {
    const std::span<const uint8_t, host::kPacketSize> packet(stream.data() + offset, host::kPacketSize);
    if (packet[0] != 0x47 || (((packet[1] & 0x1F) << 8) | packet[2]) != pid) continue;
    const auto payload = host::PacketPayload(packet);
    if (payload.size() != host::kPayloadSize) continue;
    acquisition.OnFilterData(payload.data(), static_cast<int32_t>(payload.size()));
  }
}

}  // namespace test_support
