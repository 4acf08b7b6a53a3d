/*
 * Checks PSI sections against their CRC, with a table worked out at compile time, and cuts the
 * header and CRC off those that pass.
 */
#include "stream/sections.h"

#include <array>

namespace stream {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  return table;
}

constexpr auto kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x04C11DB7u && kCrcTable[255] == 0xB1F740B4u);

}  // namespace

std::uint32_t SectionCrc32(std::span<const std::uint8_t> data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // The byte shifted out at the top, mixed with the new one, picks the entry.
  for (const std::uint8_t byte : data) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
  return crc;
}

std::optional<Bytes> SectionBody(Bytes section, std::uint8_t table_id) {
  // Room for the 8-byte header and 4-byte CRC, so size() - 12 can't wrap; exactly 12 bytes give an
  // empty body.
  if (section.size() < 12 || section[0] != table_id) return std::nullopt;
  if ((section[1] & 0x80) == 0) return std::nullopt;  // short form
  if ((section[5] & 0x01) == 0) return std::nullopt;  // not yet applicable
  if (SectionCrc32(section) != 0) return std::nullopt;
  return section.subspan(8, section.size() - 12);
}

}  // namespace stream
