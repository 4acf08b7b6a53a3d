// The stand-in host's stream reader on a capture: arbitrary bytes, or a
// stream built from the bytes with correct tables and several teletext PIDs
// (built_stream.h). The same bytes read whole and in pieces of random sizes,
// as a pipe gives them, must give one result: the same services, the same
// payloads with the same times, the same counts of junk.
// Input: byte 0 bit 0 builds a stream from the rest, bit 1 forces a PID
// (byte 2 picks it), bit 2 forces T42; byte 1 seeds the piece sizes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "built_stream.h"
#include "stream/ts_reader.h"

namespace {

constexpr std::size_t kControlBytes = 3;
// Built streams stop here: past the reader's first probe step (64 KiB), and
// quick.
constexpr std::size_t kBuiltLimit = 128 << 10;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The bytes in pieces whose sizes a small generator draws, or whole.
class Pieces final : public stream::ByteSource {
 public:
  Pieces(std::span<const std::uint8_t> data, std::size_t largest, std::uint32_t seed)
      : m_data(data), m_largest(largest), m_state(seed | 1) {}
  std::ptrdiff_t Read(std::uint8_t* into, std::size_t size) override {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    std::size_t n = std::min(m_data.size() - m_at, size);
    if (m_largest < n) n = 1 + m_state % m_largest;
    // memcpy, not a loop: the fuzzer would trace each byte.
    if (n > 0) std::memcpy(into, m_data.data() + m_at, n);
    m_at += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::span<const std::uint8_t> m_data;
  std::size_t m_at = 0;
  std::size_t m_largest;
  std::uint32_t m_state;
};

// What a reader decided and gave, the payloads folded into a hash.
struct Outcome {
  stream::ReadError error = stream::ReadError::kNone;
  bool from_tables = false;
  stream::InputFormat format = stream::InputFormat::kTransportStream;
  std::vector<stream::Service> services;
  std::uint64_t payloads = 0;
  std::uint64_t hash = 0;
  std::uint64_t skipped = 0;
  std::uint64_t truncated = 0;
  std::uint64_t bytes_read = 0;
};

bool SameServices(const std::vector<stream::Service>& a, const std::vector<stream::Service>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].service_id != b[i].service_id || a[i].teletext_pid != b[i].teletext_pid ||
        a[i].entries.size() != b[i].entries.size()) {
      return false;
    }
    for (std::size_t e = 0; e < a[i].entries.size(); ++e) {
      const stream::TeletextEntry& x = a[i].entries[e];
      const stream::TeletextEntry& y = b[i].entries[e];
      if (x.language != y.language || x.type != y.type || x.page != y.page) return false;
    }
  }
  return true;
}

bool Same(const Outcome& a, const Outcome& b) {
  return a.error == b.error && a.from_tables == b.from_tables && a.format == b.format &&
         SameServices(a.services, b.services) && a.payloads == b.payloads && a.hash == b.hash &&
         a.skipped == b.skipped && a.truncated == b.truncated && a.bytes_read == b.bytes_read;
}

// On a mismatch, what each read gave.
void Print(const char* what, const Outcome& o) {
  std::fprintf(stderr, "%s: error %d, tables %d, format %d, %zu services:", what, static_cast<int>(o.error),
               o.from_tables, static_cast<int>(o.format), o.services.size());
  for (const stream::Service& service : o.services) std::fprintf(stderr, " %u/%zu", service.teletext_pid, service.entries.size());
  std::fprintf(stderr, "; %llu payloads, hash %llx, skipped %llu, truncated %llu, read %llu\n",
               static_cast<unsigned long long>(o.payloads), static_cast<unsigned long long>(o.hash),
               static_cast<unsigned long long>(o.skipped), static_cast<unsigned long long>(o.truncated),
               static_cast<unsigned long long>(o.bytes_read));
}

void Fold(std::uint64_t& hash, std::uint64_t value) { hash = (hash ^ value) * 0x100000001B3ull; }

Outcome ReadAll(std::span<const std::uint8_t> bytes, const stream::ReaderOptions& options, std::size_t largest,
                std::uint32_t seed) {
  Pieces source(bytes, largest, seed);
  stream::StreamReader reader(source, options);
  Outcome out;
  out.error = reader.Open();
  out.from_tables = reader.from_tables();
  out.format = reader.format();
  out.services = reader.services();
  if (out.error == stream::ReadError::kNone) {
    std::vector<std::uint16_t> pids;
    for (const stream::Service& service : reader.services()) pids.push_back(service.teletext_pid);
    reader.Select(pids);
    for (auto batch = reader.Next(); !batch.empty(); batch = reader.Next()) {
      for (const stream::TimedPayload& payload : batch) {
        ++out.payloads;
        Fold(out.hash, payload.pid);
        Fold(out.hash, static_cast<std::uint64_t>(payload.time_90k));
        std::uint64_t word = 0;
        for (std::size_t at = 0; at + 8 <= payload.bytes.size(); at += 8) {
          std::memcpy(&word, payload.bytes.data() + at, 8);
          Fold(out.hash, word);
        }
      }
    }
  }
  out.skipped = reader.skipped_bytes();
  out.truncated = reader.truncated_bytes();
  out.bytes_read = reader.bytes_read();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kControlBytes) return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::uint8_t> built;
  std::span<const std::uint8_t> bytes(data + kControlBytes, size - kControlBytes);
  if (mode & 0x01) {
    fuzz::FuzzBytes in(bytes.data(), bytes.size());
    built = fuzz::BuildStream(in, kBuiltLimit);
    bytes = built;
  }

  stream::ReaderOptions options;
  // One of the PIDs built streams use, or the byte's own.
  if (mode & 0x02) options.forced_pid = static_cast<std::uint16_t>((data[2] & 0x80) ? data[2] : 0x100 | (data[2] & 0x0F));
  if (mode & 0x04) options.format = stream::InputFormat::kT42;

  // Whole reads against pieces from one byte up, and never so many reads
  // that one input takes long.
  static constexpr std::array<std::size_t, 6> kLargest = {1, 7, 188, 189, 4096, 70000};
  const std::size_t largest = std::max(kLargest[data[1] % kLargest.size()], bytes.size() / 1024);
  const Outcome whole = ReadAll(bytes, options, std::numeric_limits<std::size_t>::max(), 1);
  const Outcome pieces = ReadAll(bytes, options, largest, data[1] * 2654435761u);
  if (!Same(whole, pieces)) {
    Print("whole", whole);
    Print("pieces", pieces);
    std::abort();
  }
  Check(whole.bytes_read == bytes.size() || whole.error != stream::ReadError::kNone);

  // The in-memory form, as the tests and tools use it, decides the same.
  const auto memory = stream::TransportStream::Read(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                                    options.forced_pid, options.format);
  Check(memory.error() == whole.error && SameServices(memory.services(), whole.services) &&
        memory.from_tables() == whole.from_tables && memory.format() == whole.format);
  std::uint64_t payloads = 0;
  for (const stream::Service& service : memory.services()) {
    // A PID that two services name is given once.
    bool again = false;
    for (const stream::Service& other : memory.services()) {
      if (&other == &service) break;
      again = again || other.teletext_pid == service.teletext_pid;
    }
    if (!again) payloads += memory.Payloads(service.teletext_pid).size();
  }
  Check(memory.error() != stream::ReadError::kNone ||
        (payloads == whole.payloads && memory.skipped_bytes() == whole.skipped &&
         memory.truncated_bytes() == whole.truncated));
  return 0;
}
