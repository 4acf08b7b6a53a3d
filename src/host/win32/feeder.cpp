#include "host/win32/feeder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

namespace host::win32 {
namespace {

// Paced delivery wakes ten times a second: every wake-up costs a round trip
// to the Wine server, and a tenth of a second is finer than any reader needs.
constexpr DWORD kTickMs = 100;
constexpr DWORD kMaxRead = 1u << 24;

std::int64_t Ticks90kSince(std::chrono::steady_clock::time_point start, double speed) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  return static_cast<std::int64_t>(static_cast<double>(microseconds) * speed * 0.09);
}

class FileSource final : public PayloadSource {
 public:
  FileSource(std::uint16_t pid, InputFormat format) : m_reader(m_file, {pid, format}), m_pid(pid) {}

  bool Open(const std::wstring& path, std::string& failure) {
    std::wstring error;
    if (!m_file.Open(path, error)) {
      failure = WideToUtf8(error);
      return false;
    }
    const ReadError read = m_reader.Open();
    if (read != ReadError::kNone) {
      failure = WideToUtf8(path) + ": " + std::string(Describe(read)) + m_file.ErrorText();
      return false;
    }
    m_reader.Select(m_pid);
    return true;
  }
  std::span<const TimedPayload> Next() override { return m_reader.Next(); }
  std::string failure() const override {
    return m_reader.read_failed() ? "reading the stream failed" + m_file.ErrorText() : std::string();
  }

 private:
  FileByteSource m_file;
  StreamReader m_reader;
  std::uint16_t m_pid;
};

class MemorySource final : public PayloadSource {
 public:
  explicit MemorySource(std::vector<TimedPayload> payloads) : m_payloads(std::move(payloads)) {}
  std::span<const TimedPayload> Next() override {
    if (m_given) return {};
    m_given = true;
    return m_payloads;
  }

 private:
  std::vector<TimedPayload> m_payloads;
  bool m_given = false;
};

}  // namespace

bool FileByteSource::Open(const std::wstring& path, std::wstring& error) {
  const HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    error = L"cannot open " + path + L": " + SystemMessage(GetLastError());
    return false;
  }
  m_file.reset(raw);
  LARGE_INTEGER size{};
  if (GetFileSizeEx(m_file.get(), &size)) m_size = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

std::ptrdiff_t FileByteSource::Read(std::uint8_t* data, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(m_file.get(), data, static_cast<DWORD>(std::min<std::size_t>(size, kMaxRead)), &got, nullptr)) {
    m_error = ": " + WideToUtf8(SystemMessage(GetLastError()));
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

PayloadOpener FilePayloads(std::wstring path, std::uint16_t pid, InputFormat format) {
  return [path = std::move(path), pid, format](std::string& failure) -> std::unique_ptr<PayloadSource> {
    auto source = std::make_unique<FileSource>(pid, format);
    if (!source->Open(path, failure)) return nullptr;
    return source;
  };
}

PayloadOpener MemoryPayloads(const TransportStream& stream, std::uint16_t pid) {
  return [&stream, pid](std::string&) -> std::unique_ptr<PayloadSource> {
    return std::make_unique<MemorySource>(stream.Payloads(pid));
  };
}

Feeder::Feeder(PayloadOpener open, FilterCallbackFn callback, DWORD tag, FeedPace pace)
    : m_open(std::move(open)), m_callback(callback), m_tag(tag), m_pace(pace) {}

Feeder::~Feeder() { Stop(); }

bool Feeder::Start() {
  m_stop_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!m_stop_event) return false;
  m_thread.reset(CreateThread(nullptr, 0, &Feeder::ThreadMain, this, 0, nullptr));
  if (!m_thread) return false;
  // Flat out, it must still leave the user interface room to run.
  if (m_pace.fast) SetThreadPriority(m_thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  return true;
}

void Feeder::Stop() {
  if (!m_thread) return;
  SetEvent(m_stop_event.get());
  const HANDLE thread = m_thread.get();
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woke != WAIT_OBJECT_0 + 1) break;  // ended, or the wait failed
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  m_thread.reset();
}

std::string Feeder::failure() const {
  const std::lock_guard lock(m_failure_mutex);
  return m_failure;
}

void Feeder::Fail(std::string why) {
  const std::lock_guard lock(m_failure_mutex);
  m_failure = std::move(why);
}

DWORD WINAPI Feeder::ThreadMain(void* self) {
  auto* feeder = static_cast<Feeder*>(self);
  try {
    feeder->Run();
  } catch (const std::exception& e) {
    feeder->Fail(e.what());
  } catch (...) {
    feeder->Fail("unknown exception");
  }
  feeder->m_in_callback = false;
  return 0;
}

bool Feeder::StopRequested(DWORD wait_ms) const {
  return WaitForSingleObject(m_stop_event.get(), wait_ms) != WAIT_TIMEOUT;
}

void Feeder::Deliver(std::span<const TimedPayload> payloads) {
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    std::memcpy(m_batch.data() + i * kPayloadSize, payloads[i].bytes.data(), kPayloadSize);
  }
  const int size = static_cast<int>(payloads.size() * kPayloadSize);
  m_in_callback = true;
  m_callback(m_tag, size, m_batch.data());
  m_in_callback = false;
  m_bytes_fed.fetch_add(static_cast<std::uint64_t>(size), std::memory_order_relaxed);
}

void Feeder::Run() {
  m_batch.resize(kMaxBatch * kPayloadSize);
  for (;;) {  // one play of the stream a pass
    std::string failure;
    std::unique_ptr<PayloadSource> source = m_open ? m_open(failure) : nullptr;
    if (source == nullptr || m_callback == nullptr) {
      if (!failure.empty()) Fail(failure);
      StopRequested(INFINITE);  // the filter runs, empty
      return;
    }
    bool any = false;
    std::int64_t first_time = 0;
    auto clock_start = std::chrono::steady_clock::now();
    for (auto payloads = source->Next(); !payloads.empty(); payloads = source->Next()) {
      if (!any) {
        any = true;
        first_time = payloads.front().time_90k;
        clock_start = std::chrono::steady_clock::now();
      }
      std::size_t next = 0;
      while (next < payloads.size()) {
        std::size_t due = payloads.size();
        if (m_pace.fast) {
          due = std::min(next + kMaxBatch, payloads.size());
        } else {
          const std::int64_t now = first_time + Ticks90kSince(clock_start, m_pace.speed);
          due = static_cast<std::size_t>(
              std::upper_bound(payloads.begin() + static_cast<std::ptrdiff_t>(next), payloads.end(), now,
                               [](std::int64_t t, const TimedPayload& p) { return t < p.time_90k; }) -
              payloads.begin());
        }
        while (next < due) {
          const std::size_t count = std::min(kMaxBatch, due - next);
          Deliver(payloads.subspan(next, count));
          next += count;
          if (StopRequested(0)) return;
        }
        if (m_pace.fast) {
          Sleep(0);
        } else if (next < payloads.size() && StopRequested(kTickMs)) {
          return;
        }
      }
    }
    if (const std::string why = source->failure(); !why.empty()) {
      Fail(why);
      StopRequested(INFINITE);
      return;
    }
    if (!any) {
      StopRequested(INFINITE);  // nothing on this PID
      return;
    }
    m_loops.fetch_add(1, std::memory_order_relaxed);
    if (m_pace.once) {
      StopRequested(INFINITE);  // the filter stays open, with nothing more to come
      return;
    }
  }
}

}  // namespace host::win32
