#pragma once
// The service tables of a capture: which programs the PAT lists, which of
// their streams the PMTs mark with a teletext descriptor (0x56), and the
// names the SDT gives them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stream/packet_sync.h"

namespace stream {

// One entry of a teletext descriptor.
struct TeletextEntry {
  std::string language;    // ISO 639 code, three letters
  std::uint8_t type = 0;   // 1 initial page, 2 subtitles, 5 subtitles for the hard of hearing...
  std::uint16_t page = 0;  // magazine and page in hex digits as shown: 0x888, 0x100
};

struct Service {
  std::string name;                // 8-bit text as broadcast
  std::uint16_t service_id = 0;    // program number; 0 for a bare PID
  std::uint16_t teletext_pid = 0;
  std::vector<TeletextEntry> entries;  // empty for a bare PID
};

struct ServiceTables {
  std::vector<Service> services;  // the teletext services the tables name
  bool pat_seen = false;
  bool programs_complete = false;  // the PAT and every PMT it lists were seen
  bool complete = false;           // and the SDT too  // the PAT, every PMT it lists and the SDT were all seen
};

// Reads the tables from packets of bytes (offsets of whole packets): first
// the PAT and SDT, then the PMTs the PAT names, since a PMT may come before
// the first PAT.
ServiceTables ScanServiceTables(Bytes bytes, std::span<const std::size_t> packets);

// Whether a PES packet beginning in payload carries EBU teletext data.
bool CarriesTeletext(Bytes payload);

struct TeletextPids {
  std::vector<std::uint16_t> pids;  // ascending
  std::size_t pes_starts = 0;       // teletext PES packets begun, on all of them
};

// The PIDs whose PES packets carry teletext.
TeletextPids FindTeletextPids(Bytes bytes, std::span<const std::size_t> packets);

// DVB text (service names) to plain 8-bit: drops the character-table selector
// and the control codes.
std::string DvbTextToString(std::span<const std::uint8_t> text);

std::string BarePidName(std::uint16_t pid);

}  // namespace stream
