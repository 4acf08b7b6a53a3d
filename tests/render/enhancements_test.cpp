#include "render/enhancements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "stored_triplets.h"

namespace render {
namespace {

using test::EnhancementData;
using test::StoredTriplet;
using ttxenc::Triplet;

constexpr unsigned kSetActivePosition = 0x04;
constexpr unsigned kAddressRow0 = 0x07;
constexpr unsigned kG2Character = 0x0F;
constexpr unsigned kTermination = 0x1F;

// What the level 1 rows hold in every cell before the triplets are applied.
constexpr uint8_t kLevel1Code = 'X';

using Writes = std::vector<std::pair<size_t, uint8_t>>;
using Marks = std::vector<size_t>;

template <size_t N>
struct Cells {
  std::array<uint8_t, N> chars;
  std::array<uint8_t, N> marks{};
  Cells() { chars.fill(kLevel1Code); }

  Writes Written() const {
    Writes writes;
    for (size_t i = 0; i < N; ++i) {
      if (chars[i] != kLevel1Code) writes.emplace_back(i, chars[i]);
    }
    return writes;
  }
  Marks Marked() const {
    Marks marked;
    for (size_t i = 0; i < N; ++i) {
      if (marks[i] != 0) marked.push_back(i);
    }
    return marked;
  }
};
using Page = Cells<teletext::kSlotSize>;
using SubtitlePage = Cells<kSubtitleCells>;

void Apply(const std::array<uint8_t, teletext::kEnhancementSlotSize>& triplets, ActivePosition& position,
           Page& page) {
  ApplyEnhancements(triplets, position, page.chars, page.marks);
}
void Apply(const std::array<uint8_t, teletext::kEnhancementSlotSize>& triplets, ActivePosition& position,
           SubtitlePage& page) {
  ApplySubtitleEnhancements(triplets, position, page.chars, page.marks);
}

void ExpectPosition(const ActivePosition& position, int32_t row, int32_t column) {
  EXPECT_EQ(position.ActiveRow, row);
  EXPECT_EQ(position.ActiveColumn, column);
}

TEST(Enhancements, ViewerCases) {
  struct Case {
    const char* what;
    ActivePosition start;
    std::vector<uint32_t> triplets;
    Writes writes;
    Marks marks;
    ActivePosition end;
  };
  const Case kCases[] = {
      {"G2 character at the set position",
       {},
       {Triplet(45, kSetActivePosition, 10), Triplet(12, kG2Character, 0x41)},
       {{5 * 40 + 12, 0x41}},
       {5 * 40 + 12},
       {5, 12}},
      {"row 24 is marked, not written",
       {},
       {Triplet(40, kSetActivePosition, 10), Triplet(12, kG2Character, 0x41)},
       {},
       {24 * 40 + 12},
       {24, 12}},
      {"data below 0x20 marks the level 1 code",
       {},
       {Triplet(45, kSetActivePosition, 10), Triplet(12, kG2Character, 0x15)},
       {},
       {5 * 40 + 12},
       {5, 12}},
      {"row 23, column 39, data 0x7F",
       {},
       {Triplet(63, kSetActivePosition, 0), Triplet(39, kG2Character, 0x7F)},
       {{23 * 40 + 39, 0x7F}},
       {23 * 40 + 39},
       {23, 39}},
      {"column address 0 takes nothing",
       {},
       {Triplet(45, kSetActivePosition, 10), Triplet(0, kG2Character, 0x41)},
       {},
       {},
       {5, 10}},
      {"data 40 sets the row only", {3, 7}, {Triplet(50, kSetActivePosition, 40)}, {}, {}, {10, 7}},
      {"data 127 sets the row only",
       {3, 7},
       {Triplet(41, kSetActivePosition, 127)},
       {},
       {},
       {1, 7}},
      {"termination resets the position and reading goes on",
       {},
       {Triplet(45, kSetActivePosition, 10), Triplet(50, kTermination, 0),
        Triplet(12, kG2Character, 0x41)},
       {{12, 0x41}},
       {12},
       {0, 12}},
      {"address row 0 keeps the column",
       {},
       {Triplet(45, kSetActivePosition, 10), Triplet(63, kAddressRow0, 0)},
       {},
       {},
       {0, 10}},
      {"column triplets before any row triplet use the carried row",
       {7, 20},
       {Triplet(30, kG2Character, 0x20)},
       {{7 * 40 + 30, 0x20}},
       {7 * 40 + 30},
       {7, 30}},
      {"all-zero data changes nothing", {7, 9}, {}, {}, {}, {7, 9}},
      {"other modes are ignored",
       {2, 3},
       {Triplet(12, 0x11, 0x41),             // G0 character with diacritical mark
        Triplet(12, 0x1F, 0x41),             // the same, mark 15
        Triplet(45, kG2Character, 0x41),     // mode 0x0F on a row address
        Triplet(12, kSetActivePosition, 5),  // mode 0x04 on a column address
        Triplet(12, kAddressRow0, 5),        // mode 0x07 on a column address
        Triplet(40, 0x00, 5),                // full screen colour
        Triplet(41, 0x01, 5),                // full row colour
        Triplet(10, 0x00, 3),                // foreground colour
        Triplet(45, 0x11, 0)},               // object invocation
       {},
       {},
       {2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::array<uint8_t, teletext::kEnhancementSlotSize> data{};
    for (size_t i = 0; i < c.triplets.size(); ++i) {
      const auto bytes = StoredTriplet(c.triplets[i]);
      std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(3 * i));
    }
    Page page;
    ActivePosition position = c.start;
    Apply(data, position, page);
    EXPECT_EQ(page.Written(), c.writes);
    EXPECT_EQ(page.Marked(), c.marks);
    ExpectPosition(position, c.end.ActiveRow, c.end.ActiveColumn);
  }
}

TEST(Enhancements, SingleErrorsAreCorrectedAndDoubleErrorsSkipped) {
  auto data =
      EnhancementData({Triplet(45, kSetActivePosition, 10), Triplet(12, kG2Character, 0x41)});
  data[1] ^= 0x10;  // one bit of the set-active-position triplet
  {
    Page page;
    ActivePosition position;
    Apply(data, position, page);
    EXPECT_EQ(page.Written(), (Writes{{5 * 40 + 12, 0x41}}));
  }
  data[2] ^= 0x01;  // a second bit: now the G2 character lands on row 0
  {
    Page page;
    ActivePosition position;
    Apply(data, position, page);
    EXPECT_EQ(page.Written(), (Writes{{12, 0x41}}));
  }
}

TEST(Enhancements, PositionCarriesFromOneRunToTheNext) {
  ActivePosition position;
  Page first;
  Apply(EnhancementData({Triplet(45, kSetActivePosition, 10)}), position, first);
  Page second;
  Apply(EnhancementData({Triplet(12, kG2Character, 0x41)}), position, second);
  EXPECT_EQ(second.Written(), (Writes{{5 * 40 + 12, 0x41}}));
}

TEST(SubtitleEnhancements, OnlyRows20To23AreKept) {
  struct Case {
    int32_t row;
    Marks marks;  // the character is written exactly where the mark is
  };
  const Case kCases[] = {{0, {}}, {19, {}}, {20, {5}}, {22, {2 * 40 + 5}}, {23, {3 * 40 + 5}},
                         {24, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    SubtitlePage page;
    ActivePosition position{c.row, 0};
    Apply(EnhancementData({Triplet(5, kG2Character, 0x41)}), position, page);
    EXPECT_EQ(page.Marked(), c.marks);
    Writes writes;
    for (const size_t index : c.marks) writes.emplace_back(index, 0x41);
    EXPECT_EQ(page.Written(), writes);
    ExpectPosition(position, c.row, 5);
  }
}

TEST(SubtitleEnhancements, ShareThePositionWithTheViewer) {
  ActivePosition position;
  Page viewer;
  Apply(EnhancementData({Triplet(62, kSetActivePosition, 0)}), position, viewer);
  SubtitlePage subtitles;
  Apply(EnhancementData({Triplet(5, kG2Character, 0x41), Triplet(50, kTermination, 0)}), position,
        subtitles);
  EXPECT_EQ(subtitles.Written(), (Writes{{2 * 40 + 5, 0x41}}));
  Page next;
  Apply(EnhancementData({Triplet(7, kG2Character, 0x42)}), position, next);
  EXPECT_EQ(next.Written(), (Writes{{7, 0x42}}));
}

// Every 18-bit value, in a fixed shuffled order so that positions of all kinds
// meet G2 characters, through both operations sharing one position. The
// buffers sit between guard bytes that must stay untouched.
TEST(Enhancements, NoTripletReachesOutsideTheBuffers) {
  constexpr size_t kGuard = 64;
  constexpr uint8_t kGuardByte = 0xA5;
  std::vector<uint32_t> values(1u << 18);
  std::iota(values.begin(), values.end(), 0u);
  std::shuffle(values.begin(), values.end(), std::mt19937(2418));

  std::array<uint8_t, kGuard + teletext::kSlotSize + kGuard> page_chars;
  std::array<uint8_t, kGuard + teletext::kSlotSize + kGuard> page_marks;
  std::array<uint8_t, kGuard + kSubtitleCells + kGuard> subtitle_chars;
  std::array<uint8_t, kGuard + kSubtitleCells + kGuard> subtitle_marks;
  for (auto* buffer : {page_chars.data(), page_marks.data()}) {
    std::fill_n(buffer, page_chars.size(), kGuardByte);
  }
  for (auto* buffer : {subtitle_chars.data(), subtitle_marks.data()}) {
    std::fill_n(buffer, subtitle_chars.size(), kGuardByte);
  }
  std::span<uint8_t, teletext::kSlotSize> chars(page_chars.data() + kGuard, teletext::kSlotSize);
  std::span<uint8_t, teletext::kSlotSize> marks(page_marks.data() + kGuard, teletext::kSlotSize);
  std::span<uint8_t, kSubtitleCells> rows(subtitle_chars.data() + kGuard, kSubtitleCells);
  std::span<uint8_t, kSubtitleCells> row_marks(subtitle_marks.data() + kGuard, kSubtitleCells);
  std::fill(chars.begin(), chars.end(), kLevel1Code);
  std::fill(marks.begin(), marks.end(), uint8_t{0});
  std::fill(rows.begin(), rows.end(), kLevel1Code);
  std::fill(row_marks.begin(), row_marks.end(), uint8_t{0});

  ActivePosition position;
  bool subtitle_run = false;
  for (size_t first = 0; first < values.size(); first += teletext::kEnhancementSlotSize / 3) {
    std::array<uint8_t, teletext::kEnhancementSlotSize> data{};
    const size_t last = std::min(values.size(), first + teletext::kEnhancementSlotSize / 3);
    for (size_t i = first; i < last; ++i) {
      const auto bytes = StoredTriplet(values[i]);
      std::copy(bytes.begin(), bytes.end(),
                data.begin() + static_cast<std::ptrdiff_t>(3 * (i - first)));
    }
    if (subtitle_run) {
      ApplySubtitleEnhancements(data, position, rows, row_marks);
    } else {
      ApplyEnhancements(data, position, chars, marks);
    }
    subtitle_run = !subtitle_run;
    ASSERT_GE(position.ActiveRow, 0);
    ASSERT_LE(position.ActiveRow, 24);
    ASSERT_GE(position.ActiveColumn, 0);
    ASSERT_LE(position.ActiveColumn, 39);
  }

  auto guards_intact = [&](const auto& buffer, size_t cells) {
    return std::all_of(buffer.begin(), buffer.begin() + kGuard,
                       [&](uint8_t b) { return b == kGuardByte; }) &&
           std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(kGuard + cells), buffer.end(),
                       [&](uint8_t b) { return b == kGuardByte; });
  };
  EXPECT_TRUE(guards_intact(page_chars, teletext::kSlotSize));
  EXPECT_TRUE(guards_intact(page_marks, teletext::kSlotSize));
  EXPECT_TRUE(guards_intact(subtitle_chars, kSubtitleCells));
  EXPECT_TRUE(guards_intact(subtitle_marks, kSubtitleCells));

  // Written cells hold G2 codes and are marked; rows 24 and up are never written.
  auto consistent = [](std::span<const uint8_t> cell_chars, std::span<const uint8_t> cell_marks,
                       size_t writable) {
    for (size_t i = 0; i < cell_chars.size(); ++i) {
      if (cell_marks[i] != 0 && cell_marks[i] != kG2Mark) return false;
      if (cell_chars[i] == kLevel1Code) continue;
      if (i >= writable || cell_chars[i] < 0x20 || cell_chars[i] > 0x7F ||
          cell_marks[i] != kG2Mark) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(consistent(chars, marks, 24 * 40));
  EXPECT_TRUE(consistent(rows, row_marks, kSubtitleCells));
  EXPECT_GT(std::count(marks.begin(), marks.end(), kG2Mark), 0);
  EXPECT_GT(std::count(row_marks.begin(), row_marks.end(), kG2Mark), 0);
}

}  // namespace
}  // namespace render
