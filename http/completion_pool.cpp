#include "http/completion_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/thread/thread.h"
#include "platform/thread/thread_name.h"

struct CompletionPool::Shared {
  Handler handler;
  Waits waits;
  std::mutex mu;
  std::condition_variable changed;
  // A stop request is a packet without a key.
  struct Packet {
    bool stop;
    uintptr_t key;
  };
  std::deque<Packet> packets;
  bool started = false;
  bool closing = false;  // threads end once nothing is queued
  size_t running = 0;    // threads that reported in and have not ended
  size_t stops_taken = 0;

  static void Run(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mu);
    ++shared->running;
    shared->changed.notify_all();
    for (;;) {
      shared->changed.wait(lock, [&] { return !shared->packets.empty() || shared->closing; });
      if (shared->packets.empty())
        break;
      Packet packet = shared->packets.front();
      shared->packets.pop_front();
      if (packet.stop) {
        ++shared->stops_taken;
        break;
      }
      lock.unlock();
      shared->handler(packet.key);
      lock.lock();
    }
    --shared->running;
    shared->changed.notify_all();
  }
};

CompletionPool::CompletionPool(Handler handler, Waits waits) : shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
  shared_->waits = waits;
}

CompletionPool::~CompletionPool() { Shutdown(); }

size_t CompletionPool::DefaultThreadCount(size_t processors) { return std::max<size_t>(processors, 1) + 2; }

size_t CompletionPool::ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

bool CompletionPool::Start(size_t threads) {
  std::unique_lock lock(shared_->mu);
  if (shared_->started)
    return true;
  shared_->closing = false;
  for (size_t i = 0; i < threads; ++i) {
    const size_t before = shared_->running;
    // Detached: a thread busy when shut-down gives up on it ends by itself.
    if (!vq::platform::start_detached("HTTP Worker", [shared = shared_] { Shared::Run(shared); }))
      break;
    if (!shared_->changed.wait_for(lock, shared_->waits.start, [&] { return shared_->running > before; }))
      break;
    if (i + 1 == threads)
      shared_->started = true;
  }
  if (!shared_->started) {
    shared_->closing = true;
    shared_->changed.notify_all();
  }
  return shared_->started;
}

bool CompletionPool::started() const {
  std::lock_guard lock(shared_->mu);
  return shared_->started;
}

bool CompletionPool::Post(uintptr_t key) {
  std::lock_guard lock(shared_->mu);
  if (!shared_->started)
    return false;
  shared_->packets.push_back({false, key});
  shared_->changed.notify_one();
  return true;
}

void CompletionPool::Shutdown() {
  std::unique_lock lock(shared_->mu);
  if (!shared_->started)
    return;
  shared_->started = false;
  shared_->packets.clear();
  for (size_t sent = shared_->running; sent > 0; --sent) {
    const size_t taken = shared_->stops_taken;
    shared_->packets.push_back({true, 0});
    shared_->changed.notify_one();
    if (!shared_->changed.wait_for(lock, shared_->waits.stop_take, [&] { return shared_->stops_taken > taken; }))
      break;
  }
  shared_->closing = true;
  shared_->changed.notify_all();
}
