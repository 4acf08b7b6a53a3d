#pragma once
// A page header's address and control bits (ETS 300 706 §9.3.1), decoded
// once beside the magazine header and handed to whoever needs them: the page
// assembly, the observers, the page as shown.

#include <array>
#include <cstdint>

namespace teletext {

struct PageHeader {
  uint8_t magazine = 8;      // 1..8
  uint8_t page_units = 0;    // hex digits 0..15
  uint8_t page_tens = 0;
  uint16_t subcode = 0;      // S1..S4, 13 bits
  bool erase = false;                 // C4
  bool newsflash = false;             // C5
  bool subtitle = false;              // C6
  bool suppress_header = false;       // C7
  bool update = false;                // C8
  bool interrupted_sequence = false;  // C9
  bool inhibit_display = false;       // C10
  bool serial = false;                // C11
  // C12 C13 C14 read C12 first, 0..7 (ETS 300 706 table 32: within
  // region 0, 0 English, 1 German, ... 6 Czech/Slovak).
  uint8_t national_option = 0;
  // The page number and subcode could be corrected (the header names a page
  // that can be trusted).
  bool intact = false;

  // magazine * 100 + tens * 10 + units, hex digits landing on decimal pages
  // as the store places them (1F0 of magazine 1 is 250).
  int Page() const { return (magazine == 0 ? 8 : magazine) * 100 + page_tens * 10 + page_units; }
  bool TimeFilling() const { return page_units == 0xF && page_tens == 0xF; }
  bool ForDisplay() const { return page_units <= 9 && page_tens <= 9; }
  friend bool operator==(const PageHeader&, const PageHeader&) = default;
};

// From a header's eight Hamming 8/4 nibbles (units, tens, S1, S2+C4, S3,
// S4+C5+C6, C7..C10, C11..C14), values 0..15; intact is the caller's.
constexpr PageHeader DecodePageHeader(int magazine, const std::array<uint8_t, 8>& nibbles, bool intact) {
  PageHeader header;
  header.magazine = static_cast<uint8_t>(magazine == 0 ? 8 : magazine);
  header.page_units = nibbles[0];
  header.page_tens = nibbles[1];
  header.subcode = static_cast<uint16_t>(nibbles[2] | (nibbles[3] & 7) << 4 | nibbles[4] << 8 |
                                         (nibbles[5] & 3) << 12);
  header.erase = (nibbles[3] & 8) != 0;
  header.newsflash = (nibbles[5] & 4) != 0;
  header.subtitle = (nibbles[5] & 8) != 0;
  header.suppress_header = (nibbles[6] & 1) != 0;
  header.update = (nibbles[6] & 2) != 0;
  header.interrupted_sequence = (nibbles[6] & 4) != 0;
  header.inhibit_display = (nibbles[6] & 8) != 0;
  header.serial = (nibbles[7] & 1) != 0;
  header.national_option =
      static_cast<uint8_t>((nibbles[7] >> 1 & 1) << 2 | (nibbles[7] >> 2 & 1) << 1 | (nibbles[7] >> 3 & 1));
  header.intact = intact;
  return header;
}

}  // namespace teletext
