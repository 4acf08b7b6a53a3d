#include "render/enhancements.h"

#include "render/hamming2418.h"

namespace render {
namespace {

constexpr int32_t kColumns = 40;
constexpr int32_t kFirstRowAddress = 40;  // addresses 40..63 are row triplets
constexpr int32_t kLastRow = 24;

// Triplet modes (ETS 300 706 §12.3.1) that have an effect here.
constexpr uint32_t kModeSetActivePosition = 0x04;  // row address
constexpr uint32_t kModeAddressRow0 = 0x07;        // row address
constexpr uint32_t kModeG2Character = 0x0F;        // column address
constexpr uint32_t kModeTermination = 0x1F;        // row address

// Where G2 characters go: page rows first_row..last_marked_row are kept,
// stored from first_row on; rows after last_written_row are marked only.
struct G2Target {
  std::span<uint8_t> chars;
  std::span<uint8_t> marks;
  int32_t first_row;
  int32_t last_written_row;
  int32_t last_marked_row;
};

constexpr bool Fits(int32_t first_row, int32_t last_row, size_t cells) {
  return static_cast<size_t>((last_row - first_row) * kColumns + kColumns - 1) < cells;
}
static_assert(Fits(0, kLastRow, teletext::kSlotSize));
static_assert(Fits(kFirstSubtitleRow, kFirstSubtitleRow + 3, kSubtitleCells));

void PlaceG2(const G2Target& target, const ActivePosition& position, int32_t data) {
  const int32_t row = position.ActiveRow;
  // Rows outside the kept range set the column only. This also covers a
  // position the owner may have left out of range: it is never indexed.
  if (row < target.first_row || row > target.last_marked_row) return;
  const auto index =
      static_cast<size_t>((row - target.first_row) * kColumns + position.ActiveColumn);
  // Codes below 0x20 leave the level 1 code in place; the cell is still marked,
  // so that code is drawn through G2Map.
  if (row <= target.last_written_row && data >= 0x20) {
    target.chars[index] = static_cast<uint8_t>(data);
  }
  target.marks[index] = kG2Mark;
}

void ApplyTriplets(std::span<const uint8_t, teletext::kEnhancementSlotSize> triplets, ActivePosition& position,
                   const G2Target& target) {
  for (size_t offset = 0; offset < triplets.size(); offset += 3) {
    // Uncorrectable and never-received triplets decode to 0: address 0, mode 0,
    // which no rule below takes.
    const uint32_t value = DecodeHamming2418(triplets.data() + offset);
    const auto address = static_cast<int32_t>(value & 0x3Fu);
    const uint32_t mode = value >> 6 & 0x1Fu;
    const auto data = static_cast<int32_t>(value >> 11 & 0x7Fu);
    const bool row_triplet = address >= kFirstRowAddress;

    if (row_triplet && mode == kModeSetActivePosition) {
      // Address 40 stands for row 24, 41..63 for rows 1..23.
      position.ActiveRow = address == kFirstRowAddress ? kLastRow : address - kFirstRowAddress;
      if (data < kColumns) position.ActiveColumn = data;
    } else if (row_triplet && mode == kModeTermination) {
      // The rest of the data is still read; only the position starts over.
      position = {};
    } else if (row_triplet && mode == kModeAddressRow0) {
      position.ActiveRow = 0;
    } else if (!row_triplet && mode == kModeG2Character && address >= 1) {
      // Addresses 1..39 only: column 0 keeps what the level 1 row has there.
      position.ActiveColumn = address;
      PlaceG2(target, position, data);
    }
  }
}

}  // namespace

void ApplyEnhancements(std::span<const uint8_t, teletext::kEnhancementSlotSize> display_triplets,
                       ActivePosition& position, std::span<uint8_t, teletext::kSlotSize> display_buffer,
                       std::span<uint8_t, teletext::kSlotSize> g2_marks) {
  ApplyTriplets(display_triplets, position, {display_buffer, g2_marks, 0, kLastRow - 1, kLastRow});
}

void ApplySubtitleEnhancements(std::span<const uint8_t, teletext::kEnhancementSlotSize> subtitle_triplets,
                               ActivePosition& position,
                               std::span<uint8_t, kSubtitleCells> subtitle_rows,
                               std::span<uint8_t, kSubtitleCells> subtitle_g2_marks) {
  constexpr int32_t kLastSubtitleRow = kFirstSubtitleRow + 3;
  ApplyTriplets(
      subtitle_triplets, position,
      {subtitle_rows, subtitle_g2_marks, kFirstSubtitleRow, kLastSubtitleRow, kLastSubtitleRow});
}

}  // namespace render
