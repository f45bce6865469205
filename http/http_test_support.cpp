#include "http/http_test_support.h"

#include <stdlib.h>

#include <memory>
#include <mutex>
#include <vector>

#include "http/easy_curl.h"
#include "platform/folders/folders.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/pump_test_support.h"

namespace vq::http_testing {

bool LoadNetworkLibrary() {
  static const bool loaded = LoadZelNetBaseFile(vq::text::from_utf8(
                                 vq::platform::join_path(vq::platform::program_folder(), "libZelNetBase.so"))) == 0;
  return loaded;
}

ScopedNetworkHome::ScopedNetworkHome() {
  setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  (void)vq::platform::SettingsStore::current_user().set_string(
      kZelNetSettingsKey, kZelNetCaBundleValue, vq::text::from_utf8(vq::net::testing::test_certificate_authority()));
}

ScopedNetworkHome::~ScopedNetworkHome() {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

ScopedSteppingClock::ScopedSteppingClock(vq::platform::Nanos step) {
  static std::mutex mu;
  static auto* kept = new std::vector<std::unique_ptr<SteppingClock>>;
  std::lock_guard lock(mu);
  kept->push_back(std::make_unique<SteppingClock>(step));
  clock_ = kept->back().get();
  vq::platform::set_clock(clock_);
}

ScopedSteppingClock::~ScopedSteppingClock() { vq::platform::set_clock(nullptr); }

void PumpUntil(const std::function<bool()>& done, const std::source_location& where) {
  vq::win::testing::PumpUntil(done, where);
}

}  // namespace vq::http_testing
