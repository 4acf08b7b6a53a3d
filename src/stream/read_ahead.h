#pragma once
// A StreamReader read on a thread of its own: while the caller decodes one
// batch of payloads, the next ones are read, found and timed, so that the
// reading of a file is no longer on the decoding's way. The batches are the
// reader's, in its order, whatever the two threads do.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "stream/ts_reader.h"

namespace stream {

class ReadAhead {
 public:
  // Batches read and not yet decoded, the caller's among them, at most:
  // enough to keep the reading busy, few enough that their bytes are still
  // in the cache when the decoding comes to them.
  static constexpr std::size_t kBatchesAhead = 4;
  // The reader's batches_held this needs: the reading waits for fewer than
  // kBatchesAhead to be out before it reads the next one.
  static constexpr std::size_t kBatchesHeld = kBatchesAhead;

  // reader: opened and selected, made with batches_held of at least
  // kBatchesHeld (std::invalid_argument otherwise); it belongs to the thread
  // until Next has given the end.
  explicit ReadAhead(StreamReader& reader);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the reading (after the read under way returns) and waits for it.
  ~ReadAhead();

  // What reader.Next() gave, batch by batch; empty at the end, after which
  // the reader is the caller's again (its errors and counts final). What the
  // reading threw is thrown here. The batch holds until the next call.
  std::span<const TimedPayload> Next();
  // reader.bytes_read() when the batch Next gave last was read.
  std::uint64_t bytes_read() const { return m_given.bytes_read; }

 private:
  struct Batch {
    std::vector<TimedPayload> payloads;  // their bytes in the reader's chunks
    std::uint64_t bytes_read = 0;
  };

  static StreamReader& Checked(StreamReader& reader);
  void Read();

  StreamReader& m_reader;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Batch> m_ready;   // read, not yet given
  std::vector<Batch> m_spare;  // given back, kept for their vectors
  bool m_giving = false;       // the caller has a batch
  bool m_ended = false;        // the reading has read its last batch
  bool m_stopping = false;
  std::exception_ptr m_failure;
  Batch m_given;         // the caller's
  std::thread m_thread;  // last: starts once the rest is built
};

}  // namespace stream
