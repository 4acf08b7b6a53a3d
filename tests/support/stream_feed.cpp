#include "stream_feed.h"

#include "stream/ts_reader.h"

namespace test_support {

void FeedTransportStream(teletext::Acquisition& acquisition, std::span<const uint8_t> bytes, uint16_t pid) {
  for (size_t offset = 0; offset + stream::kPacketSize <= bytes.size(); offset += stream::kPacketSize) {
    const std::span<const uint8_t, stream::kPacketSize> packet(bytes.data() + offset, stream::kPacketSize);
    if (packet[0] != stream::kSyncByte || stream::Read13(packet, 1) != pid) continue;
    const auto payload = stream::PacketPayload(packet);
    if (payload.size() != stream::kPayloadSize) continue;
    acquisition.OnFilterData(payload.data(), static_cast<int32_t>(payload.size()));
  }
}

}  // namespace test_support
