#include "platform/zel/zel_net.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/module/module.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

namespace {

using vq::net::testing::HttpResponse;
using vq::net::testing::RefusingPort;
using vq::net::testing::TestHttpServer;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

class ZelNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = vq::platform::Module::load("ZelNetBase");
    ASSERT_TRUE(module_.loaded()) << module_.error();
    auto init = reinterpret_cast<ZelInitLibsFn>(module_.symbol("InitLibs"));
    ASSERT_GE(init(slots_), 0);
    ASSERT_EQ(net_.GlobalInit(kZelNetLevel), CURLE_OK);
    // A settings hive of the test's own, so the user's never counts.
    setenv("XDG_CONFIG_HOME", temp_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    net_.GlobalCleanup();
  }

  // One GET with a fresh handle; `configure` may set more options.
  template <typename Configure>
  CURLcode get(const std::string& url, long* status, Configure configure) {
    CURL* handle = net_.EasyInit();
    if (!handle)
      return CURLE_FAILED_INIT;
    net_.EasySetopt(handle, CURLOPT_URL, url.c_str());
    net_.EasySetopt(handle, CURLOPT_WRITEFUNCTION, &discard);
    net_.EasySetopt(handle, CURLOPT_TIMEOUT_MS, 10000L);
    configure(handle);
    CURLcode result = net_.EasyPerform(handle);
    *status = 0;
    net_.EasyGetinfo(handle, CURLINFO_RESPONSE_CODE, status);
    net_.EasyCleanup(handle);
    return result;
  }
  CURLcode get(const std::string& url, long* status) {
    return get(url, status, [](CURL*) {});
  }

  vq::platform::Module module_;
  void* slots_[kZelExportSlots] = {};
  ZelNetTable net_{slots_};
  ScopedTempFolder temp_;
};

TEST(ZelNetTable, EmptyEntriesAnswerAsTheCallersExpect) {
  void* slots[kZelExportSlots] = {};
  for (const ZelNetTable& net : {ZelNetTable(), ZelNetTable(slots)}) {
    long value = 0;
    EXPECT_EQ(net.EasyInit(), nullptr);
    EXPECT_EQ(net.EasyPerform(nullptr), CURLE_FAILED_INIT);
    EXPECT_EQ(net.EasySetopt(nullptr, CURLOPT_TIMEOUT_MS, 5L), CURLE_FAILED_INIT);
    EXPECT_EQ(net.EasyGetinfo(nullptr, CURLINFO_RESPONSE_CODE, &value), CURLE_FAILED_INIT);
    EXPECT_EQ(net.SlistAppend(nullptr, "a: b"), nullptr);
    EXPECT_EQ(net.GlobalInit(2), CURLE_FAILED_INIT);
    net.EasyCleanup(nullptr);
    net.SlistFreeAll(nullptr);
    net.GlobalCleanup();
  }
}

TEST_F(ZelNetTest, SetoptKnowsTheTwoValuesOutsideLibcurl) {
  struct Case {
    const char* name;
    long option;
    long value;
    CURLcode expected;
  };
  const Case cases[] = {
      {"direct connection", kZelNetOptDirectConnect, 1, CURLE_OK},
      {"direct connection, other value", kZelNetOptDirectConnect, 0, CURLE_BAD_FUNCTION_ARGUMENT},
      {"no proxy type", CURLOPT_PROXYTYPE, kZelNetNoProxyType, CURLE_OK},
      {"an ordinary proxy type", CURLOPT_PROXYTYPE, CURLPROXY_HTTP, CURLE_OK},
      {"an ordinary long option", CURLOPT_FOLLOWLOCATION, 1, CURLE_OK},
      {"an unknown option", 9999, 1, CURLE_UNKNOWN_OPTION},
  };
  CURL* handle = net_.EasyInit();
  ASSERT_NE(handle, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(net_.EasySetopt(handle, static_cast<CURLoption>(c.option), c.value), c.expected);
  }
  net_.EasyCleanup(handle);
}

TEST_F(ZelNetTest, OnlyTheWebProtocolsAreReached) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/jump", HttpResponse{302, "", {{"Location", "file:///etc/hostname"}}});
  server.Handle("/hop", HttpResponse{302, "", {{"Location", "/here"}}});
  server.Handle("/here", HttpResponse{200, "here"});
  auto follow = [this](CURL* handle) { net_.EasySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L); };
  long status = 0;
  EXPECT_EQ(get("file:///etc/hostname", &status), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(get(server.url("/jump"), &status, follow), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(get(server.url("/hop"), &status, follow), CURLE_OK);
  EXPECT_EQ(status, 200);
}

TEST_F(ZelNetTest, TheCaBundleSettingDecidesWhomHttpsTrusts) {
  TestHttpServer server({.addresses = {"127.0.0.1"}, .tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/ok", HttpResponse{200, "secure"});
  const std::string& ca = vq::net::testing::test_certificate_authority();
  ASSERT_FALSE(ca.empty());
  struct Case {
    const char* name;
    std::string bundle;  // empty: no setting (the system bundle)
    CURLcode expected;
  };
  const Case cases[] = {
      {"system bundle", "", CURLE_PEER_FAILED_VERIFICATION},
      {"the test authority", ca, CURLE_OK},
      {"a missing file", temp_ / "missing.pem", CURLE_SSL_CACERT_BADFILE},
  };
  SettingsStore store = SettingsStore::current_user();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bundle.empty())
      (void)store.delete_value(kZelNetSettingsKey, kZelNetCaBundleValue);
    else
      EXPECT_EQ(store.set_string(kZelNetSettingsKey, kZelNetCaBundleValue, vq::text::from_utf8(c.bundle)),
                vq::platform::SettingsStatus::Ok);
    long status = 0;
    EXPECT_EQ(get(server.url("/ok"), &status), c.expected);
    EXPECT_EQ(status, c.expected == CURLE_OK ? 200 : 0);
  }
}

TEST_F(ZelNetTest, DirectConnectionLeavesAnUnreachableProxyOut) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/ok", HttpResponse{200, "direct"});
  RefusingPort proxy;
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  long status = 0;
  EXPECT_EQ(get(server.url("/ok"), &status), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(
      get(server.url("/ok"), &status,
          [this](CURL* handle) { net_.EasySetopt(handle, static_cast<CURLoption>(kZelNetOptDirectConnect), 1L); }),
      CURLE_OK);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(get(server.url("/ok"), &status,
                [this](CURL* handle) {
                  net_.EasySetopt(handle, CURLOPT_PROXY, nullptr);
                  net_.EasySetopt(handle, CURLOPT_PROXYTYPE, kZelNetNoProxyType);
                }),
            CURLE_OK);
  unsetenv("http_proxy");
}

}  // namespace
