#include "ttxdump/side_by_side.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace ttxdump {
namespace {

// Fewer parts than this a thread are not worth its start.
constexpr std::size_t kPartsPerThread = 16;
constexpr std::size_t kMaxThreads = 8;

}  // namespace

std::vector<std::string> MakeSideBySide(std::size_t count, const std::function<std::string(std::size_t)>& part) {
  std::vector<std::string> parts(count);
  const std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
  const std::size_t threads = std::clamp<std::size_t>(count / kPartsPerThread, 1, std::min(cores, kMaxThreads));
  std::vector<std::exception_ptr> failures(threads);
  const auto make = [&](std::size_t thread) {
    try {
      // Thread t makes every threads-th part from t: the pages of one
      // magazine, alike in size, spread over all.
      for (std::size_t i = thread; i < count; i += threads) parts[i] = part(i);
    } catch (...) {
      failures[thread] = std::current_exception();
    }
  };
  std::vector<std::thread> started;
  started.reserve(threads - 1);
  std::size_t running = 1;  // threads making their parts, this one among them
  try {
    for (; running < threads; ++running) started.emplace_back(make, running);
  } catch (const std::system_error&) {
    // No more threads to be had: this one makes the parts of those missing.
  }
  for (std::size_t t = running; t < threads; ++t) make(t);
  make(0);
  for (std::thread& thread : started) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return parts;
}

}  // namespace ttxdump
