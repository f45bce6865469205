// The account service end to end across a browser host's death: a client's
// request that comes while the service connects to a new host is answered
// once the new host's pages are there.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tools/account_e2e/account_e2e_test_support.h"

namespace account_e2e {
namespace {

TEST_F(AccountServiceEndToEnd, AWindowRequestSentAtOnceAfterTheHostWasKilledIsAnsweredAndItsPageLoads) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  // An account window: the common page has registered with the first host,
  // and a page of the new host says when it is there.
  const auto seen = [](const Json::Value& params) { return params.isMember("seen"); };
  size_t from = FramesSoFar();
  ASSERT_NE(OpenWindow(3, "trace-account", ""), 0);
  ASSERT_TRUE(AwaitInformation(100, seen, from));
  const std::vector<pid_t> hosts = Hosts();
  ASSERT_EQ(hosts.size(), 1u);

  from = FramesSoFar();
  ASSERT_EQ(::kill(hosts[0], SIGKILL), 0);
  Json::Value request(Json::objectValue);
  request["traceID"] = "trace-at-once";
  request["urlAppend"] = "&act=show";
  Command(0, request);

  // Each wait counts from the step before it, so a slow machine only makes
  // them longer, never too short.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<pid_t> now = Hosts();
        return now.size() == 1 && now[0] != hosts[0];
      },
      60s))
      << "a new host";
  ASSERT_TRUE(AwaitInformation(100, seen, from)) << "the account page is there again";
  const std::optional<Json::Value> answer = Await(
      "the answer to trace-at-once",
      [](const Json::Value& frame) {
        return frame["pipeMsgType"] == 0 && frame["commandType"] == 4 && frame["params"]["traceID"] == "trace-at-once";
      },
      60s, from);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["params"]["type"], 2);
  EXPECT_NE((*answer)["params"]["hWnd"].asInt64(), 0) << *answer;
  EXPECT_TRUE(AwaitInformation(
      102, [](const Json::Value& params) { return params["shown"] == "Probe"; }, from))
      << "the login page loaded";
}

}  // namespace
}  // namespace account_e2e
