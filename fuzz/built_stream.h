#pragma once
// A transport stream built from fuzz bytes by the encoder: a PAT, PMTs and
// an SDT with correct lengths and CRCs, naming one to four teletext PIDs
// whose descriptors the bytes fill, and PES packets of teletext packets with
// valid addresses (page headers, rows, triplet packets, raw packets), so that
// the readers and decoders get past the checks that random bytes stop at.
// Nothing here throws: every value is brought into the encoder's range.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoder/packet.h"
#include "encoder/pes.h"
#include "encoder/ts_muxer.h"

namespace fuzz {

// The input read front to back; zeros once it has run out.
class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Take() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::uint16_t Take16() { return static_cast<std::uint16_t>(Take() << 8 | Take()); }
  bool empty() const { return m_at >= m_size; }
  std::span<const std::uint8_t> Rest() const { return {m_data + m_at, m_size - m_at}; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

namespace detail {

// Real codes and a few the tables do not know.
constexpr std::array<const char*, 8> kLanguages = {"eng", "fra", "deu", "ara", "rus", "gre", "zzz", "\x01\xff\x7f"};

inline ttxenc::TeletextPageRef PageRef(FuzzBytes& in) {
  ttxenc::TeletextPageRef ref;
  const std::uint8_t kind = in.Take();
  ref.type = static_cast<std::uint8_t>(kind & 0x1F);
  ref.magazine = 1 + (kind >> 5);
  ref.page = in.Take();
  ref.language = detail::kLanguages[in.Take() % kLanguages.size()];
  return ref;
}

inline std::string Text(FuzzBytes& in, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(in.Take() & 0x7F));
  return text;
}

inline ttxenc::DataUnit Unit(FuzzBytes& in) {
  const std::uint8_t kind = in.Take();
  const std::uint8_t unit_id = (kind & 0x80) ? ttxenc::kUnitSubtitle : ttxenc::kUnitTeletext;
  const int magazine = 1 + (kind >> 4 & 0x07);
  switch (kind & 0x0F) {
    case 0:
    case 1:
    case 2: {
      ttxenc::PageHeader header;
      header.magazine = magazine;
      header.page = in.Take();
      header.subcode = static_cast<std::uint16_t>(in.Take16() & 0x3F7F);
      header.control = static_cast<std::uint16_t>(in.Take16() & 0x7FF0);
      header.text = Text(in, in.Take() % 33);
      return ttxenc::EncodeHeader(header, unit_id);
    }
    case 3:
    case 4: {
      std::array<std::uint32_t, 13> triplets;
      const int packet = 26 + in.Take() % 4;
      const int designation = in.Take() % 16;
      for (std::uint32_t& triplet : triplets) triplet = (std::uint32_t{in.Take()} << 16 | in.Take16()) & 0x3FFFF;
      return ttxenc::EncodeTripletPacket(magazine, packet, designation, triplets, unit_id);
    }
    case 5: {
      std::array<std::uint8_t, 40> bytes;
      for (std::uint8_t& byte : bytes) byte = in.Take();
      return ttxenc::EncodeRawPacket(magazine, in.Take() % 32, bytes, unit_id);
    }
    case 6:
      return ttxenc::StuffingUnit();
    default:
      return ttxenc::EncodeRow(magazine, 1 + in.Take() % 25, Text(in, 40), unit_id);
  }
}

}  // namespace detail

// Input: one byte of layout (bit 0 bare, bit 1 PCR, bits 2-3 teletext PIDs
// less one, bit 4 a second program, bit 5 M2TS), for each PID its number and
// descriptor entries, then PES packets until the bytes run out, each a byte
// of PID and unit count, a byte of PTS step, and its units. The stream stops
// growing at about max_size bytes, whatever is left of the input.
inline std::vector<std::uint8_t> BuildStream(FuzzBytes& in, std::size_t max_size) {
  const std::uint8_t layout = in.Take();
  ttxenc::MuxOptions options;
  options.bare = (layout & 0x01) != 0;
  options.pcr = (layout & 0x02) != 0;
  options.ids.version = static_cast<std::uint8_t>(in.Take() & 0x1F);
  std::vector<ttxenc::Service> services(1 + (layout >> 4 & 1));
  const std::size_t pids = 1 + (layout >> 2 & 3);
  for (std::size_t i = 0; i < services.size(); ++i) {
    services[i].service_id = static_cast<std::uint16_t>(1 + i);
    services[i].pmt_pid = static_cast<std::uint16_t>(0x1000 + i);
    services[i].name = i == 0 ? "One" : "";
  }
  // PIDs 0x100 to 0x10F: two streams now and then share one.
  for (std::size_t i = 0; i < pids; ++i) {
    const std::uint8_t shape = in.Take();
    const auto pid = static_cast<std::uint16_t>(0x100 + (shape & 0x0F));
    std::vector<ttxenc::TeletextPageRef> refs(shape >> 4 & 3);
    for (ttxenc::TeletextPageRef& ref : refs) ref = detail::PageRef(in);
    ttxenc::Service& service = services[i % services.size()];
    if (i < services.size()) {
      service.teletext_pid = pid;
      service.pages = std::move(refs);
    } else {
      service.more_teletext.push_back({pid, std::move(refs)});
    }
  }
  // Every stream that carries PES packets: the first of each program, then the others.
  std::vector<std::pair<std::size_t, std::uint16_t>> targets;
  for (std::size_t i = 0; i < services.size(); ++i) targets.emplace_back(i, services[i].teletext_pid);
  for (std::size_t i = 0; i < services.size(); ++i) {
    for (const ttxenc::TeletextStream& more : services[i].more_teletext) targets.emplace_back(i, more.pid);
  }
  ttxenc::TsMuxer muxer(services, options);
  std::uint64_t pts = 10 * ttxenc::kPtsPerSecond;
  std::vector<ttxenc::DataUnit> units;
  if (!options.bare) muxer.AddTables();
  while (!in.empty() && muxer.Bytes().size() < max_size) {
    const std::uint8_t shape = in.Take();
    const auto& [service, pid] = targets[(shape >> 4) % targets.size()];
    // A step back now and then: a damaged or a wrapping PTS.
    const std::uint8_t step = in.Take();
    pts += step == 0xFF ? (std::uint64_t{1} << 33) - ttxenc::kPtsPerSecond : step * ttxenc::kPtsPerFrame / 16;
    units.clear();
    for (std::size_t i = 0; i < 1u + (shape & 0x0F); ++i) units.push_back(detail::Unit(in));
    if (pid == services[service].teletext_pid) {
      muxer.AddTeletext(service, units, pts);
    } else {
      muxer.AddPes(pid, ttxenc::EncodePes(units, pts));
    }
  }
  std::vector<std::uint8_t> bytes = muxer.TakeBytes();
  return (layout & 0x20) != 0 ? ttxenc::ToM2ts(bytes) : bytes;
}

}  // namespace fuzz
