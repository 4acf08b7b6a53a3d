#pragma once
// T42: the teletext packets alone, as archives keep them: 42 bytes each (two
// address bytes, 40 data bytes) in ETS bit order, without timing. Such a file
// is read as a bare teletext PID, kT42Pid unless a PID is forced.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stream {

inline constexpr std::size_t kT42PacketSize = 42;
inline constexpr std::uint16_t kT42Pid = 0x0042;
inline constexpr std::size_t kT42PacketsPerPayload = 4;

// Whether bytes are T42 rather than anything else: a whole number of packets,
// nearly all with address bytes that are Hamming 8/4 code words.
bool LooksLikeT42(std::span<const std::uint8_t> bytes);

// T42 packets as a filter would deliver them: each a data unit of id 0x02
// in transmission bit order, four to a 184-byte payload, the last payload
// filled with stuffing units. A partial last packet is dropped.
std::vector<std::uint8_t> T42ToPayloads(std::span<const std::uint8_t> t42);
// The same into out, which holds a payload per four packets, rounded up.
void T42ToPayloads(std::span<const std::uint8_t> t42, std::span<std::uint8_t> out);

}  // namespace stream
