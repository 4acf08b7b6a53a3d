#pragma once
// Feeds one PID's payloads to a plug-in's filter callback from a thread of its
// own, paced by the stream clock (or a multiple of it) or as fast as possible,
// looping at the end or stopping there. The payloads are read as they are fed,
// a chunk at a time, so a recording of any size plays.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "host/win32/plugin.h"
#include "host/win32/win_util.h"
#include "stream/ts_reader.h"

namespace host::win32 {

// The stream reader's names, used throughout the host.
using stream::ByteSource;
using stream::InputFormat;
using stream::kMaxPid;
using stream::kPayloadSize;
using stream::ReadError;
using stream::Service;
using stream::StreamReader;
using stream::TimedPayload;
using stream::TransportStream;

struct FeedPace {
  bool fast = false;
  double speed = 1.0;  // times the stream clock, when not fast
  bool once = false;
};

// One play of the stream: its payloads in order, a batch at a time.
class PayloadSource {
 public:
  virtual ~PayloadSource() = default;
  // Empty at the end; the spans hold until the next call.
  virtual std::span<const TimedPayload> Next() = 0;
  // Why the payloads ended early, if they did.
  virtual std::string failure() const { return {}; }
};

// Opens the stream afresh for each play; null (with why) when it cannot.
using PayloadOpener = std::function<std::unique_ptr<PayloadSource>(std::string& failure)>;

// A file read with ReadFile: 64-bit offsets, whatever the C library does.
class FileByteSource final : public ByteSource {
 public:
  // False (with why) when the file cannot be opened.
  bool Open(const std::wstring& path, std::wstring& error);
  std::ptrdiff_t Read(std::uint8_t* data, std::size_t size) override;
  std::string ErrorText() const override { return m_error; }
  std::uint64_t size() const { return m_size; }

 private:
  UniqueKernelHandle m_file;
  std::uint64_t m_size = 0;
  std::string m_error;
};

// The PID's payloads of a capture file, read in chunks.
PayloadOpener FilePayloads(std::wstring path, std::uint16_t pid, InputFormat format);
// The PID's payloads of a stream held in memory.
PayloadOpener MemoryPayloads(const TransportStream& stream, std::uint16_t pid);

class Feeder {
 public:
  static constexpr std::size_t kMaxBatch = 16;  // payloads per callback

  Feeder(PayloadOpener open, FilterCallbackFn callback, DWORD tag, FeedPace pace);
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
  void Deliver(std::span<const TimedPayload> payloads);
  void Fail(std::string why);

  const PayloadOpener m_open;
  const FilterCallbackFn m_callback;
  const DWORD m_tag;
  const FeedPace m_pace;
  std::vector<unsigned char> m_batch;
  UniqueKernelHandle m_stop_event;
  UniqueKernelHandle m_thread;
  std::atomic<std::uint64_t> m_bytes_fed{0};
  std::atomic<std::uint32_t> m_loops{0};
  std::atomic<bool> m_in_callback{false};
  mutable std::mutex m_failure_mutex;
  std::string m_failure;
};

}  // namespace host::win32
