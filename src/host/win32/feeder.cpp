#include "host/win32/feeder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

namespace host::win32 {
namespace {

constexpr DWORD kTickMs = 20;

std::int64_t Ticks90kSince(std::chrono::steady_clock::time_point start, double speed) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  return static_cast<std::int64_t>(static_cast<double>(microseconds) * speed * 0.09);
}

}  // namespace

Feeder::Feeder(std::vector<TimedPayload> payloads, FilterCallback callback, DWORD tag, FeedPace pace)
    : m_payloads(std::move(payloads)), m_callback(callback), m_tag(tag), m_pace(pace) {}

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

DWORD WINAPI Feeder::ThreadMain(void* self) {
  auto* feeder = static_cast<Feeder*>(self);
  try {
    feeder->Run();
  } catch (const std::exception& e) {
    const std::lock_guard lock(feeder->m_failure_mutex);
    feeder->m_failure = e.what();
  } catch (...) {
    const std::lock_guard lock(feeder->m_failure_mutex);
    feeder->m_failure = "unknown exception";
  }
  feeder->m_in_callback = false;
  return 0;
}

bool Feeder::StopRequested(DWORD wait_ms) const {
  return WaitForSingleObject(m_stop_event.get(), wait_ms) != WAIT_TIMEOUT;
}

void Feeder::Deliver(std::size_t first, std::size_t count, std::vector<unsigned char>& batch) {
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(batch.data() + i * kPayloadSize, m_payloads[first + i].bytes.data(), kPayloadSize);
  }
  const int size = static_cast<int>(count * kPayloadSize);
  m_in_callback = true;
  m_callback(m_tag, size, batch.data());
  m_in_callback = false;
  m_bytes_fed.fetch_add(static_cast<std::uint64_t>(size), std::memory_order_relaxed);
}

void Feeder::Run() {
  if (m_payloads.empty() || m_callback == nullptr) {
    StopRequested(INFINITE);  // nothing on this PID: the filter runs, empty
    return;
  }
  std::vector<unsigned char> batch(kMaxBatch * kPayloadSize);
  const std::int64_t first_time = m_payloads.front().time_90k;
  auto clock_start = std::chrono::steady_clock::now();
  std::size_t next = 0;
  for (;;) {
    std::size_t due = m_payloads.size();
    if (m_pace.fast) {
      due = std::min(next + kMaxBatch, m_payloads.size());
    } else {
      const std::int64_t now = first_time + Ticks90kSince(clock_start, m_pace.speed);
      due = static_cast<std::size_t>(
          std::upper_bound(m_payloads.begin() + static_cast<std::ptrdiff_t>(next), m_payloads.end(), now,
                           [](std::int64_t t, const TimedPayload& p) { return t < p.time_90k; }) -
          m_payloads.begin());
    }
    while (next < due) {
      const std::size_t count = std::min(kMaxBatch, due - next);
      Deliver(next, count, batch);
      next += count;
      if (StopRequested(0)) return;
    }
    if (next == m_payloads.size()) {
      next = 0;
      m_loops.fetch_add(1, std::memory_order_relaxed);
      if (m_pace.once) {
        StopRequested(INFINITE);  // the filter stays open, with nothing more to come
        return;
      }
      clock_start = std::chrono::steady_clock::now();
    }
    if (m_pace.fast) {
      Sleep(0);
    } else if (StopRequested(kTickMs)) {
      return;
    }
  }
}

}  // namespace host::win32
