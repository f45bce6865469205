// Engine-wide state set up by `initialize`: the host's callback table and the
// recycle-bin layout flag, plus the helpers every part of the engine uses to
// reach the host (log lines, events, host errors).
//
// The table pointer is read on every call and may be cleared by `shut_down`
// between calls; each helper tests it first, so after `shut_down` the engine
// still works but reports, logs and notifies nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "engine/kr_api.h"
#include "platform/text/wformat.h"

namespace kr {

HostCallbacks* host();
void set_host(HostCallbacks* callbacks);

// Chooses the recycle-bin information layout: 1 reads the former path at
// offset 28 first. Always 1 on this platform.
int is_windows10();

void host_notify(int event, float value = 0);
void report_host_error(int code);
// sectors_unreadable events for `count` sectors, each value exact in a float.
void report_unreadable_sectors(uint64_t count);

// The host_error code of an error that ends a quick scan: 1 bad path, 2 path
// not found, 3 no memory, 5 FAT unusable, 6 allocation bitmap unusable; 0 for
// kinds the host has no code for.
int host_error_code(ErrorKind kind);
// Ends a quick scan early: logs the error, raises its host_error (when it has
// a code), then smart_scan_abort. Returns false. The one place where a quick
// scan's failures become host codes and events.
bool abort_quick_scan(const Error& error);

// Hands one log line "[tag]\t<message>" to the host.
void log_line(std::u16string_view tag, std::u16string_view message);

template <typename... Args>
void log_tagged(std::u16string_view tag, std::u16string_view format, const Args&... args) {
  if (host())
    log_line(tag, vq::text::wformat(format, args...));
}

// The common engine log line, tagged "recovery".
template <typename... Args>
void log_msg(std::u16string_view format, const Args&... args) {
  log_tagged(u"recovery", format, args...);
}

}  // namespace kr
