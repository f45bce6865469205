#include "engine/core/engine_state.h"

#include <algorithm>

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

void report_unreadable_sectors(uint64_t count) {
  constexpr uint64_t kExactInFloat = uint64_t{1} << 24;
  while (count > 0) {
    const uint64_t piece = std::min(count, kExactInFloat);
    host_notify(sectors_unreadable, static_cast<float>(piece));
    count -= piece;
  }
}

void report_host_error(int code) {
  HostCallbacks* h = host();
  if (h && h->host_error)
    h->host_error(code);
}

int host_error_code(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::bad_path: return host_error_no_path_component;
    case ErrorKind::path_not_found: return host_error_path_not_found;
    case ErrorKind::no_memory: return host_error_no_memory;
    case ErrorKind::fat_unusable: return host_error_exfat_fat;
    case ErrorKind::bitmap_unusable: return host_error_exfat_bitmap;
    case ErrorKind::io:
    case ErrorKind::corrupt:
    case ErrorKind::unsupported:
    case ErrorKind::cancelled: return 0;
  }
  return 0;
}

bool abort_quick_scan(const Error& error) {
  log_msg(u"scan ended: %hs\n", error.message);
  if (int code = host_error_code(error.kind))
    report_host_error(code);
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
