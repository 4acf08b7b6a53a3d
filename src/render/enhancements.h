#pragma once
// Level 1.5 enhancement data (packets X/26, ETS 300 706 §12.3). Only the G2
// characters are applied: they replace the level 1 code of their cell and mark
// the cell so that it is drawn through G2Map. Everything else is ignored.

#include <cstddef>
#include <cstdint>
#include <span>

#include "teletext/page_store.h"

namespace render {

// A page copy is a PageStore slot (row r, column c at r * 40 + c), its
// triplets an EnhancementStore slot (designation codes 0..14, 13 triplets of
// 3 bytes each, bytes as received): the sizes are teletext::kSlotSize and
// teletext::kEnhancementSlotSize.
// Page rows 20..23 of a subtitle page, page row 20 + r at r * 40 + c.
inline constexpr size_t kSubtitleCells = 160;
inline constexpr int kFirstSubtitleRow = 20;

// Value of a G2Marks byte whose cell is drawn through G2Map.
inline constexpr uint8_t kG2Mark = 0xFF;

// The active position of ETS 300 706 §12.3. One instance serves the viewer and
// the subtitles and is never reset between runs: a page's triplets start where
// the previous run, of either kind, left it.
struct ActivePosition {
  int32_t ActiveRow = 0;
  int32_t ActiveColumn = 0;
};

// Applies the G2 characters of a page about to be drawn. Rows 0..23 get the
// character; row 24 is marked only.
void ApplyEnhancements(std::span<const uint8_t, teletext::kEnhancementSlotSize> display_triplets,
                       ActivePosition& position, std::span<uint8_t, teletext::kSlotSize> display_buffer,
                       std::span<uint8_t, teletext::kSlotSize> g2_marks);

// The same for a subtitle page, of which only rows 20..23 are kept.
void ApplySubtitleEnhancements(std::span<const uint8_t, teletext::kEnhancementSlotSize> subtitle_triplets,
                               ActivePosition& position,
                               std::span<uint8_t, kSubtitleCells> subtitle_rows,
                               std::span<uint8_t, kSubtitleCells> subtitle_g2_marks);

}  // namespace render
