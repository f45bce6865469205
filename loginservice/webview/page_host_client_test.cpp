// The service's manager options: where the host and its engine are looked
// for, which client names name a shared host, and no manager without engine.
#include "loginservice/webview/page_host_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "yybase/threading/task_runner.h"

namespace Webarbor {
namespace {

using YY::Base::Memory::RefPtr;

TEST(PageHostClient, TheServiceOptionsNeedTheEngineLibrary) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::ScopedEnv env;
  env.set("XDG_DATA_HOME", (temp / "data").c_str());
  const std::u16string program = vq::text::from_utf8(temp / "program");
  std::u16string missing;
  EXPECT_FALSE(MakeServiceManagerOptions(program, u"Vaultiq", &missing));
  EXPECT_EQ(missing, program + u"/Utils/cef/brz/libchrome.so");
  EXPECT_FALSE(StartPageHostClient(program, u"Vaultiq"));
  EXPECT_FALSE(GetPageHostClient());

  ASSERT_TRUE(vq::platform::create_folders(temp / "program/Utils/cef/brz"));
  std::ofstream(temp / "program/Utils/cef/brz/libchrome.so") << "engine";
  struct Case {
    std::u16string client;
    std::u16string used;
    std::u16string user_data;
  };
  const std::u16string data = vq::text::from_utf8(temp / "data");
  const Case cases[] = {
      {u"NuvClient_Vaultiq", u"NuvClient_Vaultiq", data + u"/NuvClient_Vaultiq/WebCache/BrzCache"},
      {std::u16string(200, u'n'), std::u16string(200, u'n'),
       data + u"/" + std::u16string(200, u'n') + u"/WebCache/BrzCache"},
      {std::u16string(201, u'n'), u"", data + u"/WebCache/BrzCache"},
      {u"a/b", u"", data + u"/WebCache/BrzCache"},
      {u"a\\b", u"", data + u"/WebCache/BrzCache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.client).substr(0, 20));
    const std::unique_ptr<WebViewMangerOptions> options = MakeServiceManagerOptions(program, c.client, nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->client_name, c.used);
    EXPECT_EQ(options->user_data_folder, c.user_data);
    EXPECT_EQ(options->host_path, program + u"/Utils/cef/PageHost64");
    EXPECT_EQ(options->engine_path, program + u"/Utils/cef/brz");
    EXPECT_EQ(options->reconnect_limit, 5u);
    EXPECT_EQ(options->connect_timeout, 30u);
    EXPECT_EQ(options->client_wait, 5u);
    EXPECT_FALSE(options->has_forced_scale);
    EXPECT_FALSE(options->disable_gpu);
  }
}

TEST(PageHostClient, InitSaysWhyTheServiceRunsOnWithoutPages) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::ScopedEnv env;
  ASSERT_TRUE(vq::platform::create_folders(temp / "program/Utils/cef/brz"));
  ASSERT_TRUE(vq::platform::create_folders(temp / "bare"));
  std::ofstream(temp / "program/Utils/cef/brz/libchrome.so") << "engine";
  std::ofstream(temp / "plain-file") << "not a folder";
  struct Case {
    const char* name;
    std::string folder;
    std::string data_home;
    int result;
  };
  const Case cases[] = {
      {"no folder", "", (temp / "data"), Nuv::kInitInvalidFolder},
      {"a folder that is not there", (temp / "missing"), (temp / "data"), Nuv::kInitInvalidFolder},
      {"no engine library", (temp / "bare"), (temp / "data"), Nuv::kInitNoEngine},
      {"a cache folder that cannot be made", (temp / "program"), (temp / "plain-file"), ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.set("XDG_DATA_HOME", c.data_home.c_str());
    EXPECT_EQ(Nuv::init(vq::text::from_utf8(c.folder), u"r8i_Vaultiq", nullptr), c.result);
    EXPECT_FALSE(Nuv::GetWebViewManger()) << "no manager is made";
  }
}

// The service's way in, end to end: a program folder whose host and engine
// are the built PageHost64 and the stub engine.
TEST(PageHostClient, TheServiceStartsItsManagerOnAThreadWithoutARunner) {
  vq::platform::ScopedTempFolder temp;
  vq::platform::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp.path().c_str());
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    env.set(name, (temp / name).c_str());
  const std::string bin = vq::platform::program_folder();
  ASSERT_TRUE(vq::platform::create_folders(temp / "program/Utils/cef/brz"));
  std::filesystem::create_symlink(bin + "/Utils/cef/PageHost64", temp / "program/Utils/cef/PageHost64");
  // A copy: the host loads no engine through a symbolic link.
  std::filesystem::copy_file(bin + "/testengine/libchrome.so", temp / "program/Utils/cef/brz/libchrome.so");
  ASSERT_FALSE(YY::Base::Threading::TaskRunner::GetCurrent());

  ASSERT_TRUE(StartPageHostClient(vq::text::from_utf8(temp / "program"), u"svc"));
  EXPECT_TRUE(vq::platform::is_folder(temp / "XDG_DATA_HOME/svc/WebCache/BrzCache")) << "the cache folder is made";
  const RefPtr<WebViewManger> manager = GetPageHostClient();
  ASSERT_TRUE(manager);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!manager->IsPipeOpen() && std::chrono::steady_clock::now() < give_up) {
    vq::win::MessageLoop().run_until_idle();
    ::poll(nullptr, 0, 10);
  }
  EXPECT_TRUE(manager->IsPipeOpen()) << "the host's pipe did not open";
  const int32_t host = manager->GetHostProcessId();
  EXPECT_GT(host, 0);
  StopPageHostClient();
  EXPECT_FALSE(GetPageHostClient());
  EXPECT_FALSE(YY::Base::Threading::TaskRunner::GetCurrent()) << "the runner made for it went with it";
  if (host > 0)
    ::kill(host, SIGKILL);
}

}  // namespace
}  // namespace Webarbor
