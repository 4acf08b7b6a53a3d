#include "stream/t42.h"

#include <algorithm>
#include <array>

#include "stream/packet_sync.h"
#include "teletext/hamming.h"
#include "teletext/packet_decoder.h"

namespace stream {
namespace {

// Data units made from T42 packets: EBU teletext, field parity 1 with the
// line left undefined (T42 does not keep it), the framing code.
using teletext::kDataUnitLength;
using teletext::kDataUnitSize;
using teletext::kDataUnitStuffing;
using teletext::kDataUnitTeletext;
constexpr std::uint8_t kFieldLine = 0xE0;
constexpr std::uint8_t kFramingCode = 0xE4;
static_assert(kT42PacketsPerPayload * kDataUnitSize == kPayloadSize);

// Hamming 8/4 code words in ETS bit order, for 0..15.
constexpr std::array<std::uint8_t, 16> kHamming84Codes = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73,
                                                          0x38, 0x2F, 0xD0, 0xC7, 0x8C, 0x9B,
                                                          0xA1, 0xB6, 0xFD, 0xEA};
static_assert(teletext::kHamming84[0x49] == 2 && teletext::kHamming84[0xB6] == 13);

bool IsHamming84Code(std::uint8_t byte) {
  return kHamming84Codes[teletext::kHamming84[byte]] == byte;
}

}  // namespace

bool LooksLikeT42(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() % kT42PacketSize != 0) return false;
  // Reception errors leave a few addresses damaged; text or noise has
  // hardly any code-word pairs at all.
  std::size_t good = 0;
  const std::size_t packets = bytes.size() / kT42PacketSize;
  for (std::size_t at = 0; at < bytes.size(); at += kT42PacketSize) {
    if (IsHamming84Code(bytes[at]) && IsHamming84Code(bytes[at + 1])) ++good;
  }
  return good * 10 >= packets * 9;
}

void T42ToPayloads(std::span<const std::uint8_t> t42, std::span<std::uint8_t> out) {
  const std::size_t packets = t42.size() / kT42PacketSize;
  const std::size_t payloads = (packets + kT42PacketsPerPayload - 1) / kT42PacketsPerPayload;
  if (out.size() < payloads * kPayloadSize) return;
  for (std::size_t unit = 0; unit < payloads * kT42PacketsPerPayload; ++unit) {
    std::uint8_t* data_unit = out.data() + unit * kDataUnitSize;
    if (unit >= packets) {  // stuffing to the payload's end
      std::fill_n(data_unit, kDataUnitSize, 0xFF);
      data_unit[1] = kDataUnitLength;
      data_unit[0] = kDataUnitStuffing;
      continue;
    }
    data_unit[0] = kDataUnitTeletext;
    data_unit[1] = kDataUnitLength;
    data_unit[2] = kFieldLine;
    data_unit[3] = kFramingCode;
    teletext::ReverseBitsOfEachByte(t42.data() + unit * kT42PacketSize, data_unit + 4,
                                    kT42PacketSize);
  }
}

std::vector<std::uint8_t> T42ToPayloads(std::span<const std::uint8_t> t42) {
  const std::size_t packets = t42.size() / kT42PacketSize;
  std::vector<std::uint8_t> out((packets + kT42PacketsPerPayload - 1) / kT42PacketsPerPayload *
                                kPayloadSize);
  T42ToPayloads(t42, out);
  return out;
}

}  // namespace stream
