#include "telemetry/net_base_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/net/testing/test_http_server.h"
#include "telemetry/telemetry_settings.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

TEST(NetBaseClient, TheLibraryStaysLoadedWhileItHasUsers) {
  NetBaseClient client;
  EXPECT_FALSE(client.loaded());
  client.Release();  // without a user: nothing
  ASSERT_TRUE(client.Init());
  ASSERT_TRUE(client.Init());
  client.Release();
  EXPECT_TRUE(client.loaded());
  client.Release();
  EXPECT_FALSE(client.loaded());
  EXPECT_EQ(client.Post("https://localhost/", "{}", "").code, CURLE_FAILED_INIT);
  // Loaded afresh by the next user.
  ASSERT_TRUE(client.Init());
  EXPECT_TRUE(client.loaded());
}

TEST(NetBaseClient, APostLeavesNoTraceOfItsBodyOnStandardError) {
  testing::TelemetryTestEnv env;
  net::testing::TestHttpServer server({.addresses = {"127.0.0.1"}, .tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle(kUploadPath, net::testing::HttpResponse{200, "ok"});
  NetBaseClient client;
  ASSERT_TRUE(client.Init());
  TelemetrySettings settings;
  settings.host_name = "localhost";
  settings.port = server.port();

  platform::ScopedTempFolder temp;
  const std::string captured = temp / "stderr";
  const int saved = dup(STDERR_FILENO);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  const PostResult result = client.Post(settings.Url(), "{\"secret\":\"s3cr3t\"}", "");
  dup2(saved, STDERR_FILENO);
  close(file);
  close(saved);
  client.Release();

  EXPECT_EQ(result.code, 200);
  EXPECT_GT(result.timings.total, 0.0);
  EXPECT_EQ(platform::read_whole_file(captured), "");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body, "{\"secret\":\"s3cr3t\"}");
}

}  // namespace
}  // namespace vq::telemetry
