// RenderPage with GDI: one redraw of a page full of text and of a page full
// of mosaics, into the viewer's default image and into a full-screen one.
//   wine build/win32/bin/render_bench.exe [redraws per case]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "realistic_stream.h"
#include "render/page_renderer.h"
#include "teletext/acquisition.h"
#include "ui/win32/win32_backend.h"

namespace {

class NoEvents final : public ui::FormEvents, public ui::ImageEvents {};

void Feed(teletext::Acquisition& acquisition, const std::vector<ttxenc::DataUnit>& units) {
  const std::vector<uint8_t> bytes = test_support::PayloadBlocks(units);
  acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Page 100 (magazine 1, page 0x00): every cell a character in four colours.
// Page 101: every row mosaics in two colours over a background.
void StorePages(teletext::Acquisition& acquisition) {
  std::vector<ttxenc::DataUnit> units;
  ttxenc::PageHeader header;
  header.text = "ORVANE  Mon 21 Dec  12:34:56";
  header.page = 0x00;
  units.push_back(ttxenc::EncodeHeader(header));
  for (int row = 1; row <= 23; ++row) {
    std::string text(1, static_cast<char>(1 + row % 7));
    while (text.size() < 40) {
      if (text.size() % 10 == 0) {
        text += static_cast<char>(1 + (row + text.size()) % 7);
      } else {
        text += static_cast<char>('A' + (row * 3 + text.size()) % 58);
      }
    }
    units.push_back(ttxenc::EncodeRow(1, row, text));
  }
  header.page = 0x01;
  units.push_back(ttxenc::EncodeHeader(header));
  for (int row = 1; row <= 23; ++row) {
    std::string text = "\x14\x1D\x13";
    while (text.size() < 40) {
      const int bits = (row * 5 + static_cast<int>(text.size()) * 3) % 64;
      text += static_cast<char>(0x20 + (bits & 0x1F) + ((bits & 0x20) ? 0x40 : 0));
    }
    units.push_back(ttxenc::EncodeRow(1, row, text));
  }
  Feed(acquisition, units);
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  const int redraws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  ui::win32::Win32Backend backend(GetModuleHandleW(nullptr));
  NoEvents events;
  ui::FormOptions options;
  options.class_name = L"OrvaneRenderBench";
  options.client_width = 320;
  options.client_height = 384;
  options.color = {0, 0, 0};
  auto form = backend.CreateForm(options, events);
  auto image = form->CreateImage(events);
  image->SetAlign(ui::ImageAlign::kNone);

  teletext::Acquisition acquisition;
  acquisition.SetActiveTeletextPid(0x100);
  acquisition.EnableStoring();
  StorePages(acquisition);
  render::CharTables tables;
  render::BuildCharTables(tables, "FRA");
  const ui::Font font = render::DefaultTeletextFont();
  render::PageRenderer renderer(acquisition, tables, font);

  struct Case {
    const char* name;
    int page;
    int width, height;
  };
  const Case cases[] = {
      {"text    320 x 384 ", 100, 320, 384},
      {"mosaics 320 x 384 ", 101, 320, 384},
      {"text    1280 x 1080", 100, 1280, 1080},
      {"mosaics 1280 x 1080", 101, 1280, 1080},
  };
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::printf("RenderPage, %d redraws per case (ms per redraw)\n", redraws);
  std::printf("%-20s %8s %8s %8s %8s\n", "case", "mean", "median", "p95", "max");
  for (const Case& c : cases) {
    image->SetBounds({0, 0, c.width, c.height});
    const render::ViewerGeometry geometry{c.width + 20, c.height + 40, backend.Screen()};
    renderer.RenderPage(*image, c.page, 0, "", geometry);  // warm: DIB and fonts
    std::vector<double> times;
    for (int i = 0; i < redraws; ++i) {
      LARGE_INTEGER start, end;
      renderer.RedrawWhole();  // every row, as a change of page draws them
      QueryPerformanceCounter(&start);
      renderer.RenderPage(*image, c.page, 0, "", geometry);
      GdiFlush();  // the drawing is done, not only queued
      QueryPerformanceCounter(&end);
      times.push_back(Milliseconds(start, end, frequency));
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf("%-20s %8.3f %8.3f %8.3f %8.3f\n", c.name, sum / static_cast<double>(times.size()),
                times[times.size() / 2], times[times.size() * 95 / 100], times.back());
  }
  return 0;
}
