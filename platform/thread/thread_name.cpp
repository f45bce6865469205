#include "platform/thread/thread_name.h"

#include <pthread.h>

namespace vq::platform {

namespace {
constexpr size_t kMaxNameBytes = 15;
}

void set_current_thread_name(std::string_view name) {
  std::string text(name.substr(0, kMaxNameBytes));
  if (name.size() > kMaxNameBytes) {
    // Drop a cut multi-byte sequence rather than leave half of it.
    size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80)
      --end;
    if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0)
      text.resize(end - 1);
  }
  pthread_setname_np(pthread_self(), text.c_str());
}

std::string current_thread_name() {
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
    return {};
  return name;
}

}  // namespace vq::platform
