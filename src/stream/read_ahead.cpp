/*
 * Hands batches from a reading thread to the caller through a queue. One mutex guards the shared
 * state, and one condition variable wakes either side: the thread when there is room, the caller
 * when a batch or the end has come.
 */
#include "stream/read_ahead.h"

#include <stdexcept>
#include <utility>

namespace stream {

// Called while m_reader is initialized, so it throws before the thread starts.
StreamReader& ReadAhead::Checked(StreamReader& reader) {
  if (reader.batches_held() < kBatchesHeld) throw std::invalid_argument("ReadAhead: the reader holds too few batches");
  return reader;
}

ReadAhead::ReadAhead(StreamReader& reader) : m_reader(Checked(reader)), m_thread([this] { Read(); }) {}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(m_mutex);
    // Set under the mutex, or the thread could miss it between testing its condition and going to
    // sleep.
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void ReadAhead::Read() {
  try {
    for (;;) {
      Batch batch;
      {
        // The reader's next batch may take the chunk of the one it read
        // kBatchesHeld batches before: that one must have been given back.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopping || m_ready.size() + (m_giving ? 1 : 0) < kBatchesAhead; });
        if (m_stopping) return;
        if (!m_spare.empty()) {
          batch = std::move(m_spare.back());
          m_spare.pop_back();
        }
      }
      // Read without the lock, so the caller can take ready batches meanwhile.
      const std::span<const TimedPayload> payloads = m_reader.Next();
      if (payloads.empty()) break;
      batch.payloads.assign(payloads.begin(), payloads.end());
      batch.bytes_read = m_reader.bytes_read();
      {
        const std::lock_guard lock(m_mutex);
        m_ready.push_back(std::move(batch));
      }
      m_changed.notify_all();
    }
  } catch (...) {
    const std::lock_guard lock(m_mutex);
    m_failure = std::current_exception();
  }
  {
    const std::lock_guard lock(m_mutex);
    m_ended = true;
  }
  m_changed.notify_all();
}

std::span<const TimedPayload> ReadAhead::Next() {
  std::unique_lock lock(m_mutex);
  // Giving the batch back makes room for another read, so the span returned last ends here.
  if (m_giving) m_spare.push_back(std::move(m_given));
  m_given = {};
  m_giving = false;
  m_changed.notify_all();
  m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
  if (m_ready.empty()) {
    // Reached only once the batches read before the failure are given; thrown once, after which
    // calls return empty.
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    return {};
  }
  m_given = std::move(m_ready.front());
  m_ready.pop_front();
  m_giving = true;
  return m_given.payloads;
}

}  // namespace stream
