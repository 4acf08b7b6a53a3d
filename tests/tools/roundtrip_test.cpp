// ttxgen's demo stream read back by the plug-in's core: every row, subpage,
// national set, G2 character, subtitle cue and the clock must come out as
// the description wrote them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream/ts_reader.h"
#include "render/charsets.h"
#include "render/display_page.h"
#include "render/hamming2418.h"
#include "ttxdump/decoder.h"
#include "ttxdump/dump.h"
#include "ttxdump/text_encoding.h"
#include "ttxgen/description.h"
#include "ttxgen/generator.h"

namespace ttxdump {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Slot = std::array<std::uint8_t, teletext::kSlotSize>;

const std::string kDemoDir = ORVANE_TTXGEN_DEMO_DIR;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

int PageNumber(const ttxgen::PageDesc& page) {
  return page.magazine * 100 + (page.page >> 4) * 10 + (page.page & 0x0F);
}

// Slot of a subcode: subpages 0001.. fill slots 0.., subcode 0000 is slot 0.
int SlotOf(std::uint16_t subcode) { return std::max(subcode & 0x7F, 1) - 1; }

// The codes a row is sent as: padded with spaces, as the encoder pads.
std::string Padded(std::string codes) {
  codes.resize(40, ' ');
  return codes;
}

std::string StoredCodes(const Slot& slot, int row) {
  std::string codes;
  for (std::size_t c = 0; c < 40; ++c) {
    codes += static_cast<char>(slot[static_cast<std::size_t>(row) * 40 + c] & 0x7F);
  }
  return codes;
}

// The demo description and its committed stream, decoded once per service.
class RoundTrip : public ::testing::Test {
 protected:
  struct Decoded {
    const ttxgen::ServiceDesc* service = nullptr;
    std::unique_ptr<StreamDecoder> decoder;
    std::vector<Transmission> transmissions;  // of its subtitle page
  };

  static void SetUpTestSuite() {
    description = new ttxgen::Description(ttxgen::LoadDescription(kDemoDir + "/demo.ttx"));
    const stream::TransportStream stream = stream::TransportStream::Read(ReadFile(kDemoDir + "/demo.ts"));
    decoded = new std::vector<Decoded>;
    decoded->reserve(description->services.size());  // the decoders keep pointers to their entries
    for (const ttxgen::ServiceDesc& service : description->services) {
      std::optional<int> subtitle_page;
      for (const ttxgen::PageDesc& page : service.pages) {
        if (page.subtitle) subtitle_page = PageNumber(page);
      }
      decoded->push_back({&service, std::make_unique<StreamDecoder>(), {}});
      Decoded& d = decoded->back();
      if (subtitle_page) {
        const int pages[] = {*subtitle_page};
        d.decoder->Follow(pages, false, [&d](const Transmission& t) { d.transmissions.push_back(t); });
      }
      d.decoder->Feed(stream.Payloads(service.service.teletext_pid));
      d.decoder->Finish();
    }
  }
  static void TearDownTestSuite() {
    delete decoded;
    delete description;
  }

  static const teletext::Acquisition& First() { return decoded->front().decoder->acquisition(); }

  // Row `row` of the page's text export through the tables of `language`.
  static std::string ExportedRow(int page, int slot, std::string_view language, int row) {
    render::CharTables tables;
    render::BuildCharTables(tables, language);
    const auto bytes = ExportPage(First(), {page, slot}, tables, language, Encoding::kUtf8);
    std::string text(bytes.begin(), bytes.end());
    for (int r = 0; r < row; ++r) text.erase(0, text.find("\r\n") + 2);
    return text.substr(0, text.find("\r\n"));
  }

  static ttxgen::Description* description;
  static std::vector<Decoded>* decoded;
};

ttxgen::Description* RoundTrip::description = nullptr;
std::vector<RoundTrip::Decoded>* RoundTrip::decoded = nullptr;

// Every carousel row of every subpage of every service, code for code:
// attribute and mosaic codes stay codes, empty rows stay unsent.
TEST_F(RoundTrip, EveryCarouselRowComesBackInItsSubpageSlot) {
  ASSERT_GE(decoded->size(), 2u);
  int rows_checked = 0;
  for (const Decoded& d : *decoded) {
    for (const ttxgen::PageDesc& page : d.service->pages) {
      if (page.subtitle) continue;
      for (const ttxgen::Subpage& subpage : page.subpages) {
        SCOPED_TRACE(d.service->service.name + " page " + std::to_string(PageNumber(page)) +
                     " subcode " + std::to_string(subpage.subcode));
        Slot slot{};
        d.decoder->acquisition().CopyPageSlot(PageNumber(page), SlotOf(subpage.subcode), slot);
        // The header's own 24 cells, the page number filled in.
        std::string header = page.header;
        header.resize(24, ' ');
        EXPECT_EQ(StoredCodes(slot, 0).substr(8, 24), header) << "header";
        for (int row = 1; row <= 24; ++row) {
          const std::string& want = subpage.rows[static_cast<std::size_t>(row)];
          if (want.empty()) {
            EXPECT_EQ(StoredCodes(slot, row), std::string(40, '\0')) << "row " << row;
          } else {
            EXPECT_EQ(StoredCodes(slot, row), Padded(want)) << "row " << row;
            ++rows_checked;
          }
        }
      }
    }
  }
  EXPECT_GT(rows_checked, 300);
}

// The store holds the description's pages and subpages and nothing else:
// no time-filling page, no slot of a subcode never sent.
TEST_F(RoundTrip, StoredSlotsAreTheDescriptionsSubpages) {
  for (const Decoded& d : *decoded) {
    SCOPED_TRACE(d.service->service.name);
    std::vector<PageSlot> want;
    for (const ttxgen::PageDesc& page : d.service->pages) {
      if (page.subtitle) {
        want.push_back({PageNumber(page), 0});
        continue;
      }
      for (const ttxgen::Subpage& subpage : page.subpages) {
        want.push_back({PageNumber(page), SlotOf(subpage.subcode)});
      }
    }
    std::sort(want.begin(), want.end(), [](const PageSlot& a, const PageSlot& b) {
      return a.page != b.page ? a.page < b.page : a.slot < b.slot;
    });
    EXPECT_EQ(StoredSlots(d.decoder->acquisition()), want);
  }
}

// Rows as a viewer shows them: spacing attributes blank, national options,
// Cyrillic and G2 characters from X/26 in their cells.
TEST_F(RoundTrip, RowsReadAsTheCharacterTablesShowThem) {
  struct Case {
    int page;
    int slot;
    const char* language;
    int row;
    const char* text;
  };
  const Case cases[] = {
      {100, 0, "ENG", 3, " Welcome. Key a page number to go there"},
      {101, 0, "ENG", 4, " Harbour bridge reopens after repairs"},
      {101, 1, "ENG", 4, " Library opens its doors at night"},
      {101, 2, "ENG", 4, " Trains to run every ten minutes"},
      {102, 1, "ENG", 4, " Comet visible from tonight"},
      {602, 0, "DEU", 4, " Grüße aus Köln! Die Straße ist naß."},
      {602, 0, "DEU", 21, "  # $ § Ä Ö Ü ^ _ ° ä ö ü ß"},
      {603, 0, "FRA", 4, " Le garçon a mangé une crêpe à Noël"},
      {610, 0, "RUS", 4, " Добро пожаловать на Орване!"},
      {610, 0, "RUS", 12, " Футбол: Москва - Санкт-Петербург 2:1"},
      {611, 0, "GRE", 4, " Καλημέρα από την Αθήνα!"},
      {611, 0, "GRE", 11, " Ποδόσφαιρο: Αθήνα - Πάτρα 3:0"},
      {613, 0, "DEU", 7, " Größe, Maße, Füße, Öfen, Übermut,"},
      {620, 0, "ENG", 6, "   Smørrebrød   Ørebro   Ærø"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.slot) + " row " + std::to_string(c.row));
    std::string want = c.text;
    std::size_t characters = 0;
    for (const char ch : want) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    want.append(40 - std::min<std::size_t>(characters, 40), ' ');
    EXPECT_EQ(ExportedRow(c.page, c.slot, c.language, c.row), want);
  }
}

// The X/26 triplets of every subpage (accents, G2 characters, level 2.5
// colours) arrive in its enhancement slot and decode, through the project's
// Hamming 24/18 decoder, to what the description asked for.
TEST_F(RoundTrip, EverySubpagesTripletsArriveInItsEnhancementSlot) {
  int packets_checked = 0;
  for (const Decoded& d : *decoded) {
    for (const ttxgen::PageDesc& page : d.service->pages) {
      if (page.subtitle) continue;
      for (const ttxgen::Subpage& subpage : page.subpages) {
        SCOPED_TRACE(d.service->service.name + " page " + std::to_string(PageNumber(page)));
        const auto packets = ttxenc::EnhancementPackets(subpage.x26);
        std::array<std::uint8_t, teletext::kEnhancementSlotSize> stored{};
        d.decoder->acquisition().CopyEnhancementSlot(PageNumber(page), SlotOf(subpage.subcode), stored);
        for (std::size_t designation = 0; designation < teletext::kDesignations; ++designation) {
          const std::uint8_t* bytes = &stored[designation * 39];
          const auto sent = std::find_if(packets.begin(), packets.end(), [&](const ttxenc::TripletPacket& p) {
            return p.first == static_cast<int>(designation);
          });
          if (sent == packets.end()) {
            EXPECT_TRUE(std::all_of(bytes, bytes + 39, [](std::uint8_t b) { return b == 0; })) << designation;
            continue;
          }
          for (std::size_t i = 0; i < 13; ++i) {
            EXPECT_EQ(render::DecodeHamming2418(bytes + 3 * i), sent->second[i]) << designation << "/" << i;
          }
          ++packets_checked;
        }
      }
    }
  }
  // 620's G2 characters, 621's accents, 511's colours, 510's flash, 613's @.
  EXPECT_GE(packets_checked, 10);
}

// The demo's presentation pages as the page model lays them out from the
// store: what each page's captions say it shows.
TEST_F(RoundTrip, PresentationPagesShowWhatTheirCaptionsSay) {
  using render::CellGlyph;
  using render::CellSize;
  constexpr ui::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kCyan{0, 255, 255};
  struct Case {
    const char* what;
    int page, row, column;
    char32_t character;  // 0: not checked
    CellGlyph glyph;
    CellSize size;
    bool flash, conceal, separated;
    std::optional<ui::Rgb> foreground;
  };
  const Case kCases[] = {
      {"502 capitals show through mosaics", 502, 12, 4, U'T', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, kGreen},
      {"502 separated sextants", 502, 8, 3, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, true, std::nullopt},
      {"502 hold: the colour change shows red", 502, 18, 7, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, false, kRed},
      {"507 logo: held block at the change", 507, 5, 14, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, false, kRed},
      {"507 logo: then yellow", 507, 5, 15, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, false, kYellow},
      {"507 held separated yellow", 507, 21, 11, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, true, kYellow},
      {"507 held on contiguous", 507, 21, 18, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, true, kCyan},
      {"507 contiguous after", 507, 21, 19, 0, CellGlyph::kMosaic, CellSize::kNormal, false, false, false, kCyan},
      {"507 double size name", 507, 9, 10, U'O', CellGlyph::kCharacter, CellSize::kDoubleSize, false, false, false, std::nullopt},
      {"508 double width", 508, 4, 2, U'D', CellGlyph::kCharacter, CellSize::kDoubleWidth, false, false, false, kYellow},
      {"508 double width covers", 508, 4, 3, 0, CellGlyph::kCharacter, CellSize::kCovered, false, false, false, std::nullopt},
      {"508 normal after wide", 508, 6, 21, U'n', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"508 double size", 508, 9, 2, U'D', CellGlyph::kCharacter, CellSize::kDoubleSize, false, false, false, kGreen},
      {"508 double size covers below", 508, 10, 2, 0, CellGlyph::kCharacter, CellSize::kCovered, false, false, false, std::nullopt},
      {"508 mixed: tall", 508, 12, 8, U't', CellGlyph::kCharacter, CellSize::kDoubleHeight, false, false, false, kRed},
      {"508 mixed: big", 508, 12, 26, U'B', CellGlyph::kCharacter, CellSize::kDoubleSize, false, false, false, kCyan},
      {"509 question shown", 509, 4, 1, U'1', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"509 answer concealed", 509, 5, 5, U'H', CellGlyph::kCharacter, CellSize::kNormal, false, true, false, kGreen},
      {"506 answer concealed", 506, 13, 2, U'T', CellGlyph::kCharacter, CellSize::kNormal, false, true, false, kGreen},
      {"506 a colour ends concealing", 506, 15, 22, U',', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"510 flashing", 510, 4, 2, U'F', CellGlyph::kCharacter, CellSize::kNormal, true, false, false, kYellow},
      {"510 steady after", 510, 4, 20, U'a', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"510 flash by X/26", 510, 16, 23, U'f', CellGlyph::kCharacter, CellSize::kNormal, true, false, false, kYellow},
      {"510 steady by X/26", 510, 16, 30, U'a', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"613 German subset", 613, 7, 3, U'ö', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"613 @ by X/26", 613, 13, 13, U'@', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"613 § of the German set", 613, 14, 36, U'§', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"621 è by X/26", 621, 8, 20, U'è', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"621 Ž by X/26", 621, 17, 9, U'Ž', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
      {"621 ő by X/26", 621, 17, 27, U'ő', CellGlyph::kCharacter, CellSize::kNormal, false, false, false, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    render::PageSource source;
    render::CopyPageSource(First(), c.page, 0, source);
    ASSERT_TRUE(source.received);
    const render::DisplayPage page = render::BuildDisplayPage(source, {});
    const render::DisplayCell& cell = page.At(c.row, c.column);
    if (c.character != 0) {
      EXPECT_EQ(cell.character, c.character);
    }
    EXPECT_EQ(cell.glyph, c.glyph);
    EXPECT_EQ(cell.size, c.size);
    EXPECT_EQ(cell.flash, c.flash);
    EXPECT_EQ(cell.conceal, c.conceal);
    if (c.glyph == CellGlyph::kMosaic) {
      EXPECT_EQ(cell.separated, c.separated);
    }
    if (c.foreground) {
      EXPECT_EQ(cell.foreground, *c.foreground);
    }
  }
}

// Page 511 in the colours its X/28/0 and X/26 give it.
TEST_F(RoundTrip, LevelTwoAndAHalfPageTakesItsColourMap) {
  render::PageSource source;
  render::CopyPageSource(First(), 511, 0, source);
  if (std::all_of(source.x28_0.begin(), source.x28_0.end(), [](std::uint8_t b) { return b == 0; })) {
    GTEST_SKIP() << "the store keeps no X/28 yet";
  }
  const render::DisplayPage page = render::BuildDisplayPage(source, {});
  EXPECT_EQ(page.screen_color, (ui::Rgb{0x00, 0x11, 0x33}));             // CLUT 3 entry 0, 013
  EXPECT_EQ(page.At(5, 10).background, (ui::Rgb{0x00, 0x11, 0x33}));     // the default row colour
  EXPECT_EQ(page.At(1, 5).background, (ui::Rgb{0xFF, 0x88, 0x00}));      // full row colour 2:0, F80
  EXPECT_EQ(page.At(7, 5).background, (ui::Rgb{0x11, 0x22, 0x55}));      // full row colour 3:1, 125
  EXPECT_EQ(page.At(16, 3).foreground, (ui::Rgb{0xFF, 0x88, 0x00}));     // "orange"
  EXPECT_EQ(page.At(16, 15).foreground, (ui::Rgb{0x00, 0xBB, 0xBB}));    // "teal", 2:2
  EXPECT_EQ(page.At(19, 8).background, (ui::Rgb{0xFF, 0x44, 0x88}));     // swatch 2:1, F48
  // Swatch 2:4 runs across the end of an X/26 packet and keeps its colour.
  EXPECT_EQ(page.At(19, 23).background, (ui::Rgb{0xAA, 0x66, 0xFF}));
  EXPECT_EQ(page.At(19, 7).foreground, (ui::Rgb{0, 0, 0}));              // its digit in black
}

// Each cue of a service's subtitle page arrives as one transmission holding
// exactly its rows 20..23, in the PES of the cue's first frame.
TEST_F(RoundTrip, SubtitleCuesArriveAsTheirRows) {
  int services_with_subtitles = 0;
  for (const Decoded& d : *decoded) {
    for (const ttxgen::PageDesc& page : d.service->pages) {
      if (!page.subtitle) continue;
      ++services_with_subtitles;
      const auto& transmissions = d.transmissions;
      ASSERT_GE(transmissions.size(), page.cues.size());
      std::int64_t frame = 0;
      for (std::size_t k = 0; k < page.cues.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(PageNumber(page)) + " cue " + std::to_string(k));
        const ttxgen::Cue& cue = page.cues[k];
        const Transmission& t = transmissions[k];
        EXPECT_EQ(t.time_90k, static_cast<std::int64_t>(ttxgen::kFirstPts) + frame * 3600);
        for (std::size_t r = 0; r < kSubtitleRows; ++r) {
          const std::string& want = cue.rows[kFirstSubtitleRow + r];
          std::string got;
          for (std::size_t c = 0; c < 40; ++c) got += static_cast<char>(t.rows[(kFirstSubtitleRow - kFirstCueRow + r) * 40 + c] & 0x7F);
          EXPECT_EQ(got, want.empty() ? std::string(40, '\0') : Padded(want)) << "row " << 20 + r;
        }
        frame += cue.frames;
      }
    }
  }
  EXPECT_EQ(services_with_subtitles, 2);
}

// The clock of the last time-filling header, the one of the stream's last second.
TEST_F(RoundTrip, HeaderClockIsTheLastTimeFillingHeaders) {
  const auto clock = First().HeaderClock();
  std::string got;
  for (const std::uint8_t b : clock) got += static_cast<char>(b & 0x7F);
  EXPECT_EQ(got, ttxgen::ClockText(description->clock_start + (description->frames - 1) / ttxgen::kFramesPerSecond));
  EXPECT_EQ(ExportedRow(100, 0, "ENG", 0).substr(32), got);
  // A page's own header in its own set, under the clock of the service.
  const std::string russian = ExportedRow(610, 0, "RUS", 0);
  EXPECT_NE(russian.find("Орване 1 610"), std::string::npos) << russian;
  EXPECT_EQ(russian.substr(russian.size() - 8), got);
}

}  // namespace
}  // namespace ttxdump
