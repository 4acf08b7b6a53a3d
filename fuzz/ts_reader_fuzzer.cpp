// Arbitrary bytes as a capture file for the stand-in host's stream reader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream/ts_reader.h"

namespace {

// The same bytes in pieces of a size the input picks, as a pipe gives them.
class Pieces final : public stream::ByteSource {
 public:
  Pieces(const uint8_t* data, size_t size, size_t piece) : m_data(data), m_size(size), m_piece(piece) {}
  std::ptrdiff_t Read(std::uint8_t* into, std::size_t size) override {
    size_t n = m_size - m_at;
    if (n > size) n = size;
    if (n > m_piece) n = m_piece;
    for (size_t i = 0; i < n; ++i) into[i] = m_data[m_at + i];
    m_at += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_piece;
  size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto stream = stream::TransportStream::Read(std::vector<uint8_t>(data, data + size));
  for (const stream::Service& service : stream.services()) {
    const auto payloads = stream.Payloads(service.teletext_pid);
    volatile uint8_t sink = 0;
    for (const auto& payload : payloads) sink = sink ^ payload.bytes[0] ^ payload.bytes[183];
  }
  if (size > 2) {
    const auto forced = stream::TransportStream::Read(std::vector<uint8_t>(data, data + size),
                                                    static_cast<uint16_t>((data[0] << 8 | data[1]) & 0x1FFF));
    (void)forced.Payloads(static_cast<uint16_t>((data[0] << 8 | data[1]) & 0x1FFF));
  }
  if (size > 1) {
    Pieces source(data, size, 1 + data[size - 1] % 200);
    stream::StreamReader reader(source);
    if (reader.Open() == stream::ReadError::kNone) {
      reader.Select(reader.services().front().teletext_pid);
      volatile uint8_t sink = 0;
      for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) sink = sink ^ batch.back().bytes[183];
    }
  }
  return 0;
}
