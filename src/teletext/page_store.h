#pragma once
// Layout of the two stores that keep every received row and X/26 packet,
// one slot per page 100..999 and subpage slot 0..49 (pages 900..999 exist
// and stay empty), and the mapping from a header's subcode to its slot.

#include <array>
#include <cstddef>
#include <cstdint>

#include "teletext/page_geometry.h"

namespace teletext {

inline constexpr int kFirstPage = 100;
// The stored pages: 100..899, every page a header can name in decimal.
inline constexpr int kLastStoredPage = 899;
// The stores' slots, 100..999: 900..999 are never written.
inline constexpr int kPageCount = 900;

constexpr bool IsStoredPage(int page) { return page >= kFirstPage && page <= kLastStoredPage; }
inline constexpr int kSubpageSlots = 50;

// PageStore: row r of a slot at 40 r; bytes 1000..1200 are never written.
inline constexpr size_t kSlotSize = 1201;
static_assert(kSlotSize > kPageRowsSize);
inline constexpr size_t kPageStride = kSubpageSlots * kSlotSize;  // 60,050
inline constexpr size_t kPageStoreSize = kPageCount * kPageStride;  // 54,045,000

// EnhancementStore: designation codes 0..14 of 39 bytes each per slot.
inline constexpr int kDesignations = 15;
inline constexpr size_t kEnhancementSlotSize = kDesignations * 39;                 // 585
inline constexpr size_t kEnhancementPageStride = kSubpageSlots * kEnhancementSlotSize;  // 29,250
inline constexpr size_t kEnhancementStoreSize = kPageCount * kEnhancementPageStride;   // 26,325,000

inline constexpr size_t kHeaderClockSize = 8;

static_assert(kPageStoreSize == 54'045'000 && kEnhancementStoreSize == 26'325'000);

constexpr size_t PageStoreOffset(int page, int slot, int row = 0) {
  return static_cast<size_t>(page - kFirstPage) * kPageStride + static_cast<size_t>(slot) * kSlotSize +
         static_cast<size_t>(row) * kPageColumns;
}

constexpr size_t EnhancementStoreOffset(int page, int slot, int designation = 0) {
  return static_cast<size_t>(page - kFirstPage) * kEnhancementPageStride +
         static_cast<size_t>(slot) * kEnhancementSlotSize + static_cast<size_t>(designation) * 39;
}

namespace detail {

// The raw subcode (S1 units, three bits of S2 as tens) read as two BCD digits
// where it is BCD, then counted from 1: subpage 0001 and 0000 share slot 0.
constexpr std::array<uint8_t, 128> MakeSubpageSlots() {
  std::array<uint8_t, 128> slots{};
  for (int raw = 0; raw < 128; ++raw) {
    const int tens = raw / 16;
    const int units = raw % 16;
    // BCD tens 1..5 become decimal; other values keep their binary value.
    int value = (tens >= 1 && tens <= 5 && units <= 9) ? tens * 10 + units : raw;
    if (value > 0) --value;
    slots[static_cast<size_t>(raw)] = static_cast<uint8_t>(value);
  }
  return slots;
}

}  // namespace detail

inline constexpr std::array<uint8_t, 128> kSubpageSlotOfSubcode = detail::MakeSubpageSlots();

constexpr int SubpageSlot(int raw_subcode) { return kSubpageSlotOfSubcode[raw_subcode & 0x7F]; }

static_assert(SubpageSlot(0x00) == 0 && SubpageSlot(0x01) == 0 && SubpageSlot(0x02) == 1);
static_assert(SubpageSlot(0x50) == 49 && SubpageSlot(0x51) == 50 && SubpageSlot(0x0A) == 9);
static_assert(SubpageSlot(0x1A) == 25 && SubpageSlot(0x26) == 25 && SubpageSlot(0x89 & 0x7F) == 8);

}  // namespace teletext
