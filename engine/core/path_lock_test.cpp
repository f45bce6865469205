#include "engine/core/path_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace kr {
namespace {

// A waiting writer keeps new readers out: the second reader, started while
// the writer waits for the first, runs only after the writer.
TEST(PathLock, AWaitingWriterGoesBeforeNewReaders) {
  path_lock lock;
  std::mutex log_mutex;
  std::string order;
  auto note = [&](char c) {
    std::lock_guard g(log_mutex);
    order += c;
  };
  lock.lock_shared();
  std::thread writer([&] {
    std::unique_lock w(lock);
    note('W');
  });
  while (!lock.writer_pending_for_testing())
    std::this_thread::yield();
  std::thread reader([&] {
    std::shared_lock r(lock);
    note('R');
  });
  note('1');
  lock.unlock_shared();
  writer.join();
  reader.join();
  EXPECT_EQ(order, "1WR");
}

}  // namespace
}  // namespace kr
