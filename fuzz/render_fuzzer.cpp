// Arbitrary bytes and byte counts into the filter callback, then the pages the
// input stored drawn and saved as the plug-in does: the viewer's page, the
// subtitle rows and the text export, so corrupted pages reach them too.
// Input: bytes 0 and 1 as in filter_callback_fuzzer (blocks per call, ragged
// count), byte 2 the language (bit 7: full screen), byte 3 the image size
// (low nibble the width, high nibble the height); the rest is payload.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/filter_control.h"
#include "shared/languages.h"
#include "render/page_renderer.h"
#include "subtitles/settings_form.h"
#include "subtitles/subtitle_form.h"
#include "teletext/acquisition.h"
#include "ui/headless/headless_backend.h"
#include "ui/headless/headless_platform.h"
#include "viewer/page_export.h"

namespace {

constexpr size_t kControlBytes = 4;
constexpr size_t kBlockSize = 184;
// A few pages an input draws, so that each input stays quick.
constexpr size_t kHeaderPagesKept = 2;
constexpr std::array<uint8_t, 30> kChannelName{'F', 'u', 'z', 'z'};
constexpr size_t kExportLineBytes = 40 + 2;  // one byte a character in the headless code page, CR LF

void Check(bool condition) {
  if (!condition) std::abort();
}

struct NoEvents final : ui::FormEvents, ui::ImageEvents {};

// The pages the input sent headers of, in order of first arrival.
class HeaderPages final : public teletext::PacketObserver {
 public:
  HeaderPages() { pages.reserve(kHeaderPagesKept); }

  void AssemblePacket(const teletext::DecoderState& state) override {
    if (state.packet.kind != teletext::PacketKind::kRow || state.current_packet_number != 0) return;
    if (pages.size() == kHeaderPagesKept) return;
    const int magazine = state.current_magazine == 0 ? 8 : state.current_magazine;
    const auto& nibbles = state.packet.Header(magazine).nibbles;
    const int page = magazine * 100 + nibbles[1] * 10 + nibbles[0];
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  }

  std::vector<int> pages;
};

// The first and the last slot of page that received anything.
std::vector<int> FirstAndLastSlots(const teletext::Acquisition& acquisition, int page) {
  std::vector<int> slots;
  static constexpr std::array<uint8_t, teletext::kSlotSize> kEmpty{};
  std::array<uint8_t, teletext::kSlotSize> copy;
  for (int slot = 0; slot < teletext::kSubpageSlots; ++slot) {
    acquisition.CopyPageSlot(page, slot, copy);
    // memcmp, not a loop: the fuzzer would trace each byte's comparison.
    if (std::memcmp(copy.data(), kEmpty.data(), copy.size()) == 0) continue;
    if (slots.size() == 2) slots.pop_back();
    slots.push_back(slot);
  }
  return slots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kControlBytes) return 0;
  // A fresh store for every input, so that a finding replays on its own.
  teletext::Acquisition acquisition;
  HeaderPages headers;
  acquisition.SetPacketObserver(&headers);
  acquisition.SetActiveTeletextPid(0x100);
  acquisition.EnableStoring();
  const size_t blocks_per_call = 1 + data[0] % 16;
  const auto ragged = static_cast<int32_t>(data[1] % kBlockSize);
  const uint8_t* payload = data + kControlBytes;
  const size_t payload_size = size - kControlBytes;
  const auto feed = [&](size_t from, size_t to) {
    for (size_t offset = from; offset < to; offset += blocks_per_call * kBlockSize) {
      const size_t count = std::min(blocks_per_call * kBlockSize, to - offset);
      const int32_t stated = static_cast<int32_t>(count) - (count > static_cast<size_t>(ragged) ? ragged : 0);
      acquisition.OnFilterData(payload + offset, stated);
    }
  };
  // Page 100 is drawn once from the first half of the input too, so that its
  // draw from all of it redraws only the rows that changed.
  const size_t half = payload_size / 2 / kBlockSize * kBlockSize;
  feed(0, half);

  const std::string_view language = shared::kLanguages[data[2] % shared::kLanguages.size()].code;
  const bool full_screen = (data[2] & 0x80) != 0;
  // Below 40 x 24 pixels the cells are empty; the font fit still runs.
  const int width = 8 + 24 * (data[3] & 0x0F);
  const int height = 8 + 26 * (data[3] >> 4);

  render::CharTables tables;
  render::BuildCharTables(tables, language);
  const ui::Font teletext_font = render::DefaultTeletextFont();
  ui::Font subtitle_font = subtitles::DefaultSubtitleFont();
  subtitle_font.SetHeight(10 + 2 * (data[3] >> 4));
  // A small screen otherwise: the subtitle window starts as wide as the screen.
  const ui::ScreenSize screen = full_screen ? ui::ScreenSize{width, height} : ui::ScreenSize{320, 240};
  ui::headless::HeadlessBackend backend(screen);
  NoEvents events;
  ui::FormOptions options;
  options.client_width = width;
  options.client_height = height;
  const auto form = backend.CreateForm(options, events);
  const auto image = form->CreateImage(events);
  render::PageRenderer renderer(acquisition, tables, teletext_font);
  // No host window: the subtitles go to the primary display.
  struct NoFilter final : shared::FilterControl {
    void StartTeletextFilter() override {}
    void StopTeletextFilter() override {}
    bool FilterActive() const override { return false; }
    void ClearFilterActive() override {}
    uint16_t ChannelTeletextPid() const override { return 0; }
    std::span<const uint8_t, shared::kChannelNameSize> ChannelNameBytes() const override { return name; }
    uintptr_t HostWindow() const override { return 0; }
    std::array<uint8_t, shared::kChannelNameSize> name{};
  } filter;
  subtitles::TForm5 subtitle_window(backend, acquisition, filter, tables, subtitle_font);
  subtitle_window.PrepareSubtitleImage(28);  // the settings' default size
  ui::headless::HeadlessPlatform platform;

  renderer.RenderPage(*image, 100, 0, "", {options.client_width, options.client_height, backend.Screen()});
  feed(half, payload_size);
  acquisition.SetPacketObserver(nullptr);
  // Drawn whole into an image of its own, for the pictures of partial redraws.
  const auto whole_image = form->CreateImage(events);
  render::PageRenderer whole(acquisition, tables, teletext_font);
  const auto same_as_whole = [&](int page, int slot, const render::ShowState& show) {
    whole.RedrawWhole();
    whole.SetShowState(show);
    const ui::Bounds window = form->GetBounds();
    whole.RenderPage(*whole_image, page, slot, "", {window.width, window.height, backend.Screen()});
    const ui::Bitmap& a = image->Picture();
    const ui::Bitmap& b = whole_image->Picture();
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    // Every third pixel of every third line: a row drawn wrong is 9 lines or more.
    for (int y = 1; y < a.Height(); y += 3) {
      for (int x = 1; x < a.Width(); x += 3) {
        if (!(a.Pixel(x, y) == b.Pixel(x, y))) return false;
      }
    }
    return true;
  };

  // The page the viewer opens on, the first and last slot of the first pages
  // the input sent, and the first subtitle page it announced.
  std::vector<std::pair<int, int>> shown{{100, 0}};
  const auto show = [&shown](int page, int slot) {
    const std::pair<int, int> entry{page, slot};
    if (std::find(shown.begin(), shown.end(), entry) == shown.end()) shown.push_back(entry);
  };
  for (const int page : headers.pages) {
    for (const int slot : FirstAndLastSlots(acquisition, page)) show(page, slot);
  }
  std::array<teletext::SubtitlePageDiscovery, teletext::kListedPages> found;
  if (acquisition.TakeSubtitleDiscoveries(found) > 0) show(found[0].page, 0);

  int subtitled = 0;
  for (const auto& [page, slot] : shown) {
    // The headless canvas logs every text it draws: only this page's.
    static_cast<ui::headless::HeadlessBitmap&>(image->Picture()).Log().ClearLog();
    const ui::Bounds window = form->GetBounds();
    renderer.RenderPage(*image, page, slot, "", {window.width, window.height, backend.Screen()});
    Check(renderer.CellWidth == width / render::kColumns);
    Check(image->Picture().Width() == render::kColumns * renderer.CellWidth);
    Check(image->Picture().Height() == renderer.ShownRows() * renderer.CellHeight);  // 25 with row 24

    // A partial redraw shows what a whole draw shows: after new rows came
    // (page 100, drawn before), and in the other phase of the blink, revealed.
    Check(same_as_whole(page, slot, {}));
    renderer.SetShowState({true, true});
    renderer.Reshow(*image);
    Check(same_as_whole(page, slot, {true, true}));
    renderer.SetShowState({});
    renderer.Reshow(*image);

    render::PageSource source;
    render::CopyPageSource(acquisition, page, slot, source);
    const render::DisplayPage as_shown = render::BuildDisplayPage(source, {&tables, ""});
    Check(viewer::SavePageText(platform, kChannelName, as_shown, language));
    const size_t lines = language == "ARA" ? 25 : 24;
    Check(platform.files.size() == 1 && platform.files.begin()->second.size() == lines * kExportLineBytes);

    // The subtitles always show a page's first slot.
    if (page != subtitled) subtitle_window.Timer3Tick(page);
    subtitled = page;
  }
  return 0;
}
