#pragma once
// The sizes of a teletext page as every layer counts them (ETS 300 706 §9):
// 40 columns; rows 0 (the header) to 23 on screen, row 24 the Fastext row
// below them; packets X/0..X/24 carry one row each.

#include <cstddef>

namespace teletext {

inline constexpr int kPageColumns = 40;
inline constexpr int kPageRows = 25;         // rows 0..24
inline constexpr int kScreenRows = 24;       // rows 0..23
inline constexpr int kFastextRow = 24;  // named beside the others, though nothing reads it yet
inline constexpr int kHeaderCodedBytes = 8;  // row 0's address and control bytes
inline constexpr int kHeaderClockColumn = 32;  // the last eight header characters
inline constexpr size_t kPageRowsSize = static_cast<size_t>(kPageRows) * kPageColumns;  // 1,000

}  // namespace teletext
