#include "render/display_page.h"

#include <algorithm>
#include <bit>

#include "render/hamming2418.h"
#include "render/palette.h"

// The page is built in three passes over fixed arrays, nothing allocated:
// the level 1 rows (ETS 300 706 §12.2), then the X/26 triplets on top of them
// (§12.3, as a level 2.5 decoder without objects and DRCS applies them), then
// the sizes the triplets changed. Colours stay colour map entries until the
// end, so that the row and screen colours behind transparent entries can be
// resolved once they are all known. It is built for every transmission
// ttxdump follows and every redraw of the viewer, so each pass skips what a
// page without them does not need: rows without spacing attributes, the
// triplets of a page without any, the sizes of rows that are all normal.

namespace render {
namespace {

constexpr int kColumns = teletext::kPageColumns;
constexpr int kRows = teletext::kPageRows;
constexpr int kLastDoubleHeightRow = 22;  // double height needs a row below it within 1..23
constexpr int kLabelColumns = 6;

// Spacing attributes (ETS 300 706 §12.2).
constexpr uint8_t kFlash = 0x08;
constexpr uint8_t kSteady = 0x09;
constexpr uint8_t kEndBox = 0x0A;
constexpr uint8_t kStartBox = 0x0B;
constexpr uint8_t kNormalSize = 0x0C;
constexpr uint8_t kDoubleHeight = 0x0D;
constexpr uint8_t kDoubleWidth = 0x0E;
constexpr uint8_t kDoubleSize = 0x0F;
constexpr uint8_t kConceal = 0x18;
constexpr uint8_t kContiguousMosaics = 0x19;
constexpr uint8_t kSeparatedMosaics = 0x1A;
constexpr uint8_t kBlackBackground = 0x1C;
constexpr uint8_t kNewBackground = 0x1D;
constexpr uint8_t kHoldMosaics = 0x1E;
constexpr uint8_t kReleaseMosaics = 0x1F;
constexpr uint8_t kSpace = 0x20;

constexpr bool IsAlphaColour(uint8_t code) { return code <= 0x07; }
constexpr bool IsMosaicColour(uint8_t code) { return code >= 0x10 && code <= 0x17; }

// X/26 triplet modes (ETS 300 706 §12.3.1).
constexpr uint32_t kFirstRowAddress = 40;
constexpr uint32_t kRowFullScreenColour = 0x00;
constexpr uint32_t kRowFullRowColour = 0x01;
constexpr uint32_t kRowSetActivePosition = 0x04;
constexpr uint32_t kRowAddressRow0 = 0x07;
constexpr uint32_t kRowFirstObjectDefinition = 0x15;
constexpr uint32_t kRowLastObjectDefinition = 0x17;
constexpr uint32_t kRowTermination = 0x1F;
constexpr uint32_t kColumnForeground = 0x00;
constexpr uint32_t kColumnBlockMosaic = 0x01;
constexpr uint32_t kColumnLineDrawing = 0x02;  // G3 at level 1.5
constexpr uint32_t kColumnBackground = 0x03;
constexpr uint32_t kColumnFlash = 0x07;
constexpr uint32_t kColumnG0 = 0x09;
constexpr uint32_t kColumnSmoothMosaic = 0x0B;  // G3 at level 2.5
constexpr uint32_t kColumnDisplayAttributes = 0x0C;
constexpr uint32_t kColumnG2 = 0x0F;
constexpr uint32_t kColumnG0NoMark = 0x10;

// What a Covered cell is covered by.
enum class Cover : uint8_t { kNone, kRight, kBelow, kBelowRight };

// A background entry that stands for the row colour (black background
// colour substitution); colour map entries are 0..31.
constexpr uint8_t kRowColourEntry = 0xFE;

// Colour table remapping (ETS 300 706 §9.4.2): the CLUTs of the level 1
// foreground and background colours.
constexpr std::array<uint8_t, 8> kForegroundClut{0, 0, 0, 1, 1, 2, 2, 2};
constexpr std::array<uint8_t, 8> kBackgroundClut{0, 1, 2, 1, 2, 1, 2, 3};

constexpr uint8_t kLabelYellow = 3;  // CLUT 0, which no page redefines

// One X/28/0, X/28/4, M/29/0 or M/29/4 packet (format 1, ETS 300 706
// §9.4.2), read as one bit stream over its 13 triplets, D1 of the first first.
struct Extension {
  bool valid = false;
  uint8_t designation = 0;  // default G0/G2 set and national option, table 32
  bool has_colours = false;  // entries 16..31 (designation 0 only)
  std::array<ui::Rgb, 16> colours{};
  uint8_t screen = 0;
  uint8_t row = 0;
  bool black_substitution = false;
  uint8_t remapping = 0;
};

class TripletBits {
 public:
  explicit TripletBits(const std::array<uint32_t, 13>& values) : m_values(values) {}
  uint32_t Read(int count) {
    uint32_t result = 0;
    for (int i = 0; i < count; ++i) {
      if (m_index >= m_values.size()) return result;
      result |= (m_values[m_index] >> m_bit & 1u) << i;
      if (++m_bit == 18) {
        m_bit = 0;
        ++m_index;
      }
    }
    return result;
  }

 private:
  const std::array<uint32_t, 13>& m_values;
  size_t m_index = 0;
  int m_bit = 0;
};

Extension DecodeExtension(const std::array<uint8_t, kTripletPacketSize>& bytes, bool colours_for_clut23) {
  Extension extension;
  std::array<uint32_t, 13> values{};
  for (size_t i = 0; i < values.size(); ++i) {
    // A packet any of whose triplets cannot be corrected is not used at all.
    if (!TryDecodeHamming2418(bytes.data() + 3 * i, values[i])) return extension;
  }
  TripletBits bits(values);
  const uint32_t function = bits.Read(4);
  bits.Read(3);  // page coding
  if (function != 0) return extension;  // not a basic level one page
  extension.valid = true;
  extension.designation = static_cast<uint8_t>(bits.Read(7));
  bits.Read(7);  // second G0 set
  bits.Read(1 + 1 + 1 + 4);  // side panels
  // Twelve bits a colour: four each of red, green and blue.
  for (ui::Rgb& colour : extension.colours) {
    const uint32_t value = bits.Read(12);
    colour = {static_cast<uint8_t>((value & 0xF) * 0x11), static_cast<uint8_t>((value >> 4 & 0xF) * 0x11),
              static_cast<uint8_t>((value >> 8 & 0xF) * 0x11)};
  }
  // X/28/4 and M/29/4 redefine CLUTs 0 and 1, which level 2.5 keeps.
  extension.has_colours = colours_for_clut23;
  extension.screen = static_cast<uint8_t>(bits.Read(5));
  extension.row = static_cast<uint8_t>(bits.Read(5));
  extension.black_substitution = bits.Read(1) != 0;
  extension.remapping = static_cast<uint8_t>(bits.Read(3));
  return extension;
}

// What the page's and its magazine's packets 28 and 29 make of the colours.
struct Presentation {
  ColourMap map = kDefaultColourMap;
  bool designated = false;
  uint8_t designation = 0;
  uint8_t screen = 0;
  uint8_t row = 0;
  bool black_substitution = false;
  uint8_t foreground_clut = 0;
  uint8_t background_clut = 0;

  void Apply(const Extension& e) {
    designated = true;
    designation = e.designation;
    if (e.has_colours) std::copy(e.colours.begin(), e.colours.end(), map.begin() + 16);
    screen = e.screen;
    row = e.row;
    black_substitution = e.black_substitution;
    foreground_clut = kForegroundClut[e.remapping & 7u];
    background_clut = kBackgroundClut[e.remapping & 7u];
  }
};

// Page data over magazine data; format 1 designation 0 over designation 4.
Presentation ResolvePresentation(const PageSource& source) {
  Presentation presentation;
  const Extension m29_0 = DecodeExtension(source.m29_0, true);
  const Extension m29_4 = DecodeExtension(source.m29_4, false);
  const Extension x28_0 = DecodeExtension(source.x28_0, true);
  const Extension x28_4 = DecodeExtension(source.x28_4, false);
  if (m29_0.valid) {
    presentation.Apply(m29_0);
  } else if (m29_4.valid) {
    presentation.Apply(m29_4);
  }
  if (x28_0.valid) {
    presentation.Apply(x28_0);
  } else if (x28_4.valid) {
    presentation.Apply(x28_4);
  }
  return presentation;
}

// The level 1 code of each received byte: its seven bits, or a space for a
// byte that fails its odd parity check.
constexpr std::array<uint8_t, 256> kCodeOfByte = [] {
  std::array<uint8_t, 256> codes{};
  for (size_t byte = 0; byte < codes.size(); ++byte) {
    codes[byte] = (std::popcount(byte) & 1) == 1 ? static_cast<uint8_t>(byte & 0x7F) : kSpace;
  }
  return codes;
}();
static_assert(kCodeOfByte[0x00] == kSpace && kCodeOfByte[0xC1] == 'A' && kCodeOfByte[0x41] == kSpace);

class Builder {
 public:
  Builder(const PageSource& source, const DisplayOptions& options, DisplayPage& page)
      : m_source(source), m_options(options), m_page(page), m_presentation(ResolvePresentation(source)),
        m_tables(ChooseTables()) {
    m_row_colour.fill(m_presentation.row);
    for (size_t i = 0; i < kCharMapSize; ++i) {
      const char32_t c = m_tables.G0Map[i];
      m_g0[i] = c < 0x20 ? U' ' : c;
    }
  }

  void Build() {
    for (int row = 0; row < kRows; ++row) {
      if (WalkRow(row)) {
        CoverLowerRow(row);
        ++row;
      }
    }
    ApplyTriplets();
    RecoverSizes();
    Finish();
  }

 private:
  const CharTables& ChooseTables() const {
    if (m_options.tables != nullptr && !m_options.tables->Automatic) return *m_options.tables;
    const int region = m_presentation.designated ? (m_presentation.designation & 0x78) : 0;
    return PageCharTables(region | (m_source.header.national_option & 7));
  }

  DisplayCell& Cell(int row, int column) {
    return m_page.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  uint8_t& Foreground(int row, int column) {
    return m_foreground[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  uint8_t& Background(int row, int column) {
    return m_background[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  Cover& CoverOf(int row, int column) { return m_cover[static_cast<size_t>(row)][static_cast<size_t>(column)]; }
  // The level 1 code a cell acts with: 0x20 for a byte that fails its
  // parity check, the header's coded bytes and a lower row's bytes.
  uint8_t& Code(int row, int column) { return m_codes[static_cast<size_t>(row)][static_cast<size_t>(column)]; }

  char32_t G0(uint32_t code) const { return m_g0[(code - kFirstCharCode) % kCharMapSize]; }
  // The same for a level 1 code, 0x20..0x7F.
  char32_t G0Code(uint8_t code) const { return m_g0[static_cast<size_t>(code - kFirstCharCode)]; }
  // The letter a G0 character triplet (modes 0x10..0x1F) places: on a Latin
  // page the national positions stand for the basic set's own characters, so
  // that 0x40 is "@" whatever the page's national option (ETS 300 706 §12.3.4).
  char32_t G0WithoutNationalOption(uint32_t code) const {
    const bool latin = m_tables.G0Map['A' - kFirstCharCode] == U'A';
    const auto entry = (code - kFirstCharCode) % kCharMapSize;
    if (latin && code >= kFirstCharCode && code < 0x7F) return static_cast<char32_t>(kFirstCharCode + entry);
    return G0(code);
  }
  char32_t G2(uint32_t code) const {
    const char32_t c = m_tables.G2Map[(code - kFirstCharCode) % kCharMapSize];
    return c < 0x20 ? U' ' : c;
  }

  uint8_t BlackBackground() const {
    return m_presentation.black_substitution ? kRowColourEntry
                                             : static_cast<uint8_t>(m_presentation.background_clut * 8);
  }

  static void SetCharacter(DisplayCell& cell, char32_t character) {
    cell.character = character;
    cell.glyph = CellGlyph::kCharacter;
    cell.mosaic = 0;
    cell.separated = false;
  }
  static void SetMosaic(DisplayCell& cell, uint8_t code, bool separated) {
    const auto bits = static_cast<uint8_t>(code & 0x5F);
    if (bits == 0) {
      SetCharacter(cell, U' ');
      return;
    }
    cell.character = G1SextantCharacter(code);
    cell.glyph = CellGlyph::kMosaic;
    cell.mosaic = bits;
    cell.separated = separated;
  }
  void Sized(int row) { m_sized_rows[static_cast<size_t>(row)] = true; }
  // What a cell covered by its neighbour holds: the neighbour's colours and
  // flags, no glyph of its own.
  void CoverWith(int row, int column, int owner_row, int owner_column, Cover cover) {
    m_plain_rows[static_cast<size_t>(row)] = false;
    DisplayCell& cell = Cell(row, column);
    cell = Cell(owner_row, owner_column);
    SetCharacter(cell, U' ');
    cell.size = CellSize::kCovered;
    Sized(row);
    Sized(owner_row);
    Foreground(row, column) = Foreground(owner_row, owner_column);
    Background(row, column) = Background(owner_row, owner_column);
    CoverOf(row, column) = cover;
  }
  // A cell that shows nothing of its own but its background.
  void Uncover(int row, int column) {
    DisplayCell& cell = Cell(row, column);
    SetCharacter(cell, U' ');
    cell.size = CellSize::kNormal;
    cell.flash = false;
    cell.conceal = false;
    CoverOf(row, column) = Cover::kNone;
  }

  // Row 0's eight coded bytes: alpha yellow, the label, alpha white.
  void LabelCell(int column, uint8_t background) {
    DisplayCell& cell = Cell(0, column);
    Code(0, column) = kSpace;
    Background(0, column) = background;
    const bool in_label = column >= 1 && column <= kLabelColumns;
    Foreground(0, column) = column == 0 ? static_cast<uint8_t>(m_presentation.foreground_clut * 8 + 7)
                                        : kLabelYellow;
    const auto index = static_cast<size_t>(column - 1);
    const char label = in_label && index < m_options.label.size() ? m_options.label[index] : ' ';
    const auto byte = static_cast<unsigned char>(label);
    SetCharacter(cell, byte >= 0x20 && byte < 0x7F ? static_cast<char32_t>(byte) : U' ');
  }

  // What WalkRow makes of a row without spacing attributes; Finish colours it.
  void PlainRow(int row, uint8_t foreground, uint8_t background) {
    const auto r = static_cast<size_t>(row);
    m_foreground[r].fill(foreground);
    m_background[r].fill(background);
    for (int column = 0; column < kColumns; ++column) {
      DisplayCell cell;
      cell.character = G0Code(Code(row, column));
      Cell(row, column) = cell;
    }
    m_plain_rows[r] = true;
  }

  // The level 1 attributes of one row (ETS 300 706 §12.2). True when the row
  // holds double height, so that the next row shows its lower half.
  bool WalkRow(int row) {
    const uint8_t fg_base = static_cast<uint8_t>(m_presentation.foreground_clut * 8);
    const uint8_t bg_base = static_cast<uint8_t>(m_presentation.background_clut * 8);
    uint8_t foreground = 7;
    uint8_t background = BlackBackground();
    bool mosaic = false, separated = false, hold = false;
    bool flash = false, conceal = false, boxed = false;
    CellSize size = CellSize::kNormal;
    uint8_t held = kSpace;  // the held mosaic and its form as it was drawn
    bool held_separated = false;
    bool double_height = false;
    bool right_half = false;  // the cell right of a double width one

    const auto change_size = [&](CellSize to) {
      if (to != size) held = kSpace;
      size = to;
      if (to != CellSize::kNormal) Sized(row);
    };
    const auto change_mode = [&](bool to_mosaic) {
      if (to_mosaic != mosaic) held = kSpace;
      mosaic = to_mosaic;
    };

    // The codes first: a row without spacing attributes (most rows, and
    // every row never received) is its characters in the colours every row
    // starts with.
    const int first = row == 0 ? teletext::kHeaderCodedBytes : 0;
    const uint8_t* bytes = m_source.rows.data() + static_cast<size_t>(row * kColumns);
    uint8_t lowest = 0x7F;
    for (int column = first; column < kColumns; ++column) {
      const uint8_t code = kCodeOfByte[bytes[column]];
      Code(row, column) = code;
      lowest = std::min(lowest, code);
    }
    if (row != 0 && lowest >= kSpace) {
      PlainRow(row, static_cast<uint8_t>(fg_base + foreground), background);
      return false;
    }

    for (int column = 0; column < kColumns; ++column) {
      if (row == 0 && column < teletext::kHeaderCodedBytes) {
        LabelCell(column, background);
        continue;
      }
      const uint8_t code = Code(row, column);

      switch (code) {  // set-at
        case kSteady: flash = false; break;
        case kNormalSize: change_size(CellSize::kNormal); break;
        case kConceal: conceal = true; break;
        case kContiguousMosaics: separated = false; break;
        case kSeparatedMosaics: separated = true; break;
        case kBlackBackground: background = BlackBackground(); break;
        case kNewBackground: background = static_cast<uint8_t>(bg_base + foreground); break;
        case kHoldMosaics: hold = true; break;
        default: break;
      }

      if (right_half) {
        right_half = false;  // its own character gives way to its neighbour
      } else {
        DisplayCell& cell = Cell(row, column);
        if (code < kSpace) {
          if (hold && mosaic && held != kSpace) {
            SetMosaic(cell, held, held_separated);
          } else {
            SetCharacter(cell, U' ');
          }
        } else if (mosaic && (code & 0x20) != 0) {
          SetMosaic(cell, code, separated);
          held = code;
          held_separated = separated;
        } else {
          SetCharacter(cell, G0Code(code));  // blast-through capitals in mosaic mode too
        }
        Foreground(row, column) = static_cast<uint8_t>(fg_base + foreground);
        Background(row, column) = background;
        cell.size = size;
        cell.flash = flash;
        cell.conceal = conceal;
        cell.boxed = boxed;
        if (size == CellSize::kDoubleWidth || size == CellSize::kDoubleSize) {
          if (column + 1 < kColumns) {
            CoverWith(row, column + 1, row, column, Cover::kRight);
            right_half = true;
          } else {
            // Nothing to the right of column 39 to cover.
            cell.size = size == CellSize::kDoubleSize ? CellSize::kDoubleHeight : CellSize::kNormal;
          }
        }
      }

      const bool may_double_height = row >= 1 && row <= kLastDoubleHeightRow;
      const bool may_double_width = column < kColumns - 1;
      switch (code) {  // set-after
        case kFlash: flash = true; break;
        case kEndBox: boxed = false; break;
        case kStartBox: boxed = true; break;
        case kDoubleHeight:
          if (may_double_height) {
            change_size(CellSize::kDoubleHeight);
            double_height = true;
          }
          break;
        case kDoubleWidth:
          if (may_double_width) change_size(CellSize::kDoubleWidth);
          break;
        case kDoubleSize:
          if (may_double_height && may_double_width) {
            change_size(CellSize::kDoubleSize);
            double_height = true;
          }
          break;
        case kReleaseMosaics: hold = false; break;
        default:
          if (IsAlphaColour(code) || IsMosaicColour(code)) {
            foreground = code & 7;
            conceal = false;
            change_mode(IsMosaicColour(code));
          }
          break;
      }
    }
    return double_height;
  }

  // The row below a double height row shows the lower halves; its own bytes
  // are not shown, its other cells are spaces in the upper row's colours.
  void CoverLowerRow(int row) {
    const int below = row + 1;
    for (int column = 0; column < kColumns; ++column) {
      Code(below, column) = kSpace;
      const DisplayCell& upper = Cell(row, column);
      if (column > 0 && CoverOf(row, column) == Cover::kRight &&
          Cell(row, column - 1).size == CellSize::kDoubleSize) {
        continue;  // done with its owner
      }
      if (upper.size == CellSize::kDoubleHeight) {
        CoverWith(below, column, row, column, Cover::kBelow);
      } else if (upper.size == CellSize::kDoubleSize) {
        CoverWith(below, column, row, column, Cover::kBelow);
        CoverWith(below, column + 1, row, column, Cover::kBelowRight);
      } else {
        CoverWith(below, column, row, column, Cover::kNone);
        Uncover(below, column);
      }
    }
  }

  // --- X/26 (ETS 300 706 §12.3) ---

  // Attributes a triplet set and that act from the active column on.
  struct Modifiers {
    bool foreground_on = false, background_on = false, flash_on = false, conceal_on = false;
    bool size_on = false, box_on = false, separated_on = false, invert = false;
    uint8_t foreground = 0, background = 0;
    bool flash = false, conceal = false, boxed = false, separated = false;
    CellSize size = CellSize::kNormal;
  };
  struct PendingCharacter {
    bool set = false;
    char32_t character = U' ';
    CellGlyph glyph = CellGlyph::kCharacter;
    uint8_t mosaic = 0;
  };

  void ApplyTriplets() {
    bool any = false;
    for (size_t offset = 0; offset + 3 <= m_source.x26.size(); offset += 3) {
      const uint8_t* triplet = m_source.x26.data() + offset;
      // Zero bytes (designations never received) cannot be corrected.
      if ((triplet[0] | triplet[1] | triplet[2]) == 0) continue;
      uint32_t value = 0;
      if (!TryDecodeHamming2418(triplet, value)) continue;
      any = true;
      const uint32_t address = value & 0x3Fu;
      const uint32_t mode = value >> 6 & 0x1Fu;
      const uint32_t data = value >> 11 & 0x7Fu;
      if (address >= kFirstRowAddress) {
        if (!RowTriplet(address, mode, data)) break;
      } else {
        ColumnTriplet(static_cast<int>(address), mode, data);
      }
    }
    if (any) FlushRow();  // without a triplet there is nothing to apply
  }

  // False at the end of the page's enhancement data.
  bool RowTriplet(uint32_t address, uint32_t mode, uint32_t data) {
    // Address 40 stands for row 24, 41..63 for rows 1..23.
    int row = address == kFirstRowAddress ? kRows - 1 : static_cast<int>(address - kFirstRowAddress);
    const uint32_t colour = data & 0x1F;
    const uint32_t extent = data >> 5;
    switch (mode) {
      case kRowFullScreenColour:
        if (extent == 0) m_screen_colour = static_cast<uint8_t>(colour);
        break;
      case kRowAddressRow0:
        row = 0;
        [[fallthrough]];
      case kRowFullRowColour:
        if (extent == 0) {
          m_row_colour[static_cast<size_t>(row)] = static_cast<uint8_t>(colour);
        } else if (extent == 3) {
          std::fill(m_row_colour.begin() + row, m_row_colour.end(), static_cast<uint8_t>(colour));
        }
        MoveTo(row, 0);
        break;
      case kRowSetActivePosition:
        MoveTo(row, data < kColumns ? static_cast<int>(data) : m_active_column);
        break;
      case kRowTermination:
        return false;
      default:
        // Local object definitions follow: not drawn where they stand.
        if (mode >= kRowFirstObjectDefinition && mode <= kRowLastObjectDefinition) return false;
        break;
    }
    return true;
  }

  void ColumnTriplet(int column, uint32_t mode, uint32_t data) {
    const bool character = data >= 0x20;
    const uint32_t colour = data & 0x1F;
    const bool colour_ok = data >> 5 == 0;
    switch (mode) {
      case kColumnForeground:
        if (!colour_ok) return;
        Advance(column);
        m_modifiers.foreground_on = true;
        m_modifiers.foreground = static_cast<uint8_t>(colour);
        return;
      case kColumnBackground:
        if (!colour_ok) return;
        Advance(column);
        m_modifiers.background_on = true;
        m_modifiers.background = static_cast<uint8_t>(colour);
        return;
      case kColumnFlash:
        Advance(column);
        m_modifiers.flash_on = true;
        m_modifiers.flash = (data & 3) != 0;
        return;
      case kColumnDisplayAttributes:
        Advance(column);
        m_modifiers.size_on = true;
        m_modifiers.size = (data & 0x40) != 0 ? ((data & 1) != 0 ? CellSize::kDoubleSize : CellSize::kDoubleWidth)
                                              : ((data & 1) != 0 ? CellSize::kDoubleHeight : CellSize::kNormal);
        m_modifiers.box_on = true;
        m_modifiers.boxed = (data & 0x02) != 0;
        m_modifiers.conceal_on = true;
        m_modifiers.conceal = (data & 0x04) != 0;
        m_modifiers.invert = (data & 0x10) != 0;
        m_modifiers.separated_on = true;
        m_modifiers.separated = (data & 0x20) != 0;
        return;
      case kColumnBlockMosaic:
        if ((data & 0x20) != 0) {
          Place(column, G1SextantCharacter(static_cast<uint8_t>(data)), CellGlyph::kMosaic,
                static_cast<uint8_t>(data & 0x5F));
        } else if (data >= 0x40) {
          Place(column, G0(data), CellGlyph::kCharacter, 0);
        }
        return;
      case kColumnLineDrawing:
      case kColumnSmoothMosaic:
        if (character) {
          Place(column, G3Character(static_cast<uint8_t>(data)), CellGlyph::kSmoothMosaic,
                static_cast<uint8_t>(data));
        }
        return;
      case kColumnG0:
        if (character) Place(column, G0(data), CellGlyph::kCharacter, 0);
        return;
      case kColumnG2:
        if (character) Place(column, G2(data), CellGlyph::kCharacter, 0);
        return;
      default:
        if (mode >= kColumnG0NoMark && character) {
          // Without a mark, 0x2A is "@" too.
          Place(column, WithDiacritic(G0WithoutNationalOption(data), static_cast<int>(mode - kColumnG0NoMark)),
                CellGlyph::kCharacter, 0);
        }
        return;
    }
  }

  void Place(int column, char32_t character, CellGlyph glyph, uint8_t mosaic) {
    Advance(column);
    m_pending = {true, character, glyph, mosaic};
  }

  // Column triplets address the active row; what was set before acts on the
  // cells up to the new column.
  void Advance(int column) {
    if (column > m_active_column) {
      Flush(column);
    } else if (column < m_active_column) {
      Flush(m_active_column + 1);
      m_active_column = column;
    }
  }

  void MoveTo(int row, int column) {
    if (row != m_active_row) {
      FlushRow();
    } else {
      Flush(m_active_column + 1);
    }
    m_active_row = row;
    m_active_column = column;
  }

  void FlushRow() {
    Flush(kColumns);
    m_modifiers = {};
  }

  // Applies the pending character to the active cell and the modifiers to
  // the cells from it up to (not including) end. A level 1 attribute of the
  // same kind ends a modifier: set-after ones after their cell, set-at ones
  // at theirs.
  void Flush(int end) {
    const int row = m_active_row;
    Modifiers& m = m_modifiers;
    for (int column = m_active_column; column < std::min(end, kColumns); ++column) {
      if (row != 0 || column >= teletext::kHeaderCodedBytes) ModifyCell(row, column);
      m_pending.set = false;

      const uint8_t here = Code(row, column);
      if (IsAlphaColour(here) || IsMosaicColour(here)) {
        m.foreground_on = false;
        m.conceal_on = false;
      }
      if (here == kFlash) m.flash_on = false;
      if (here == kStartBox || here == kEndBox) m.box_on = false;
      if (here == kDoubleHeight || here == kDoubleWidth || here == kDoubleSize) m.size_on = false;
      if (column + 1 >= kColumns) break;
      const uint8_t next = Code(row, column + 1);
      if (next == kSteady) m.flash_on = false;
      if (next == kNormalSize) m.size_on = false;
      if (next == kConceal) m.conceal_on = false;
      if (next == kBlackBackground || next == kNewBackground) m.background_on = false;
    }
    m_pending.set = false;
    m_active_column = std::min(end, kColumns);
  }

  void ModifyCell(int row, int column) {
    m_plain_rows[static_cast<size_t>(row)] = false;
    DisplayCell& cell = Cell(row, column);
    const Modifiers& m = m_modifiers;
    if (m_pending.set) {
      cell.character = m_pending.character;
      cell.glyph = m_pending.glyph;
      cell.mosaic = m_pending.mosaic;
      cell.separated = false;
      if (m.size_on) {
        cell.size = m.size;
        if (m.size != CellSize::kNormal) Sized(row);
      } else if (cell.size == CellSize::kCovered) {
        cell.size = CellSize::kNormal;
      }
      if (cell.size != CellSize::kCovered) CoverOf(row, column) = Cover::kNone;
    }
    if (m.foreground_on) Foreground(row, column) = m.foreground;
    if (m.background_on) Background(row, column) = m.background;
    if (m.invert) std::swap(Foreground(row, column), Background(row, column));
    if (m.flash_on) cell.flash = m.flash;
    if (m.conceal_on) cell.conceal = m.conceal;
    if (m.box_on) cell.boxed = m.boxed;
    if (m.separated_on && cell.glyph == CellGlyph::kMosaic) cell.separated = m.separated;
  }

  // After the triplets: each double size cell covers its neighbours again
  // (in the colours the triplets gave it), and cells that a neighbour the
  // triplets made normal no longer covers are spaces.
  void RecoverSizes() {
    for (int row = 0; row < kRows; ++row) {
      // A row whose cells are all normal size, none covering or covered.
      if (!m_sized_rows[static_cast<size_t>(row)]) continue;
      const bool may_double_height = row >= 1 && row <= kLastDoubleHeightRow;
      for (int column = 0; column < kColumns; ++column) {
        DisplayCell& cell = Cell(row, column);
        const bool may_double_width = column < kColumns - 1;
        if (cell.size == CellSize::kDoubleHeight && !may_double_height) cell.size = CellSize::kNormal;
        if (cell.size == CellSize::kDoubleSize && !may_double_height) cell.size = CellSize::kDoubleWidth;
        if (cell.size == CellSize::kDoubleWidth && !may_double_width) cell.size = CellSize::kNormal;
        if (cell.size == CellSize::kDoubleSize && !may_double_width) cell.size = CellSize::kDoubleHeight;
        switch (cell.size) {
          case CellSize::kNormal:
            // Halves whose owner this cell was.
            if (row + 1 < kRows && CoverOf(row + 1, column) == Cover::kBelow) Uncover(row + 1, column);
            if (column + 1 < kColumns) {
              const Cover right = CoverOf(row, column + 1);
              if (right == Cover::kRight || right == Cover::kBelowRight) Uncover(row, column + 1);
            }
            break;
          case CellSize::kDoubleHeight:
            CoverWith(row + 1, column, row, column, Cover::kBelow);
            break;
          case CellSize::kDoubleSize:
            CoverWith(row + 1, column, row, column, Cover::kBelow);
            CoverWith(row + 1, column + 1, row, column, Cover::kBelowRight);
            CoverWith(row, column + 1, row, column, Cover::kRight);
            break;
          case CellSize::kDoubleWidth:
            CoverWith(row, column + 1, row, column, Cover::kRight);
            break;
          case CellSize::kCovered:
            break;
        }
      }
    }
  }

  // Entry 8 is transparent: the row colour shows through, and through a
  // transparent row colour the screen colour, and through that black.
  ui::Rgb ScreenColour() const {
    return m_screen_colour == kTransparentEntry ? ui::Rgb{0, 0, 0} : m_presentation.map[m_screen_colour & 31u];
  }
  ui::Rgb RowColour(int row) const {
    const uint8_t entry = m_row_colour[static_cast<size_t>(row)];
    return entry == kTransparentEntry ? ScreenColour() : m_presentation.map[entry & 31u];
  }

  void Finish() {
    m_page.screen_color = ScreenColour();
    bool flash = false;
    // Every entry a cell can hold, by its byte: the colour map's 32 and the
    // row colour; entry 8 and kRowColourEntry are set for each row.
    std::array<ui::Rgb, 256> colours;
    for (size_t entry = 0; entry < colours.size(); ++entry) colours[entry] = m_presentation.map[entry & 31u];
    for (int row = 0; row < kRows; ++row) {
      const ui::Rgb row_colour = RowColour(row);
      colours[kTransparentEntry] = row_colour;
      colours[kRowColourEntry] = row_colour;
      if (m_plain_rows[static_cast<size_t>(row)]) {
        // One colour pair for the row; nothing in it flashes.
        const ui::Rgb foreground = colours[Foreground(row, 0)];
        const ui::Rgb background = colours[Background(row, 0)];
        for (DisplayCell& cell : m_page.rows[static_cast<size_t>(row)]) {
          cell.foreground = foreground;
          cell.background = background;
        }
        continue;
      }
      for (int column = 0; column < kColumns; ++column) {
        DisplayCell& cell = Cell(row, column);
        cell.foreground = colours[Foreground(row, column)];
        cell.background = colours[Background(row, column)];
        flash = flash || cell.flash;
      }
    }
    m_page.has_flash = flash;
  }

  using Grid = std::array<std::array<uint8_t, kColumns>, kRows>;

  const PageSource& m_source;
  const DisplayOptions& m_options;
  DisplayPage& m_page;
  const Presentation m_presentation;
  const CharTables& m_tables;
  std::array<char32_t, kCharMapSize> m_g0{};  // G0 of m_tables, a space for its control entries
  Grid m_foreground{};
  Grid m_background{};
  Grid m_codes{};
  std::array<std::array<Cover, kColumns>, kRows> m_cover{};
  std::array<uint8_t, kRows> m_row_colour{};
  uint8_t m_screen_colour = m_presentation.screen;
  int m_active_row = 0;
  int m_active_column = 0;
  Modifiers m_modifiers;
  PendingCharacter m_pending;
  // Rows where a cell was given another size than normal, covers a cell or
  // is covered.
  std::array<bool, kRows> m_sized_rows{};
  // Rows as PlainRow made them: one foreground and background entry, no
  // flash, untouched by triplets and neighbours since.
  std::array<bool, kRows> m_plain_rows{};
};

}  // namespace

DisplayPage BuildDisplayPage(const PageSource& source, const DisplayOptions& options) {
  static const DisplayPage kBlank{};  // copied: cheaper than building each default cell
  DisplayPage page = kBlank;
  page.header = source.header;
  Builder(source, options, page).Build();
  return page;
}

}  // namespace render
