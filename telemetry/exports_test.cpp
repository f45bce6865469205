// The library as the main program sees it: loaded by name from the program
// folder, entered through its three exports.
#include <gtest/gtest.h>

#include "platform/module/module.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/thread/event.h"
#include "telemetry/local_cache.h"
#include "telemetry/telemetry_settings.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

using StartFn = int (*)();
using PrintFn = int (*)(const char16_t*);
using StopFn = void (*)();

TEST(TelemetryExports, AnEventTravelsFromTheExportsToTheService) {
  testing::TelemetryTestEnv env;
  net::testing::TestHttpServer server({.addresses = {"127.0.0.1"}, .tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  platform::ManualResetEvent second_arrived;
  server.Handle(kUploadPath, [&second_arrived](const net::testing::HttpRequest& request) {
    if (request.body.find("x2") != std::string::npos)
      second_arrived.set();
    return net::testing::HttpResponse{200, "ok"};
  });
  env.SetService(server.port(), "");

  platform::Module library = platform::Module::load("Telemetry.dll");
  ASSERT_TRUE(library.loaded()) << library.error();
  auto start = reinterpret_cast<StartFn>(library.symbol("EvStartSpecialLog"));
  auto print = reinterpret_cast<PrintFn>(library.symbol("EvPrintSpecialLog"));
  auto stop = reinterpret_cast<StopFn>(library.symbol("EvStopSpecialLog"));
  ASSERT_TRUE(start && print && stop);

  stop();  // without a start: nothing
  EXPECT_EQ(print(u"{}"), 0);
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(print(nullptr), 0);
  std::u16string event = u"{\"e_id\":\"x1\",\"e_type\":\"app_launch\"}";
  ASSERT_EQ(print(event.c_str()), 1);
  event.assign(event.size(), u'#');  // the library keeps its own copy
  ASSERT_EQ(print(u"{\"e_id\":\"x2\"}"), 1);
  // One request at a time: once the second arrives, the first is answered.
  ASSERT_TRUE(second_arrived.wait_for(std::chrono::seconds(20)));
  stop();
  EXPECT_EQ(print(u"{}"), 0);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "{\"e_id\":\"x1\",\"e_type\":\"app_launch\"}");
  // A stop while the second was in flight may leave it in the cache; never
  // the delivered first.
  platform::SettingsStore machine = env.machine();
  for (const std::u16string& name : machine.value_names(kLocalCacheKey)) {
    std::u16string cached;
    (void)machine.get_string(kLocalCacheKey, name, &cached);
    EXPECT_EQ(cached, u"{\"e_id\":\"x2\"}");
  }
}

}  // namespace
}  // namespace vq::telemetry
