#include "engine/core/engine_state.h"

namespace kr {

namespace {
std::atomic<HostCallbacks*> g_host{nullptr};
}

HostCallbacks* host() { return g_host.load(std::memory_order_acquire); }

void set_host(HostCallbacks* callbacks) { g_host.store(callbacks, std::memory_order_release); }

int is_windows10() { return 1; }

void host_notify(int event, float value) {
  HostCallbacks* h = host();
  if (h && h->notify)
    h->notify(event, value);
}

void report_host_error(int code) {
  HostCallbacks* h = host();
  if (h && h->host_error)
    h->host_error(code);
}

bool abort_quick_scan(int host_error) {
  report_host_error(host_error);
  host_notify(smart_scan_abort, 0);
  return false;
}

void log_line(std::u16string_view tag, std::u16string_view message) {
  HostCallbacks* h = host();
  if (!h || !h->log)
    return;
  std::u16string line = vq::text::wformat(u"[%s]\t", tag);
  line += message;
  h->log(line.c_str());
}

}  // namespace kr
