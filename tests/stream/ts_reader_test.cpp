#include "stream/ts_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace stream {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kArtePid = 0x042C;
constexpr std::uint16_t kArdPid = 0x13F0;

Bytes LoadSample(const char* name) {
  std::ifstream in(std::string(ORVANE_SAMPLES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint16_t PidOf(const Bytes& file, std::size_t packet) {
  return static_cast<std::uint16_t>(((file[packet * kPacketSize + 1] & 0x1F) << 8) |
                                    file[packet * kPacketSize + 2]);
}

// Keeps the packets for which keep(pid) holds, applying change to each kept one.
template <typename Keep, typename Change>
Bytes Filtered(const Bytes& file, Keep keep, Change change) {
  Bytes out;
  for (std::size_t i = 0; i < file.size() / kPacketSize; ++i) {
    if (!keep(PidOf(file, i))) continue;
    Bytes packet(file.begin() + static_cast<std::ptrdiff_t>(i * kPacketSize),
                 file.begin() + static_cast<std::ptrdiff_t>((i + 1) * kPacketSize));
    change(packet);
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

Bytes Packet(std::uint16_t pid, bool unit_start, std::uint8_t continuity, const Bytes& payload) {
  Bytes packet(kPacketSize, 0xFF);
  packet[0] = 0x47;
  packet[1] = static_cast<std::uint8_t>((unit_start ? 0x40 : 0) | (pid >> 8));
  packet[2] = static_cast<std::uint8_t>(pid & 0xFF);
  packet[3] = static_cast<std::uint8_t>(0x10 | (continuity & 0x0F));
  std::copy_n(payload.begin(), std::min(payload.size(), kPayloadSize), packet.begin() + 4);
  return packet;
}

// A long-form section with its CRC.
Bytes Section(std::uint8_t table_id, std::uint16_t extension, const Bytes& body) {
  const std::size_t length = 5 + body.size() + 4;
  Bytes section = {table_id, static_cast<std::uint8_t>(0xB0 | (length >> 8)),
                   static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(extension >> 8),
                   static_cast<std::uint8_t>(extension & 0xFF), 0xC1, 0x00, 0x00};
  section.insert(section.end(), body.begin(), body.end());
  const std::uint32_t crc = SectionCrc32(section);
  for (int shift = 24; shift >= 0; shift -= 8) section.push_back(static_cast<std::uint8_t>(crc >> shift));
  return section;
}

// Sections laid into packets of one PID, each new section starting a packet
// unless it follows the previous one within the same packet.
class SectionWriter {
 public:
  explicit SectionWriter(std::uint16_t pid) : m_pid(pid) {}

  // All sections given start in one packet: the first at its pointer.
  void Write(const std::vector<Bytes>& sections, Bytes& out) {
    Bytes data = {0x00};
    for (const auto& s : sections) data.insert(data.end(), s.begin(), s.end());
    for (std::size_t at = 0; at < data.size(); at += kPayloadSize) {
      const Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + kPayloadSize)));
      const Bytes packet = Packet(m_pid, at == 0, m_continuity++, chunk);
      out.insert(out.end(), packet.begin(), packet.end());
    }
  }

 private:
  std::uint16_t m_pid;
  std::uint8_t m_continuity = 0;
};

Bytes Descriptor(std::uint8_t tag, const Bytes& body) {
  Bytes d = {tag, static_cast<std::uint8_t>(body.size())};
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

Bytes ServiceDescriptor(const std::string& provider, const Bytes& name) {
  Bytes body = {0x01, static_cast<std::uint8_t>(provider.size())};
  body.insert(body.end(), provider.begin(), provider.end());
  body.push_back(static_cast<std::uint8_t>(name.size()));
  body.insert(body.end(), name.begin(), name.end());
  return Descriptor(0x48, body);
}

Bytes PmtBody(const std::vector<std::pair<std::uint16_t, Bytes>>& streams) {
  Bytes body = {0xE1, 0x00, 0xF0, 0x00};  // PCR PID, no program descriptors
  for (const auto& [pid, descriptors] : streams) {
    body.push_back(0x06);
    body.push_back(static_cast<std::uint8_t>(0xE0 | (pid >> 8)));
    body.push_back(static_cast<std::uint8_t>(pid & 0xFF));
    body.push_back(static_cast<std::uint8_t>(0xF0 | (descriptors.size() >> 8)));
    body.push_back(static_cast<std::uint8_t>(descriptors.size() & 0xFF));
    body.insert(body.end(), descriptors.begin(), descriptors.end());
  }
  return body;
}

Bytes SdtEntry(std::uint16_t service_id, const Bytes& descriptors) {
  Bytes entry(5 + descriptors.size());
  entry[0] = static_cast<std::uint8_t>(service_id >> 8);
  entry[1] = static_cast<std::uint8_t>(service_id & 0xFF);
  entry[2] = 0xFC;
  entry[3] = static_cast<std::uint8_t>(0x80 | (descriptors.size() >> 8));
  entry[4] = static_cast<std::uint8_t>(descriptors.size() & 0xFF);
  std::copy(descriptors.begin(), descriptors.end(), entry.begin() + 5);
  return entry;
}

// One teletext PES packet in one TS packet, with or without a PTS.
Bytes TeletextPes(std::optional<std::int64_t> pts) {
  Bytes pes = {0x00, 0x00, 0x01, 0xBD, 0x00, 0xB2, 0x84, static_cast<std::uint8_t>(pts ? 0x80 : 0x00), 0x24};
  Bytes header(0x24, 0xFF);
  if (pts) {
    const std::int64_t v = *pts;
    header[0] = static_cast<std::uint8_t>(0x21 | ((v >> 29) & 0x0E));
    header[1] = static_cast<std::uint8_t>(v >> 22);
    header[2] = static_cast<std::uint8_t>(0x01 | ((v >> 14) & 0xFE));
    header[3] = static_cast<std::uint8_t>(v >> 7);
    header[4] = static_cast<std::uint8_t>(0x01 | ((v << 1) & 0xFE));
  }
  pes.insert(pes.end(), header.begin(), header.end());
  pes.insert(pes.end(), {0x10, 0x02, 0x2C});  // data identifier, a teletext data unit
  return pes;
}

std::vector<std::int64_t> Times(const std::vector<TimedPayload>& payloads) {
  std::vector<std::int64_t> times;
  for (const auto& p : payloads) times.push_back(p.time_90k);
  return times;
}

TEST(TsReader, FindsTheTeletextServiceOfARealCaptureThroughItsTables) {
  const Bytes file = LoadSample("arte-fr.ts");
  const TransportStream ts = TransportStream::Read(file);
  ASSERT_EQ(ts.error(), ReadError::kNone);
  EXPECT_TRUE(ts.from_tables());
  EXPECT_EQ(ts.packet_count(), file.size() / kPacketSize);
  EXPECT_EQ(ts.skipped_bytes(), 0u);
  EXPECT_EQ(ts.truncated_bytes(), 0u);

  ASSERT_EQ(ts.services().size(), 1u);
  const Service& service = ts.services()[0];
  EXPECT_EQ(service.name, "Service 4006");  // the capture has no SDT
  EXPECT_EQ(service.service_id, 0x0FA6);
  EXPECT_EQ(service.teletext_pid, kArtePid);
  ASSERT_EQ(service.entries.size(), 2u);
  EXPECT_EQ(service.entries[0].language, "fra");
  EXPECT_EQ(service.entries[0].type, 5);
  EXPECT_EQ(service.entries[0].page, 0x888);
  EXPECT_EQ(service.entries[1].type, 2);
  EXPECT_EQ(service.entries[1].page, 0x889);
}

TEST(TsReader, GivesAPidsPayloadsVerbatimWithTheirPesTimes) {
  struct Case {
    const char* file;
    std::uint16_t pid;
    std::size_t packets;
    std::int64_t first_pts;
    std::int64_t last_pts;
  };
  for (const Case& c : {Case{"arte-fr.ts", kArtePid, 1832, 3856608233, 3859902233},
                        Case{"ard-de-pid.ts", kArdPid, 1071, 4203016449, 4203563649}}) {
    SCOPED_TRACE(c.file);
    const Bytes file = LoadSample(c.file);
    const TransportStream ts = TransportStream::Read(file);
    const auto payloads = ts.Payloads(c.pid);
    ASSERT_EQ(payloads.size(), c.packets);
    EXPECT_EQ(payloads.front().time_90k, c.first_pts);
    EXPECT_EQ(payloads.back().time_90k, c.last_pts);
    EXPECT_TRUE(std::is_sorted(payloads.begin(), payloads.end(),
                               [](const auto& a, const auto& b) { return a.time_90k < b.time_90k; }));
    std::size_t next = 0;
    for (std::size_t i = 0; i < file.size() / kPacketSize; ++i) {
      if (PidOf(file, i) != c.pid) continue;
      ASSERT_EQ(std::memcmp(payloads[next++].bytes.data(), &file[i * kPacketSize + 4], kPayloadSize), 0)
          << "packet " << i;
    }
  }
}

TEST(TsReader, FindsABareTeletextPidWithoutTables) {
  const TransportStream ts = TransportStream::Read(LoadSample("ard-de-pid.ts"));
  ASSERT_EQ(ts.error(), ReadError::kNone);
  EXPECT_FALSE(ts.from_tables());
  ASSERT_EQ(ts.services().size(), 1u);
  EXPECT_EQ(ts.services()[0].name, "PID 5104");
  EXPECT_EQ(ts.services()[0].service_id, 0);
  EXPECT_EQ(ts.services()[0].teletext_pid, kArdPid);
}

TEST(TsReader, AForcedPidIsTheOnlyServiceEvenWithoutPackets) {
  for (const std::uint16_t pid : {kArtePid, std::uint16_t{0x0100}}) {
    const TransportStream ts = TransportStream::Read(LoadSample("arte-fr.ts"), pid);
    ASSERT_EQ(ts.error(), ReadError::kNone);
    ASSERT_EQ(ts.services().size(), 1u);
    EXPECT_EQ(ts.services()[0].name, BarePidName(pid));
    EXPECT_EQ(ts.services()[0].teletext_pid, pid);
    EXPECT_EQ(ts.Payloads(pid).size(), pid == kArtePid ? 1832u : 0u);
  }
}

// Forced, the PID still has the languages and pages its PMT entry gives it.
TEST(TsReader, AForcedPidKeepsItsTeletextDescriptor) {
  const Bytes arte = LoadSample("arte-fr.ts");
  const TransportStream tables = TransportStream::Read(arte);
  ASSERT_EQ(tables.error(), ReadError::kNone);
  ASSERT_FALSE(tables.services().front().entries.empty());
  const TransportStream forced = TransportStream::Read(arte, kArtePid);
  ASSERT_EQ(forced.error(), ReadError::kNone);
  const auto& want = tables.services().front().entries;
  const auto& got = forced.services().front().entries;
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].language, want[i].language);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].page, want[i].page);
  }
}

TEST(TsReader, ResynchronisesAfterJunkAndIgnoresATruncatedLastPacket) {
  const Bytes clean = LoadSample("ard-de-pid.ts");
  Bytes junk(150);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = i % 47 == 0 ? 0x47 : static_cast<std::uint8_t>(i);

  struct Case {
    const char* what;
    Bytes file;
    std::size_t packets, skipped, truncated;
  };
  const auto at = [&](std::size_t packet) { return clean.begin() + static_cast<std::ptrdiff_t>(packet * kPacketSize); };
  Bytes leading = junk;
  leading.insert(leading.end(), clean.begin(), clean.end());
  Bytes inside(clean.begin(), at(10));
  inside.insert(inside.end(), junk.begin(), junk.end());
  inside.insert(inside.end(), at(10), clean.end());
  Bytes cut(clean.begin(), clean.end() - 100);
  const std::vector<Case> cases = {
      {"leading junk", leading, 1071, 150, 0},
      {"junk between packets", inside, 1071, 150, 0},
      {"truncated end", cut, 1070, 0, 88},
  };
  const TransportStream reference = TransportStream::Read(clean);
  const auto expected = reference.Payloads(kArdPid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TransportStream ts = TransportStream::Read(c.file);
    ASSERT_EQ(ts.error(), ReadError::kNone);
    EXPECT_EQ(ts.packet_count(), c.packets);
    EXPECT_EQ(ts.skipped_bytes(), c.skipped);
    EXPECT_EQ(ts.truncated_bytes(), c.truncated);
    const auto payloads = ts.Payloads(kArdPid);
    ASSERT_EQ(payloads.size(), c.packets);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      ASSERT_EQ(std::memcmp(payloads[i].bytes.data(), expected[i].bytes.data(), kPayloadSize), 0) << i;
    }
  }
}

TEST(TsReader, RejectsWhatIsNotATransportStream) {
  std::mt19937 random(7);
  Bytes noise(20000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  Bytes sparse_sync(5000, 0x00);
  for (std::size_t i = 0; i < sparse_sync.size(); i += 100) sparse_sync[i] = 0x47;
  Bytes short_packet(187, 0xFF);
  short_packet[0] = 0x47;
  std::string text;
  while (text.size() < 3000) text += "Grey Goose, 47 Gate Street, GU47 7GG\n";

  const std::vector<std::pair<Bytes, ReadError>> cases = {
      {{}, ReadError::kEmptyFile},
      {noise, ReadError::kNotTransportStream},
      {sparse_sync, ReadError::kNotTransportStream},
      {short_packet, ReadError::kNotTransportStream},
      {Bytes(text.begin(), text.end()), ReadError::kNotTransportStream},
  };
  for (const auto& [file, error] : cases) {
    const TransportStream ts = TransportStream::Read(file);
    EXPECT_EQ(ts.error(), error) << Describe(error) << ", " << file.size() << " bytes";
    EXPECT_TRUE(ts.services().empty());
  }
  EXPECT_EQ(Describe(ReadError::kNotTransportStream), "not an MPEG transport stream");
}

TEST(TsReader, ReportsNoTeletextWhenNoPidCarriesIt) {
  const Bytes arte = LoadSample("arte-fr.ts");
  const Bytes ard = LoadSample("ard-de-pid.ts");
  const auto keep_all = [](std::uint16_t) { return true; };
  const auto same = [](Bytes&) {};
  const std::vector<std::pair<const char*, Bytes>> cases = {
      // The PAT names a PMT that is not in the file.
      {"PAT only", Filtered(arte, [](std::uint16_t pid) { return pid == 0; }, same)},
      // PES data that is not teletext.
      {"other data identifier", Filtered(ard, keep_all, [](Bytes& p) {
         if (p[1] & 0x40) p[4 + 9 + p[4 + 8]] = 0x99;
       })},
      {"null packets", Bytes(Packet(0x1FFF, false, 0, {}))},
  };
  for (const auto& [what, file] : cases) {
    EXPECT_EQ(TransportStream::Read(file).error(), ReadError::kNoTeletext) << what;
  }
}

TEST(TsReader, IgnoresSectionsWithABadCrc) {
  const Bytes arte = LoadSample("arte-fr.ts");
  // The PMT ends at byte 4 + 1 + 3 + 0x5B of its packet; hit its CRC.
  const Bytes bad_pmt = Filtered(arte, [](std::uint16_t) { return true; }, [](Bytes& p) {
    if (PidOf(p, 0) == 0xA0) p[4 + 1 + 3 + 0x5B - 1] ^= 0x01;
  });
  const TransportStream ts = TransportStream::Read(bad_pmt);
  ASSERT_EQ(ts.error(), ReadError::kNone);
  EXPECT_FALSE(ts.from_tables());  // found by its PES packets instead
  ASSERT_EQ(ts.services().size(), 1u);
  EXPECT_EQ(ts.services()[0].name, "PID 1068");
}

TEST(TsReader, ReadsTablesSpreadOverPacketsInAnyOrder) {
  const Bytes teletext =
      Descriptor(0x56, {'d', 'e', 'u', 0x09, 0x00, 'd', 'e', 'u', 0x13, 0x50, 'e', 'n', 'g', 0x10, 0x88});
  const Bytes pmt1 = Section(0x02, 1, PmtBody({{0x1FF, {}}, {0x200, teletext}}));
  const Bytes pmt2 = Section(0x02, 2, PmtBody({{0x300, {}}}));
  const Bytes pat = Section(0x00, 0x0444, {0x00, 0x00, 0xE0, 0x10,    // NIT
                                           0x00, 0x01, 0xE1, 0x00,    // program 1
                                           0x00, 0x02, 0xE1, 0x01});  // program 2
  Bytes sdt_loop;
  for (const auto& e : {SdtEntry(1, ServiceDescriptor(std::string(150, 'p'), {0x05, 'A', 'R', 'T', 'E'})),
                        SdtEntry(2, ServiceDescriptor("q", {'Z', 'D', 'F'}))}) {
    sdt_loop.insert(sdt_loop.end(), e.begin(), e.end());
  }
  Bytes sdt_body = {0x00, 0x01, 0xFF};
  sdt_body.insert(sdt_body.end(), sdt_loop.begin(), sdt_loop.end());
  const Bytes sdt_other = Section(0x46, 9, {0x00, 0x01, 0xFF});
  const Bytes sdt = Section(0x42, 0x0444, sdt_body);

  Bytes file;
  SectionWriter(0x100).Write({pmt1}, file);  // before the PAT
  SectionWriter(0x101).Write({pmt2}, file);
  SectionWriter(0x11).Write({sdt_other, sdt}, file);  // two sections, the second over two packets
  SectionWriter(0x00).Write({pat}, file);

  const TransportStream ts = TransportStream::Read(file);
  ASSERT_EQ(ts.error(), ReadError::kNone);
  ASSERT_EQ(ts.services().size(), 1u);
  const Service& service = ts.services()[0];
  EXPECT_EQ(service.name, "ARTE");
  EXPECT_EQ(service.service_id, 1);
  EXPECT_EQ(service.teletext_pid, 0x200);
  ASSERT_EQ(service.entries.size(), 3u);
  EXPECT_EQ(service.entries[0].language, "deu");
  EXPECT_EQ(service.entries[0].type, 1);
  EXPECT_EQ(service.entries[0].page, 0x100);
  EXPECT_EQ(service.entries[1].type, 2);
  EXPECT_EQ(service.entries[1].page, 0x350);
  EXPECT_EQ(service.entries[2].language, "eng");
  EXPECT_EQ(service.entries[2].page, 0x888);  // magazine 0 stands for 8
}

TEST(TsReader, DvbTextLosesItsTableSelectorAndControlCodes) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{'Z', 'D', 'F'}, "ZDF"},
      {{0x05, 'A', 'R', 'T', 'E'}, "ARTE"},
      {{0x10, 0x00, 0x05, 'D', 'a', 's'}, "Das"},
      {{0x1F, 0x01, 'X'}, "X"},
      {{0x86, 'R', 'T', 'L', 0x87, 0x8A}, "RTL"},
      {{'T', 0xE9, 'l', 0xE9}, "T\xE9l\xE9"},
      {{0x10, 0x00}, ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DvbTextToString(text), expected);
}

TEST(TsReader, PesTimesAreUnwrappedAndNeverGoBack) {
  constexpr std::int64_t kWrap = std::int64_t{1} << 33;
  constexpr std::int64_t kMore = -1;  // a packet continuing the PES before it
  using Pts = std::optional<std::int64_t>;
  struct Case {
    const char* what;
    std::vector<Pts> packets;  // PES starts with or without a PTS, or kMore
    std::vector<std::int64_t> times;
  };
  const std::vector<Case> cases = {
      {"before the first PTS", {kMore, std::nullopt, 1000, kMore, std::nullopt, 4600},
       {1000, 1000, 1000, 1000, 1000, 4600}},
      {"wrap", {kWrap - 1800, kMore, 1800}, {kWrap - 1800, kWrap - 1800, kWrap + 1800}},
      {"jitter back", {9000, 8000, 12600}, {9000, 9000, 12600}},
      {"jump forward", {9000, 9000 + 3600 * 90000LL, 9000 + 3600 * 90000LL + 1800}, {9000, 9000, 10800}},
      {"jump back", {900000, 9000, 10800}, {900000, 900000, 901800}},
      {"no PTS at all", {std::nullopt, kMore, std::nullopt}, {0, 450, 900}},
      // A damaged PTS is not confirmed by the next: the times after it stay.
      {"one damaged PTS", {9000, 12600, 9000 + 5000 * 90000LL, kMore, 16200, 19800},
       {9000, 12600, 12600, 12600, 16200, 19800}},
      {"one damaged PTS back", {900000, 903600, 9000, 907200}, {900000, 903600, 903600, 907200}},
      {"damaged over the wrap", {kWrap - 3600, 1234567890, 3600}, {kWrap - 3600, kWrap - 3600, kWrap + 3600}},
      {"damaged within the window", {9000, 12600, 462600, 16200, 552600}, {9000, 12600, 462600, 462600, 552600}},
      {"damaged, then a real jump", {9000, 77777777, 4000000, 4003600, 4007200}, {9000, 9000, 9000, 12600, 16200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    std::uint8_t continuity = 0;
    for (const Pts& pts : c.packets) {
      const bool more = pts == kMore;
      const Bytes packet = Packet(0x123, !more, continuity++, more ? Bytes{} : TeletextPes(pts));
      file.insert(file.end(), packet.begin(), packet.end());
    }
    const TransportStream ts = TransportStream::Read(file);
    ASSERT_EQ(ts.error(), ReadError::kNone);
    ASSERT_EQ(ts.services().size(), 1u);
    EXPECT_EQ(Times(ts.Payloads(0x123)), c.times);
  }
}

TEST(TsReader, SurvivesDamagedInput) {
  const Bytes arte = LoadSample("arte-fr.ts");
  const Bytes head(arte.begin(), arte.begin() + 300 * kPacketSize);
  std::mt19937 random(1234);
  const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  for (int round = 0; round < 300; ++round) {
    Bytes file = head;
    if (round % 2 == 0) {
      for (int i = 0; i < 200; ++i) file[random() % file.size()] = byte();
    } else {
      // Plausible headers over random content: PSI and PES parsers see garbage.
      const std::uint16_t pids[] = {0x0000, 0x0011, 0x00A0, kArtePid};
      for (std::size_t p = 0; p < file.size() / kPacketSize; p += 1 + random() % 3) {
        std::uint8_t* packet = &file[p * kPacketSize];
        const std::uint16_t pid = pids[random() % 4];
        for (std::size_t i = 4; i < kPacketSize; ++i) packet[i] = byte();
        packet[1] = static_cast<std::uint8_t>((random() % 2 ? 0x40 : 0) | (pid >> 8));
        packet[2] = static_cast<std::uint8_t>(pid & 0xFF);
        packet[3] = static_cast<std::uint8_t>((random() % 4) << 4 | (random() % 16));
        if (random() % 2) std::memcpy(packet + 4, "\0\0\x01\xBD", 4);
      }
    }
    file.resize(file.size() - random() % kPacketSize);
    const TransportStream ts = TransportStream::Read(file);
    ASSERT_LE(ts.packet_count(), file.size() / kPacketSize);
    for (const Service& service : ts.services()) {
      const auto times = Times(ts.Payloads(service.teletext_pid));
      ASSERT_TRUE(std::is_sorted(times.begin(), times.end()));
    }
  }
}

TEST(TsReader, SectionCrcMatchesTheBroadcastOne) {
  const std::string check = "123456789";
  EXPECT_EQ(SectionCrc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0x0376E6E7u);
  const Bytes arte = LoadSample("arte-fr.ts");
  std::size_t packet = 0;
  while (PidOf(arte, packet) != 0) ++packet;
  // The capture's PAT section: 3 + 0x0D bytes after the pointer field.
  const std::span<const std::uint8_t> pat(&arte[packet * kPacketSize + 5], 3 + 0x0D);
  EXPECT_EQ(SectionCrc32(pat), 0u);
}


namespace t42 {

constexpr std::uint8_t kCodes[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                     0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

std::uint8_t Reversed(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// count packets of magazine 1, packet numbers 0, 1, 2..., data bytes 0x80 + n.
Bytes Packets(std::size_t count) {
  Bytes out;
  for (std::size_t n = 0; n < count; ++n) {
    const auto packet = static_cast<unsigned>(n % 26);
    out.push_back(kCodes[1 | (packet & 1) << 3]);
    out.push_back(kCodes[packet >> 1]);
    out.insert(out.end(), 40, static_cast<std::uint8_t>(0x80 + n));
  }
  return out;
}

}  // namespace t42

TEST(TsReader, TellsT42FromOtherFiles) {
  Bytes damaged = t42::Packets(100);
  for (std::size_t p = 0; p < 100; p += 20) damaged[p * kT42PacketSize] ^= 0x03;  // 5 addresses
  Bytes too_damaged = t42::Packets(100);
  for (std::size_t p = 0; p < 100; p += 5) too_damaged[p * kT42PacketSize] ^= 0x03;  // 20
  std::string text;
  while (text.size() < 42 * 100) text += "Forty-two bytes of plain text, a line.\r\n\r\n";
  Bytes partial = t42::Packets(10);
  partial.pop_back();

  const std::vector<std::tuple<const char*, Bytes, bool>> cases = {
      {"packets", t42::Packets(100), true},
      {"a few damaged addresses", damaged, true},
      {"many damaged addresses", too_damaged, false},
      {"text", Bytes(text.begin(), text.end()), false},
      {"zeros", Bytes(42 * 100, 0x00), false},
      {"a partial packet", partial, false},
      {"nothing", {}, false},
  };
  for (const auto& [what, file, t42] : cases) EXPECT_EQ(LooksLikeT42(file), t42) << what;
}

TEST(TsReader, ReadsT42AsABarePidOfDataUnits) {
  const Bytes whole = t42::Packets(6);
  Bytes file = whole;
  file.insert(file.end(), 10, 0x15);  // a partial seventh packet
  struct Case {
    const Bytes* file;
    std::optional<std::uint16_t> forced_pid;
    std::optional<InputFormat> format;  // a partial packet is not guessed
  };
  for (const Case& c : {Case{&whole, std::nullopt, std::nullopt}, Case{&whole, 0x1234, std::nullopt},
                        Case{&file, std::nullopt, InputFormat::kT42}}) {
    const std::uint16_t pid = c.forced_pid.value_or(kT42Pid);
    const TransportStream ts = TransportStream::Read(*c.file, c.forced_pid, c.format);
    ASSERT_EQ(ts.error(), ReadError::kNone);
    EXPECT_EQ(ts.format(), InputFormat::kT42);
    EXPECT_EQ(ts.file_size(), c.file->size());
    EXPECT_EQ(ts.truncated_bytes(), c.file->size() - whole.size());
    ASSERT_EQ(ts.services().size(), 1u);
    EXPECT_EQ(ts.services()[0].name, "T42");
    EXPECT_EQ(ts.services()[0].teletext_pid, pid);

    const auto payloads = ts.Payloads(pid);
    ASSERT_EQ(payloads.size(), 2u);  // six units and two of stuffing
    for (std::size_t unit = 0; unit < 8; ++unit) {
      const std::uint8_t* u = payloads[unit / 4].bytes.data() + unit % 4 * 46;
      SCOPED_TRACE(unit);
      if (unit >= 6) {
        EXPECT_EQ(u[0], 0xFF);
        EXPECT_EQ(u[1], 0x2C);
        continue;
      }
      EXPECT_EQ(Bytes(u, u + 4), (Bytes{0x02, 0x2C, 0xE0, 0xE4}));
      for (std::size_t i = 0; i < 42; ++i) {
        ASSERT_EQ(u[4 + i], t42::Reversed(file[unit * 42 + i])) << i;
      }
    }
    EXPECT_EQ(payloads[1].time_90k - payloads[0].time_90k, 450);  // nominal: no PTS in T42
  }
  // Told what the file is, the reader does not guess.
  EXPECT_EQ(TransportStream::Read(whole, std::nullopt, InputFormat::kTransportStream).error(),
            ReadError::kNotTransportStream);
  EXPECT_EQ(TransportStream::Read(file).error(), ReadError::kNotTransportStream);
  const Bytes zeros(42 * 3, 0x00);
  EXPECT_EQ(TransportStream::Read(zeros).error(), ReadError::kNotTransportStream);
  EXPECT_EQ(TransportStream::Read(zeros, std::nullopt, InputFormat::kT42).format(), InputFormat::kT42);
}

// Bytes handed over a few at a time, as a pipe may: any piece ends anywhere,
// in a packet, in junk, in the sync run being judged.
// pieces: the most each read gives, the last one for every read after.
class PiecesSource final : public ByteSource {
 public:
  PiecesSource(const Bytes& bytes, std::size_t piece) : PiecesSource(bytes, std::vector<std::size_t>{piece}) {}
  PiecesSource(const Bytes& bytes, std::vector<std::size_t> pieces) : m_bytes(bytes), m_pieces(std::move(pieces)) {}
  std::ptrdiff_t Read(std::uint8_t* data, std::size_t size) override {
    const std::size_t piece = m_pieces[std::min(m_reads++, m_pieces.size() - 1)];
    const std::size_t n = std::min({size, piece, m_bytes.size() - m_at});
    if (n > 0) std::memcpy(data, m_bytes.data() + m_at, n);
    m_at += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  const Bytes& m_bytes;
  std::vector<std::size_t> m_pieces;
  std::size_t m_reads = 0;
  std::size_t m_at = 0;
};

// Reads the rest of reader and checks it gives expected, payload by payload.
void ExpectPayloads(StreamReader& reader, const std::vector<TimedPayload>& expected) {
  std::size_t n = 0;
  for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) {
    for (const TimedPayload& payload : batch) {
      ASSERT_LT(n, expected.size());
      ASSERT_EQ(std::memcmp(payload.bytes.data(), expected[n].bytes.data(), kPayloadSize), 0) << n;
      ASSERT_EQ(payload.time_90k, expected[n].time_90k) << n;
      ++n;
    }
  }
  EXPECT_EQ(n, expected.size());
}

// Read in chunks, whatever the pieces, a stream gives what the same bytes
// give in memory: the services, every payload with its time, the junk and
// the cut-off end counted alike; also over more than one chunk.
TEST(TsReader, StreamingGivesWhatTheWholeFileGives) {
  const Bytes ard = LoadSample("ard-de-pid.ts");
  const Bytes arte = LoadSample("arte-fr.ts");
  Bytes junk(150);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = i % 47 == 0 ? 0x47 : static_cast<std::uint8_t>(i);
  Bytes damaged(ard.begin(), ard.begin() + 188 * 300 + 5);  // a torn packet, then junk
  damaged.insert(damaged.end(), junk.begin(), junk.end());
  damaged.insert(damaged.end(), ard.begin() + 188 * 301, ard.begin() + 188 * 600 - 77);
  Bytes long_arte;  // several chunks of the reader
  for (int i = 0; i < 4; ++i) long_arte.insert(long_arte.end(), arte.begin(), arte.end());
  Bytes t42 = t42::Packets(41);
  t42.insert(t42.end(), 10, 0x15);

  struct Case {
    const char* what;
    const Bytes* file;
    std::optional<InputFormat> format;
  };
  for (const Case& c : {Case{"damaged bare PID", &damaged, std::nullopt}, Case{"arte four times", &long_arte, std::nullopt},
                        Case{"T42 with a partial packet", &t42, InputFormat::kT42}}) {
    SCOPED_TRACE(c.what);
    const TransportStream whole = TransportStream::Read(*c.file, std::nullopt, c.format);
    ASSERT_EQ(whole.error(), ReadError::kNone);
    const std::uint16_t pid = whole.services().front().teletext_pid;
    const auto expected = whole.Payloads(pid);
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{187}, std::size_t{1}}) {
      if (piece == 1 && c.file->size() > 200'000) continue;  // a byte at a time: the small files only
      SCOPED_TRACE(piece);
      PiecesSource source(*c.file, piece);
      StreamReader reader(source, {std::nullopt, c.format});
      ASSERT_EQ(reader.Open(), ReadError::kNone);
      ASSERT_EQ(reader.services().size(), whole.services().size());
      EXPECT_EQ(reader.services().front().name, whole.services().front().name);
      EXPECT_EQ(reader.format(), whole.format());
      reader.Select(pid);
      ExpectPayloads(reader, expected);
      EXPECT_EQ(reader.skipped_bytes(), whole.skipped_bytes());
      EXPECT_EQ(reader.truncated_bytes(), whole.truncated_bytes());
      EXPECT_FALSE(reader.read_failed());
    }
  }
}

// Two bare teletext PIDs: the first sends more PES packets in its first
// 21 KB than the probe waits for without a PAT, the second starts at 70,000
// bytes, past the probe's first step; then both go on.
Bytes TwoBarePids() {
  constexpr std::uint16_t kFirst = 0x0101, kSecond = 0x0102;
  Bytes file;
  std::uint8_t continuity[2] = {};
  const auto add = [&](const Bytes& packet) { file.insert(file.end(), packet.begin(), packet.end()); };
  for (int i = 0; i < 110; ++i) add(Packet(kFirst, true, continuity[0]++, TeletextPes(90000 + i * 900)));
  while (file.size() < 70000) add(Packet(0x1FFF, false, 0, {}));
  for (int i = 0; i < 60; ++i) {
    add(Packet(kSecond, true, continuity[1]++, TeletextPes(5000000 + i * 1800)));
    add(Packet(kFirst, i % 2 == 0, continuity[0]++, i % 2 == 0 ? TeletextPes(190000 + i * 900) : Bytes{}));
  }
  return file;
}

// What the reader decides (the services, the first PTS, every payload and its
// time) does not depend on how many bytes each read returns: a file, a pipe
// in two pieces or a byte at a time, and the same bytes in memory. Here the
// probe stops at its first step, before the second PID begins.
TEST(TsReader, DecidesAlikeWhateverEachReadReturns) {
  const Bytes file = TwoBarePids();
  const TransportStream whole = TransportStream::Read(file);
  ASSERT_EQ(whole.error(), ReadError::kNone);
  ASSERT_EQ(whole.services().size(), 1u);
  const std::uint16_t pid = whole.services().front().teletext_pid;
  EXPECT_EQ(pid, 0x0101);
  const auto expected = whole.Payloads(pid);
  ASSERT_EQ(expected.size(), 170u);
  EXPECT_EQ(expected.front().time_90k, 90000);

  std::vector<std::vector<std::size_t>> pieces = {
      {std::size_t{1} << 20},       // as a file is read
      {40000, std::size_t{1} << 20},  // a pipe in two pieces
      {21000, std::size_t{1} << 20},
      {65535, 2},
      {65537, 100000},
  };
  for (std::size_t piece = 1; piece <= 1000; ++piece) pieces.push_back({piece});
  for (const std::size_t piece : {4093, 32768, 65535, 65536, 65537, 70001}) pieces.push_back({piece});
  for (const auto& sizes : pieces) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    PiecesSource source(file, sizes);
    StreamReader reader(source);
    ASSERT_EQ(reader.Open(), ReadError::kNone);
    ASSERT_EQ(reader.services().size(), 1u);
    ASSERT_EQ(reader.services().front().teletext_pid, pid);
    reader.Select(pid);
    ExpectPayloads(reader, expected);
    EXPECT_EQ(reader.skipped_bytes(), whole.skipped_bytes());
    EXPECT_EQ(reader.truncated_bytes(), whole.truncated_bytes());
    if (HasFatalFailure()) return;
  }
}

// The same packets, each after a 4-byte arrival time (that holds sync bytes
// too, as a time may, unless it is a slow count from 0).
Bytes AsM2ts(const Bytes& ts, bool sync_in_time = true) {
  Bytes out;
  for (std::size_t at = 0; at + kPacketSize <= ts.size(); at += kPacketSize) {
    const auto time = static_cast<std::uint32_t>(sync_in_time ? at * 71 : at / kPacketSize);
    out.insert(out.end(), {static_cast<std::uint8_t>(time >> 24 & 0x3F), sync_in_time ? std::uint8_t{0x47} : std::uint8_t{0},
                           static_cast<std::uint8_t>(time >> 8), static_cast<std::uint8_t>(time)});
    out.insert(out.end(), ts.begin() + static_cast<std::ptrdiff_t>(at),
               ts.begin() + static_cast<std::ptrdiff_t>(at + kPacketSize));
  }
  return out;
}

// M2TS is found from its bytes and read as the transport stream it carries:
// the same services, payloads and times, whole or in pieces, after junk, and
// a stream of three packets too.
TEST(TsReader, ReadsM2tsAsTheTransportStreamItCarries) {
  const Bytes arte = LoadSample("arte-fr.ts");
  const Bytes ard = LoadSample("ard-de-pid.ts");
  const Bytes junk = {0x47, 1, 2, 0x47, 0x47, 5, 6, 7, 8, 9, 0x47, 0x47, 0x47};
  Bytes damaged = AsM2ts(Bytes(ard.begin(), ard.begin() + 188 * 40));
  damaged.insert(damaged.end(), junk.begin(), junk.end());
  const Bytes rest = AsM2ts(Bytes(ard.begin() + 188 * 40, ard.end()));
  damaged.insert(damaged.end(), rest.begin(), rest.end());
  const Bytes short_ts(arte.begin(), arte.begin() + 188 * 3);

  struct Case {
    const char* what;
    Bytes ts, m2ts;
    std::size_t skipped;
  };
  const std::vector<Case> cases = {
      {"a capture with tables", arte, AsM2ts(arte), 0},
      {"junk between packets", ard, damaged, junk.size()},
      {"three packets", short_ts, AsM2ts(short_ts), 0},
      {"arrival times without a sync byte", arte, AsM2ts(arte, false), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TransportStream ts = TransportStream::Read(c.ts);
    const TransportStream m2ts = TransportStream::Read(c.m2ts);
    ASSERT_EQ(m2ts.error(), ts.error());
    if (ts.error() != ReadError::kNone) continue;
    EXPECT_EQ(m2ts.packet_count(), ts.packet_count());
    EXPECT_EQ(m2ts.skipped_bytes(), c.skipped);
    EXPECT_EQ(m2ts.truncated_bytes(), 0u);
    ASSERT_EQ(m2ts.services().size(), ts.services().size());
    const std::uint16_t pid = ts.services().front().teletext_pid;
    EXPECT_EQ(m2ts.services().front().teletext_pid, pid);
    EXPECT_EQ(m2ts.services().front().name, ts.services().front().name);
    const auto expected = ts.Payloads(pid);
    const auto got = m2ts.Payloads(pid);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(std::memcmp(got[i].bytes.data(), expected[i].bytes.data(), kPayloadSize), 0) << i;
      ASSERT_EQ(got[i].time_90k, expected[i].time_90k) << i;
    }
    // 962 bytes: the first piece judges the first arrival time's first two
    // bytes before the packet after them is in.
    for (const std::size_t piece : {std::size_t{1001}, std::size_t{962}}) {
      SCOPED_TRACE(piece);
      PiecesSource source(c.m2ts, piece);
      StreamReader reader(source);
      ASSERT_EQ(reader.Open(), ReadError::kNone);
      reader.Select(pid);
      ExpectPayloads(reader, expected);
      EXPECT_EQ(reader.skipped_bytes(), c.skipped);
    }
  }
}

// Several PIDs selected together come in stream order, each timed as if it
// were selected alone, whatever the other's PTS do.
TEST(TsReader, SelectsSeveralPidsEachOnItsOwnClock) {
  Bytes file;
  std::uint8_t continuity[2] = {};
  const std::uint16_t pids[2] = {0x0123, 0x0456};
  for (int i = 0; i < 400; ++i) {
    const int which = (i % 3 == 0) ? 1 : 0;
    const std::int64_t pts = which == 0 ? 90000 + i * 1800 : 5000000 + i * 900 + (i == 30 ? 999999999 : 0);
    const bool more = i % 5 == 4;
    const Bytes packet = Packet(pids[which], !more, continuity[which]++, more ? Bytes{} : TeletextPes(pts));
    file.insert(file.end(), packet.begin(), packet.end());
  }
  const TransportStream whole = TransportStream::Read(file);
  ASSERT_EQ(whole.error(), ReadError::kNone);
  ASSERT_EQ(whole.services().size(), 2u);
  std::vector<TimedPayload> expected[2] = {whole.Payloads(pids[0]), whole.Payloads(pids[1])};
  PiecesSource source(file, 5000);
  StreamReader reader(source);
  ASSERT_EQ(reader.Open(), ReadError::kNone);
  reader.Select(std::vector<std::uint16_t>{pids[1], pids[0]});
  std::size_t n[2] = {};
  std::vector<std::uint16_t> order;
  for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) {
    for (const TimedPayload& payload : batch) {
      const int which = payload.pid == pids[1];
      ASSERT_EQ(payload.pid, pids[which]);
      ASSERT_LT(n[which], expected[which].size());
      EXPECT_EQ(std::memcmp(payload.bytes.data(), expected[which][n[which]].bytes.data(), kPayloadSize), 0);
      EXPECT_EQ(payload.time_90k, expected[which][n[which]].time_90k);
      ++n[which];
      order.push_back(payload.pid);
    }
  }
  EXPECT_EQ(n[0], expected[0].size());
  EXPECT_EQ(n[1], expected[1].size());
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], pids[i % 3 == 0 ? 1 : 0]) << i;
}

// A T42 file of many chunks in memory: each payload as a file read makes
// it, although the reader makes the payloads of each batch in one buffer.
TEST(TsReader, T42InMemoryKeepsEveryBatchsPayloads) {
  const Bytes t42 = t42::Packets(120000);  // past the probe, several chunks
  const TransportStream whole = TransportStream::Read(t42);
  ASSERT_EQ(whole.format(), InputFormat::kT42);
  const std::uint16_t pid = whole.services().front().teletext_pid;
  PiecesSource source(t42, 1 << 16);
  StreamReader reader(source);
  ASSERT_EQ(reader.Open(), ReadError::kNone);
  reader.Select(pid);
  ExpectPayloads(reader, whole.Payloads(pid));
}

}  // namespace
}  // namespace stream
