#pragma once
// Feeds one PID's payloads to a plug-in's filter callback from a thread of its
// own, paced by the stream clock (or a multiple of it) or as fast as possible,
// looping at the end or stopping there.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/ts_reader.h"
#include "host/win32/win_util.h"

namespace host::win32 {

using FilterCallback = void(__cdecl*)(DWORD, int, const unsigned char*);

struct FeedPace {
  bool fast = false;
  double speed = 1.0;  // times the stream clock, when not fast
  bool once = false;
};

class Feeder {
 public:
  static constexpr std::size_t kMaxBatch = 16;  // payloads per callback

  Feeder(std::vector<TimedPayload> payloads, FilterCallback callback, DWORD tag, FeedPace pace);
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;
  ~Feeder();

  bool Start();  // false when the thread cannot be made
  // Returns once the thread has ended. Messages sent to this thread's windows
  // meanwhile are handled, so a callback that sends one cannot deadlock us.
  void Stop();

  std::uint64_t bytes_fed() const { return m_bytes_fed.load(std::memory_order_relaxed); }
  // Times the whole stream was fed; with once, 1 when it has ended.
  std::uint32_t loops() const { return m_loops.load(std::memory_order_relaxed); }
  bool in_callback() const { return m_in_callback.load(); }
  std::string failure() const;  // what ended the thread early, if anything

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  bool StopRequested(DWORD wait_ms) const;
  void Deliver(std::size_t first, std::size_t count, std::vector<unsigned char>& batch);

  const std::vector<TimedPayload> m_payloads;
  const FilterCallback m_callback;
  const DWORD m_tag;
  const FeedPace m_pace;
  UniqueKernelHandle m_stop_event;
  UniqueKernelHandle m_thread;
  std::atomic<std::uint64_t> m_bytes_fed{0};
  std::atomic<std::uint32_t> m_loops{0};
  std::atomic<bool> m_in_callback{false};
  mutable std::mutex m_failure_mutex;
  std::string m_failure;
};

}  // namespace host::win32
