#include "ttxgen/damage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "encoder/ts_muxer.h"
#include "stream/ts_reader.h"
#include "ttxgen/random.h"

namespace ttxgen {

namespace {

constexpr size_t kPacket = ttxenc::kTsPacketSize;
constexpr size_t kPayload = kPacket - 4;

constexpr double kLossRate = 1.0 / 25;
constexpr double kRepeatRate = 1.0 / 50;
constexpr double kTruncationRate = 1.0 / 3;
constexpr uint64_t kMaxLeadingAdaptation = 12;  // bytes of the first packet's field, its length byte too

uint16_t Pid(const uint8_t* packet) { return static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]); }
bool UnitStart(const uint8_t* packet) { return (packet[1] & 0x40) != 0; }

using Packet = std::array<uint8_t, kPacket>;

// A packet of the PID carrying these payload bytes, with an adaptation field
// of stuffing in front to fill it up to 184.
Packet PackPayload(const Packet& model, bool unit_start, std::span<const uint8_t> payload) {
  Packet packet = model;
  packet[1] = static_cast<uint8_t>((packet[1] & 0x9F) | (unit_start ? 0x40 : 0));
  const size_t field = kPayload - payload.size();  // length byte included
  if (field == 0) {
    packet[3] = static_cast<uint8_t>((packet[3] & 0xCF) | 0x10);
  } else {
    packet[3] = static_cast<uint8_t>((packet[3] & 0xCF) | 0x30);
    packet[4] = static_cast<uint8_t>(field - 1);
    if (field > 1) {
      packet[5] = 0x00;  // no flags
      std::fill(packet.begin() + 6, packet.begin() + 4 + static_cast<std::ptrdiff_t>(field), 0xFF);
    }
  }
  std::copy(payload.begin(), payload.end(), packet.begin() + 4 + static_cast<std::ptrdiff_t>(field));
  return packet;
}

class Damager {
 public:
  Damager(std::span<const uint16_t> pids, const TransportDamage& damage, uint64_t until_pts, uint64_t seed)
      : m_pids(pids.begin(), pids.end()), m_damage(damage), m_until(until_pts), m_random(seed) {}

  std::vector<uint8_t> Run(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    out.reserve(in.size() + in.size() / 8);
    for (size_t at = 0; at + kPacket <= in.size(); at += kPacket) {
      const uint8_t* packet = in.data() + at;
      const auto pid = std::find(m_pids.begin(), m_pids.end(), Pid(packet));
      if (pid == m_pids.end()) {
        out.insert(out.end(), packet, packet + kPacket);
        continue;
      }
      State& state = m_states[static_cast<size_t>(pid - m_pids.begin())];
      if (UnitStart(packet)) Flush(state, out);
      Packet copy;
      std::memcpy(copy.data(), packet, kPacket);
      state.pes.push_back(copy);
    }
    for (State& state : m_states) Flush(state, out);
    return out;
  }

  const DamageReport& report() const { return m_report; }

 private:
  struct State {
    std::vector<Packet> pes;  // the packets of the PES being collected
    uint8_t next_continuity = 0;
    bool renumber = false;  // counters run on from re-packed packets
  };

  void Flush(State& state, std::vector<uint8_t>& out) {
    if (state.pes.empty()) return;
    std::vector<Packet> packets = std::move(state.pes);
    state.pes.clear();
    const auto pts = stream::ReadPesPts(stream::PacketPayload(packets.front()));
    if (!pts || static_cast<uint64_t>(*pts) < m_until) {
      Damage(packets, state);
    } else {
      Renumber(packets, state);
    }
    for (const Packet& packet : packets) out.insert(out.end(), packet.begin(), packet.end());
  }

  static void Renumber(std::vector<Packet>& packets, State& state) {
    if (!state.renumber) return;
    for (Packet& packet : packets) {
      packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | state.next_continuity);
      state.next_continuity = static_cast<uint8_t>((state.next_continuity + 1) & 0x0F);
    }
  }

  void Damage(std::vector<Packet>& packets, State& state) {
    if (m_damage.truncated_pes && packets.size() > 1 && m_random.Chance(kTruncationRate)) {
      packets.resize(1 + static_cast<size_t>(m_random.Below(packets.size() - 1)));
      ++m_report.truncated_pes;
    }
    if (m_damage.adaptation_fields) {
      Repack(packets);
      state.renumber = true;
    }
    Renumber(packets, state);  // before any loss, which must show as a jump
    if (m_damage.discontinuities) {
      std::vector<Packet> kept;
      for (const Packet& packet : packets) {
        if (m_random.Chance(kLossRate)) {
          ++m_report.lost_packets;
          continue;
        }
        kept.push_back(packet);
        if (m_random.Chance(kRepeatRate)) {
          kept.push_back(packet);  // a repeat keeps its counter
          ++m_report.repeated_packets;
        }
      }
      packets = std::move(kept);
    }
  }

  // The PES's bytes again, the first packet carrying an adaptation field of
  // 1 to 12 bytes, the last one filled up with stuffing.
  void Repack(std::vector<Packet>& packets) {
    std::vector<uint8_t> pes;
    for (const Packet& packet : packets) {
      const auto payload = stream::PacketPayload(packet);
      pes.insert(pes.end(), payload.begin(), payload.end());
    }
    const Packet model = packets.front();
    packets.clear();
    size_t at = 0;
    size_t room = kPayload - (1 + static_cast<size_t>(m_random.Below(kMaxLeadingAdaptation)));
    while (at < pes.size()) {
      const size_t take = std::min(room, pes.size() - at);
      packets.push_back(PackPayload(model, at == 0, std::span(pes).subspan(at, take)));
      if (take < kPayload) ++m_report.adaptation_fields;
      at += take;
      room = kPayload;
    }
  }

  std::vector<uint16_t> m_pids;
  std::vector<State> m_states = std::vector<State>(m_pids.size());
  TransportDamage m_damage;
  uint64_t m_until;
  Random m_random;
  DamageReport m_report;
};

}  // namespace

std::optional<TransportDamage> ParseTransportDamage(std::string_view list) {
  TransportDamage damage;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "discontinuities") {
      damage.discontinuities = true;
    } else if (name == "adaptation") {
      damage.adaptation_fields = true;
    } else if (name == "truncated") {
      damage.truncated_pes = true;
    } else {
      return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
    if (list.empty()) return std::nullopt;
  }
  if (!damage.Any()) return std::nullopt;
  return damage;
}

DamageReport DamageTransportStream(std::vector<uint8_t>& bytes, std::span<const uint16_t> pids,
                                   const TransportDamage& damage, uint64_t until_pts, uint64_t seed) {
  if (!damage.Any()) return {};
  Damager damager(pids, damage, until_pts, seed);
  bytes = damager.Run(bytes);
  return damager.report();
}

}  // namespace ttxgen
