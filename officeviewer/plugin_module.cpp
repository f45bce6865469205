#include "officeviewer/plugin_module.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/thread/thread.h"

namespace vq::office {

namespace {

std::atomic<int32_t> g_view_objects{0};

struct Worker {
  platform::Thread thread;
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

class Workers {
 public:
  ~Workers() {
    // Only at process exit can workers still run here; they end with it.
    for (Worker& w : workers_) {
      if (w.thread.joinable())
        w.thread.detach();
    }
  }

  bool start(std::function<void()> body) {
    std::lock_guard lock(mu_);
    Worker worker;
    try {
      worker.thread = platform::Thread("OfficeViewer", [body = std::move(body), finished = worker.finished] {
        body();
        finished->store(true);
      });
    } catch (const std::system_error&) {
      return false;
    }
    workers_.push_back(std::move(worker));
    return true;
  }

  bool all_left() {
    std::lock_guard lock(mu_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->finished->load()) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    return workers_.empty();
  }

 private:
  std::mutex mu_;
  std::list<Worker> workers_;
};

Workers& workers() {
  static Workers instance;
  return instance;
}

}  // namespace

void view_object_created() { g_view_objects.fetch_add(1); }
void view_object_destroyed() { g_view_objects.fetch_sub(1); }

bool start_worker_thread(std::function<void()> body) { return workers().start(std::move(body)); }

bool library_can_unload() { return workers().all_left() && g_view_objects.load() == 0; }

}  // namespace vq::office
