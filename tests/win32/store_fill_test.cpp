// A stream from our encoder, read by the stand-in host's stream reader and fed
// to the real DLL on a thread of its own, lands in the page store: read back
// through the test-only build OrvaneTTX_testing.dll.

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "encoder/ttx_encoder.h"
#include "stream/ts_reader.h"
#include "teletext/page_store.h"
#include "win32/test_host.h"

namespace {

using namespace mdapi;

// Used for the encoder, the reader and the channel record alike; the three must agree or no
// payload reaches the DLL.
constexpr uint16_t kTeletextPid = 0x0234;

// Gives 0 when the query fails. The figures are only printed, never checked.
size_t WorkingSetKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))
             ? counters.WorkingSetSize / 1024
             : 0;
}

// Page, subpage and row are all in the text, so a row stored in the wrong place cannot match. The
// result is 25 characters, within the 40 columns; \x03 is a single control byte that takes up a
// column.
std::string RowText(int page, int subpage, int row) {
  char text[41];
  std::snprintf(text, sizeof(text), "PAGE %03d/%d ROW %02d \x03YELLOW", page, subpage, row);
  return text;
}

// Pages 100..109 of every magazine, every other one with two subpages, and a
// time-filling header with the clock.
std::vector<uint8_t> EncoderStream() {
  ttxenc::Service service;
  service.name = "Orvane One";
  service.service_id = 0x0101;
  service.pmt_pid = 0x0100;
  service.teletext_pid = kTeletextPid;
  ttxenc::TsMuxer mux({service});
  uint64_t pts = 90000;
  for (int m = 1; m <= 8; ++m) {
    for (int index = 0; index < 10; ++index) {
      const int subpages = index % 2 == 0 ? 2 : 1;
      for (int sub = 1; sub <= subpages; ++sub) {
        ttxenc::Page page;
        page.magazine = m;
        // 0 to 9 are the same in decimal and in hex, so the index serves directly as the page
        // number: magazine 8, index 3 is page 803.
        page.page = static_cast<uint8_t>(index);
        // Subpages count from 1; a page without subpages has subcode 0.
        page.subcode = static_cast<uint16_t>(subpages > 1 ? sub : 0);
        page.header_text = "ORVANE ONE";
        for (int row = 1; row <= 24; ++row) page.rows[row] = RowText(m * 100 + index, sub, row);
        const auto units = ttxenc::EncodePage(page);
        mux.AddTeletext(0, units, pts);
        // PTS runs at 90 kHz, so 3600 ticks put the pages 40 ms apart.
        pts += 3600;
      }
    }
  }
  // The clock takes the last eight of the header's 32 characters.
  const ttxenc::DataUnit filler = ttxenc::EncodeHeader({1, 0xFF, 0x3F7F, 0, "ORVANE ONE  Mon 21 Dec  20:15:07"});
  mux.AddTeletext(0, std::span(&filler, 1), pts);
  return mux.TakeBytes();
}

TEST(StoreFill, AStreamPlayedThroughTheHostsReaderFillsTheStore) {
  const auto stream = stream::TransportStream::Read(EncoderStream());
  ASSERT_EQ(stream.error(), stream::ReadError::kNone);
  ASSERT_EQ(stream.services().size(), 1u);
  ASSERT_EQ(stream.services()[0].teletext_pid, kTeletextPid);
  const auto payloads = stream.Payloads(kTeletextPid);

  // Declared before the DLL is loaded, so the host's window outlives it.
  test_support::TestHost host(7);

  const size_t before_load = WorkingSetKiB();
  HMODULE dll = LoadLibraryA("OrvaneTTX_testing.dll");
  ASSERT_NE(dll, nullptr);
  const size_t after_load = WorkingSetKiB();
  auto get = [dll](const char* name) { return reinterpret_cast<void*>(GetProcAddress(dll, name)); };
  int result = 1;
  reinterpret_cast<StartFn>(get("On_Start"))(nullptr, host.window(), TRUE, 3, nullptr, nullptr, &result);
  reinterpret_cast<ChannelChangeFn>(get("On_Channel_Change"))(
      test_support::MakeChannelRecord("Orvane One", kTeletextPid), ChannelExtra{});
  // Showing the viewer makes the DLL request its filter, which gives the host the callback. The
  // channel has to be set first, since the request carries its pid.
  reinterpret_cast<MenuSelectFn>(get("On_Menu_Select"))(40500);
  ASSERT_NE(host.callback(), 0u);

  // The host's thread: several payload blocks per call.
  std::thread feeder([&payloads, callback = host.Callback()] {
    std::vector<unsigned char> batch;
    for (size_t i = 0; i < payloads.size(); ++i) {
      batch.insert(batch.end(), payloads[i].bytes.begin(), payloads[i].bytes.end());
      // Ten blocks of 184 bytes make a batch of 1840, and the last may be shorter. The equality
      // test relies on payloads of 184 bytes; other sizes could step over it.
      if (batch.size() == 184 * 10 || i + 1 == payloads.size()) {
        callback(0, static_cast<int>(batch.size()), batch.data());
        batch.clear();
      }
    }
  });
  // The store is read with no further wait, so the test relies on the callback having stored its
  // data before it returns.
  feeder.join();
  const size_t after_feed = WorkingSetKiB();
  std::printf("working set: %zu KiB before load, +%zu KiB after load, +%zu KiB after the stream\n",
              before_load, after_load - before_load, after_feed - before_load);

  auto copy_slot = reinterpret_cast<CopyPageSlotFn>(get("OrvaneTesting_CopyPageSlot"));
  int rows_found = 0;
  for (int m = 1; m <= 8; ++m) {
    for (int index = 0; index < 10; ++index) {
      const int subpages = index % 2 == 0 ? 2 : 1;
      for (int sub = 1; sub <= subpages; ++sub) {
        unsigned char slot[teletext::kSlotSize];
        // Slots count from 0 while subpages count from 1: subpage 2 is read from slot 1.
        ASSERT_EQ(copy_slot(m * 100 + index, subpages > 1 ? sub - 1 : 0, slot), 1);
        for (int row = 1; row <= 24; ++row) {
          std::string text = RowText(m * 100 + index, sub, row);
          text.resize(40, ' ');
          bool same = true;
          // Row r starts at byte r * 40, so row 24 ends at byte 999. The mask drops the top bit,
          // which is parity in teletext text.
          for (int c = 0; c < 40; ++c) same = same && (slot[row * 40 + c] & 0x7F) == static_cast<unsigned char>(text[static_cast<size_t>(c)]);
          rows_found += same ? 1 : 0;
        }
      }
    }
  }
  // Eight magazines, each with five pages of two subpages and five of one, 24 rows apiece: 2880.
  EXPECT_EQ(rows_found, 8 * (5 * 2 + 5) * 24);
  unsigned char clock[8];
  // The buffer is uninitialised until this succeeds, so a failure ends the test before the
  // comparison.
  ASSERT_EQ(reinterpret_cast<HeaderClockFn>(get("OrvaneTesting_HeaderClock"))(clock), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(clock[i] & 0x7F, "20:15:07"[i]);

  // The feeder thread has ended by now, so no callback can still be running in the code being
  // unloaded.
  FreeLibrary(dll);
}

}  // namespace
