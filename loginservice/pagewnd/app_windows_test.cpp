#include "loginservice/pagewnd/app_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/window.h"
#include "platform/window/window_app_id.h"
#include "platform/window/window_class.h"
#include "platform/window/window_icon.h"

namespace nuv_page {
namespace {

using namespace vq::win;
using vq::text::to_utf8;

using testing::RecordingManagers;

class PageWindowsTest : public ::testing::TestWithParam<int> {
 protected:
  WebWindowEnv Env() {
    WebWindowEnv env;
    env.services = &services_;
    env.views = &factory_;
    return env;
  }
  static WndRequest Request() {
    WndRequest request;
    request.appName = u"Vaultiq";
    request.wndTitle = u"Sign in";
    request.width = 400;
    request.height = 300;
    return request;
  }
  std::u16string ClassOf(Hwnd hwnd) {
    char16_t name[64] = {};
    get_class_name(hwnd, name, 64);
    return name;
  }

  testing::ServiceSkinSession session_{GetParam()};
  testing::RecordingServices services_;
  testing::FakeFactory factory_;
  RecordingManagers managers_;
};

TEST_P(PageWindowsTest, WindowsAreSizedAtTheDpiAndCentredInTheWorkArea) {
  const int dpi = GetParam();
  auto* login = new NuvLoginWnd(Request(), u"", Env(), &managers_);
  login->SetPageUrl(testing::kPageUrl);
  ASSERT_TRUE(login->CreateFromLayout(false));
  const Hwnd hwnd = login->GetHwnd();
  Rect r;
  get_window_rect(hwnd, &r);
  const int width = dpi == 144 ? 600 : 400;
  const int height = dpi == 144 ? 450 : 300;
  EXPECT_EQ(r.width(), width);
  EXPECT_EQ(r.height(), height);
  EXPECT_EQ(r.left, (1280 - width) / 2);
  EXPECT_EQ(r.top, (760 - height) / 2);
  EXPECT_EQ(ClassOf(hwnd), u"_NuvLsLoginWnd_Class_");
  EXPECT_EQ(login->FuncName(), u"NuvLoginWnd");
  EXPECT_EQ(login->Language(), u"en") << "an unregistered application speaks English";
  char16_t title[32] = {};
  get_window_text(hwnd, title, 32);
  EXPECT_EQ(std::u16string(title), u"Sign in");
  destroy_window(hwnd);
  session_.desktop().pump_until_idle();
}

TEST_P(PageWindowsTest, TheRegisteredIconBringsTheDesktopIdentityWithIt) {
  vq::platform::ScopedTempFolder temp;
  const std::string icon = temp / "app.png";
  Image image;
  image.width = image.height = 16;
  image.pixels.assign(256, 0xFF2F6FEDu);
  ASSERT_TRUE(write_png(image, true, icon));
  struct Case {
    const char* name;
    AppIdentity identity;
    bool has_icon;
    std::u16string app_id;
  };
  const Case cases[] = {
      {"clustered", {vq::text::from_utf8(icon), true, u"Own.Id"}, true, u"Zel_NuvLoginServerAppModuleID_Vaultiq"},
      {"its own id", {vq::text::from_utf8(icon), false, u"Own.Id"}, true, u"Own.Id"},
      {"no id asked for", {vq::text::from_utf8(icon), false, u""}, true, kDefaultWindowAppId},
      {"an icon that does not load",
       {vq::text::from_utf8(temp / "missing.png"), true, u""},
       false,
       kDefaultWindowAppId},
      {"nothing registered", {}, false, kDefaultWindowAppId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebWindowEnv env = Env();
    env.app_identity = [&c](const std::u16string& app) {
      EXPECT_EQ(app, u"Vaultiq");
      return c.identity;
    };
    auto* login = new NuvLoginWnd(Request(), u"en", env, &managers_);
    ASSERT_TRUE(login->CreateFromLayout(false));
    const Hwnd hwnd = login->GetHwnd();
    EXPECT_EQ(get_window_icon(hwnd) != nullptr, c.has_icon);
    EXPECT_EQ(window_app_id(hwnd), c.app_id);
    destroy_window(hwnd);
    session_.desktop().pump_until_idle();
  }
}

TEST_P(PageWindowsTest, CloseAndDestructionGoThroughTheManagers) {
  auto* login = new NuvLoginWnd(Request(), u"ru", Env(), &managers_);
  auto* account = new NuvAccountWnd(Request(), u"zh-cn", Env(), &managers_);
  CustomWndRequest custom_request;
  custom_request.url = u"http://127.0.0.1:8123/vip";
  custom_request.functionName = u"vip";
  custom_request.appName = u"Vaultiq";
  auto* custom = new NuvCustomWnd(custom_request, u"ru", Env(), &managers_);
  ASSERT_TRUE(login->CreateFromLayout(false));
  ASSERT_TRUE(account->CreateFromLayout(false));
  ASSERT_TRUE(custom->CreateWithPageUrl(custom_request));
  session_.desktop().pump_until_idle();  // the views are made from the loop
  EXPECT_EQ(factory_.log.last_url, u"http://127.0.0.1:8123/vip?appName=Vaultiq&lang=ru");
  EXPECT_EQ(ClassOf(account->GetHwnd()), u"_NuvLsAccountWnd_Class_");
  EXPECT_EQ(ClassOf(custom->GetHwnd()), u"_NuvLsCustomWnd_Class_");
  EXPECT_EQ(custom->FuncName(), u"vip");

  login->Close();
  account->Close();
  custom->Close();
  EXPECT_EQ(managers_.calls,
            (std::vector<std::string>{"closeLogin Vaultiq", "closeAccount", "closeCustom Vaultiq vip"}));
  managers_.calls.clear();
  // Each removes itself from its manager and deletes itself.
  for (WebViewWindow* w : std::vector<WebViewWindow*>{login, account, custom})
    destroy_window(w->GetHwnd());
  session_.desktop().pump_until_idle();
  EXPECT_EQ(managers_.calls,
            (std::vector<std::string>{"removeLogin Vaultiq", "removeAccount", "removeCustom Vaultiq vip"}));
}

INSTANTIATE_TEST_SUITE_P(Dpi, PageWindowsTest, ::testing::Values(96, 144));

}  // namespace
}  // namespace nuv_page
