// The update window of an agent task, made and driven by the executable
// update server on the headless desktop (manual clock), with the network
// replaced: the test hands the server the service's answers.
#include "updateagent/update_ui_wnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/resource/resource.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_test_support.h"
#include "platform/window/window.h"
#include "platform/window/window_icon.h"
#include "updateagent/cab_msg_window.h"
#include "updateagent/cab_task_endpoint.h"
#include "updateagent/exe_update_server.h"
#include "updateagent/export_records.h"
#include "updateagent/testing/fake_network.h"
#include "updateagent/testing/fake_update_service.h"
#include "zuruva/core/bitmap.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/image_info.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/core/window.h"
#include "zuruva/testing/internal_messages.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"
#include "zuruva_find.h"

namespace {

using namespace update_testing;
using update_interface_helper::UpdateTaskInfo;
using vq::text::from_utf8;
using vq::text::to_utf8;
using vq::win::Hwnd;

constexpr int kChecking = 0, kFailed = 1, kAnswerWithDesc = 2, kAnswer = 3, kUpToDate = 4;

std::u16string Text(Hwnd hwnd, const char16_t* name) {
  zuruva::ILabel* label = zuruva::FindControlAs<zuruva::ILabel>(hwnd, name);
  return label != nullptr ? std::u16string(label->GetText()) : u"<none>";
}
int Page(Hwnd hwnd) { return zuruva::FindControlAs<zuruva::ITabBox>(hwnd, u"tb_update")->GetCurSel(); }
std::u16string Title(Hwnd hwnd) {
  char16_t buffer[128] = {};
  vq::win::get_window_text(hwnd, buffer, 128);
  return buffer;
}
vq::win::Rect WindowRect(Hwnd hwnd) {
  vq::win::Rect r;
  vq::win::get_window_rect(hwnd, &r);
  return r;
}

Json::Value Offer(std::vector<std::string> lines = {}, int force = 0) {
  Json::Value offer = FakeUpdateService::UpgradeInfo("https://localhost/pkg/x", "2.0.1", "");
  for (const std::string& line : lines)
    offer["versionDesc"].append(line);
  offer["isForce"] = force;
  return offer;
}

class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest() { zuruva::testing::StartTestDesktop(); }
  ~UpdateWindowTest() override {
    server_.reset();
    zuruva::testing::TestDesktop().pump_until_idle();
    zuruva::testing::StopTestSkin();
  }

  UpdateTaskInfo Task() {
    UpdateTaskInfo task;
    task.app_name = u"Vaultiq";
    task.plug_app_name = u"uiwnd-" + from_utf8(std::to_string(::getpid()));
    task.app_version = u"1.0";
    task.theme_name = u"hyacinthine";
    task.display_name = u"Vaultiq";
    task.international = true;
    task.ui_language = u"en";
    task.silent = 0;
    task.download_page_url = u"https://vaultiq.invalid/download";
    task.event_callback = [this](unsigned int, const char16_t* event) { events_.push_back(to_utf8(event)); };
    return task;
  }

  // Starts the task; its window.
  Hwnd Start(const UpdateTaskInfo& task) {
    EXPECT_TRUE(server_->CheckUpdateWithAgent(task));
    Pump();
    return vq::win::find_window(kUpdateWindowClass, nullptr);
  }
  unsigned int Id() const { return network_.requests.back().task_id; }
  void Answer(bool success, const Json::Value& answer) {
    server_->OnUpdateInfo(Id(), success, success ? 0 : kAnswerUnreadable, answer);
    Pump();
  }
  void Pump() { zuruva::testing::TestDesktop().pump_until_idle(); }
  void CloseLeft() {
    for (Hwnd h = vq::win::find_window(kUpdateWindowClass, nullptr); h;
         h = vq::win::find_window(kUpdateWindowClass, nullptr))
      vq::win::destroy_window(h);
    Pump();
  }

  FakeUpdateService service_;
  UpdateAgentHome home_{service_};
  FakeNetwork network_;
  std::vector<std::string> events_;
  std::vector<std::string> opened_;
  std::vector<std::string> started_;
  std::unique_ptr<ExeUpdateServer> server_ = std::make_unique<ExeUpdateServer>(
      &network_, nullptr,
      [this](const std::u16string& path, const std::u16string&) {
        started_.push_back(to_utf8(path));
        return true;
      },
      UpdateWindowEnvironment{[this](const std::string& url) {
        opened_.push_back(url);
        return true;
      }});
};

// The agent's own messages from WM_USER up, several with pointers.
constexpr vq::win::testing::NamedMessage kAgentMessages[] = {
    {"WM_CAB_TASK_JOIN", WM_CAB_TASK_JOIN},
    {"WM_CAB_TASK_PROGRESS", WM_CAB_TASK_PROGRESS},
    {"a joined process's arrival", kCabRemoteJoinMessage},
    {"the agent thread's work", vq::win::WM_APP + 1},
    {"the agent thread's end", vq::win::WM_APP + 2},
};

// The agent's windows live in its own copy of the windowing layer, which
// serves no one; and were they served, the update window and every window
// around it would take nothing of the framework's, the layer's or the
// agent's own from another process, and would go on working.
TEST_F(UpdateWindowTest, NoWindowTakesAnInternalMessageFromOutside) {
  const Hwnd hwnd = Start(Task());
  ASSERT_TRUE(hwnd);
  vq::platform::ScopedTempFolder runtime;
  vq::platform::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", runtime.path().c_str());
  std::string error;
  ASSERT_TRUE(vq::win::serve_remote_windows(&error)) << error;
  const std::vector<vq::win::RemoteWindow> windows = vq::win::testing::own_windows();
  EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
                          [hwnd](const vq::win::RemoteWindow& w) { return w.handle == hwnd.value; }));
  EXPECT_EQ(vq::win::testing::wild_posts_taken(
                windows, {vq::win::testing::kLayerMessages, zuruva::testing::kFrameworkMessages, kAgentMessages}),
            std::vector<std::string>{});
  vq::win::stop_serving_remote_windows();
  Pump();
  ASSERT_TRUE(vq::win::is_window(hwnd));
  Answer(true, Offer());
  EXPECT_EQ(Page(hwnd), kAnswer);
  CloseLeft();
}

TEST_F(UpdateWindowTest, TheLanguageFollowsTheTaskAndADomesticTaskIsChinese) {
  struct Case {
    const char* name;
    const char16_t* language;
    bool international;
    std::u16string title;
    std::u16string checking;
    std::u16string progress;
    std::u16string known;
  };
  const Case cases[] = {
      {"en", u"en", true, u"Check updates", u"Checking for updates", u"Progress: 0%, please wait...", u"OK"},
      {"RU in capitals", u"RU", true, u"Проверить обновления", u"Проверка обновлений", u"Прогресс: 0%, подождите...",
       u"ОК"},
      {"zh-CN", u"zh-CN", true, u"检查更新", u"正在检查升级", u"进度0%, 请稍候...", u"我知道了"},
      {"de is English", u"de", true, u"Check updates", u"Checking for updates", u"Progress: 0%, please wait...", u"OK"},
      {"a domestic task asked in en", u"en", false, u"检查更新", u"正在检查升级", u"进度0%, 请稍候...", u"我知道了"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateTaskInfo task = Task();
    task.ui_language = c.language;
    task.international = c.international;
    const Hwnd hwnd = Start(task);
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(vq::win::is_window_visible(hwnd));
    EXPECT_EQ(Title(hwnd), c.title);
    EXPECT_EQ(Page(hwnd), kChecking);
    EXPECT_EQ(Text(hwnd, u"lb_main_content"), c.checking);
    EXPECT_EQ(Text(hwnd, u"lb_sub_content"), c.progress);
    EXPECT_EQ(Text(hwnd, u"lb_app_name"), u"Vaultiq");
    EXPECT_FALSE(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"btn_option")->IsVisible());
    Answer(true, Json::Value(Json::objectValue));
    EXPECT_EQ(Page(hwnd), kUpToDate);
    EXPECT_EQ(Text(hwnd, u"btn_known"), c.known);
    CloseLeft();
  }
}

TEST_F(UpdateWindowTest, TheCallersIconIsTheWindowsIconAndPicture) {
  const std::string icon = home_.Path("caller.svg");
  std::ofstream(icon) << "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                         "<rect width='48' height='48' fill='#2d6cdf'/></svg>";
  UpdateTaskInfo task = Task();
  task.icon_path = from_utf8(icon);
  const Hwnd hwnd = Start(task);
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(std::u16string(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"cl_icon")->GetBkImage()), from_utf8(icon));
  const auto images = vq::win::get_window_icon(hwnd);
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->size(), 1u);
  EXPECT_EQ(images->front().width, 48);
  EXPECT_EQ(images->front().argb[0], 0xFF2D6CDFu);
  CloseLeft();

  task.icon_path = from_utf8(home_.Path("missing.png"));
  const Hwnd without = Start(task);
  ASSERT_TRUE(without);
  EXPECT_EQ(std::u16string(zuruva::FindControlAs<zuruva::IControl>(without, u"cl_icon")->GetBkImage()), u"");
  EXPECT_EQ(vq::win::get_window_icon(without), nullptr);
}

TEST_F(UpdateWindowTest, TheWindowSitsInTheCornerOrInTheMiddle) {
  // The test desktop: 1280 x 800 with a work area of 1280 x 760.
  UpdateTaskInfo corner = Task();
  const Hwnd hwnd = Start(corner);
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(WindowRect(hwnd).right, 1280 - 20);
  EXPECT_EQ(WindowRect(hwnd).bottom, 760 - 20);
  const int short_height = WindowRect(hwnd).height();
  Answer(true, Offer({"one", "two", "three"}));
  EXPECT_GT(WindowRect(hwnd).height(), short_height) << "the description page is taller";
  EXPECT_EQ(WindowRect(hwnd).bottom, 760 - 20) << "and the window keeps its corner";
  EXPECT_EQ(WindowRect(hwnd).right, 1280 - 20);
  CloseLeft();

  UpdateTaskInfo middle = Task();
  middle.window_position = 5;
  const Hwnd centred = Start(middle);
  ASSERT_TRUE(centred);
  const vq::win::Rect r = WindowRect(centred);
  EXPECT_EQ(r.left, (1280 - r.width()) / 2);
  EXPECT_EQ(r.top, (760 - r.height()) / 2);
}

TEST_F(UpdateWindowTest, AnswersShowTheirPage) {
  struct Case {
    const char* name;
    Json::Value answer;
    int page;
    std::u16string main;
    std::u16string sub;
    std::u16string description;
  };
  const Case cases[] = {
      {"up to date", Json::Value(Json::objectValue), kUpToDate, u"You are using the latest version",
       u"Current version: 1.0 ", u""},
      {"a new version", Offer(), kAnswer, u"New version available", u"Upgrade to 2.0.1 ", u""},
      {"three lines of description", Offer({"Faster scans", "New previews", "Fixes"}), kAnswerWithDesc,
       u"New version available", u"Upgrade to 2.0.1 ", u"Faster scans\nNew previews\nFixes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Start(Task());
    ASSERT_TRUE(hwnd);
    Answer(true, c.answer);
    EXPECT_EQ(Page(hwnd), c.page);
    EXPECT_EQ(Text(hwnd, u"lb_main_content"), c.main);
    EXPECT_EQ(Text(hwnd, u"lb_sub_content"), c.sub);
    if (!c.description.empty()) {
      EXPECT_EQ(Text(hwnd, u"lb_desc_text"), c.description) << "separated by line breaks, none after the last";
    }
    CloseLeft();
  }
}

TEST_F(UpdateWindowTest, DescriptionsAreBoundedInLinesAndLength) {
  std::vector<std::u16string> lines(60, std::u16string(600, u'x'));
  lines[0] = u"first";
  const std::u16string text = DescriptionText(lines);
  size_t breaks = 0;
  for (char16_t c : text)
    breaks += c == u'\n';
  EXPECT_EQ(breaks, kMaxDescLines - 1);
  EXPECT_EQ(text.substr(0, 6), u"first\n");
  EXPECT_EQ(text.size(), 5 + 1 + (kMaxDescLines - 1) * (kMaxDescLineChars + 1) - 1);
  EXPECT_EQ(DescriptionText({}), u"");
}

TEST_F(UpdateWindowTest, AnUpdateButtonStartsTheDownloadAndTheProgressFollowsIt) {
  const Hwnd hwnd = Start(Task());
  ASSERT_TRUE(hwnd);
  Answer(true, Offer());
  ASSERT_EQ(Page(hwnd), kAnswer);
  EXPECT_TRUE(network_.downloads.empty()) << "the user decides";
  zuruva::testing::ClickControl(hwnd, u"btn_update");
  ASSERT_EQ(network_.downloads.size(), 1u);
  server_->OnDownloadProgress(Id(), true, 37);
  Pump();
  EXPECT_EQ(Page(hwnd), kChecking);
  EXPECT_EQ(Text(hwnd, u"lb_main_content"), u"Updating");
  EXPECT_EQ(Text(hwnd, u"lb_sub_content"), u"Progress: 37%, please wait...");
  EXPECT_EQ(zuruva::FindControlAs<zuruva::IProgress>(hwnd, u"pg_checking")->GetValue(), 37.0);
  server_->OnDownloadComplete(Id(), false, u"");
  Pump();
  EXPECT_EQ(Page(hwnd), kFailed);
  EXPECT_EQ(Text(hwnd, u"lb_main_content"), u"Update failed");
  EXPECT_EQ(events_, std::vector<std::string>{"continue_error"}) << "the window stays to show it";
}

TEST_F(UpdateWindowTest, ADoubleClickOnUpdateNowStartsOneDownload) {
  for (const char* lines : {"", "with a description"}) {
    SCOPED_TRACE(*lines ? lines : "without a description");
    network_.downloads.clear();
    const Hwnd hwnd = Start(Task());
    ASSERT_TRUE(hwnd);
    Answer(true, *lines ? Offer({lines}) : Offer());
    const char16_t* button = *lines ? u"btn_des_update" : u"btn_update";
    ASSERT_EQ(Page(hwnd), *lines ? kAnswerWithDesc : kAnswer);
    ASSERT_TRUE(zuruva::FindControlAs<zuruva::IControl>(hwnd, button)->IsEnabled());
    zuruva::testing::ClickControl(hwnd, button);
    zuruva::testing::ClickControl(hwnd, button);  // the second half of a double click
    EXPECT_EQ(network_.downloads.size(), 1u);
    EXPECT_FALSE(zuruva::FindControlAs<zuruva::IControl>(hwnd, button)->IsEnabled()) << "until the task ends";
    server_->OnDownloadProgress(Id(), true, 50);
    Pump();
    EXPECT_EQ(Text(hwnd, u"lb_main_content"), u"Updating");
    server_->OnDownloadComplete(Id(), false, u"");
    Pump();
    EXPECT_EQ(Page(hwnd), kFailed);
    CloseLeft();
  }
}

TEST_F(UpdateWindowTest, AForcedAnswerWhileHiddenDownloadsAndStaysHidden) {
  struct Case {
    const char* name;
    int force;
    bool shown;
    size_t downloads;
  };
  const Case cases[] = {{"forced", 1, false, 1}, {"not forced", 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    network_.downloads.clear();
    UpdateTaskInfo task = Task();
    task.silent = 1;
    const Hwnd hwnd = Start(task);
    ASSERT_TRUE(hwnd);
    EXPECT_FALSE(vq::win::is_window_visible(hwnd)) << "a silent task's window starts hidden";
    Answer(true, Offer({}, c.force));
    EXPECT_EQ(vq::win::is_window_visible(hwnd), c.shown);
    EXPECT_EQ(network_.downloads.size(), c.downloads);
    CloseLeft();
  }
}

TEST_F(UpdateWindowTest, OnlyAThemeNamedExactlyReplacesTheLayoutsClasses) {
  struct Case {
    const char16_t* theme;
    std::u16string background;
    std::u16string shadow;
  };
  const Case cases[] = {
      {u"glossyblack", u"color_glossyblack_bk", u"color_glossyblack_shadow"},
      {u"springgreen", u"color_springgreen_bk", u"color_springgreen_shadow"},
      {u"Glossyblack", u"color_hyacinthine_bk", u"color_hyacinthine_shadow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.theme));
    UpdateTaskInfo task = Task();
    task.theme_name = c.theme;
    const Hwnd hwnd = Start(task);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(std::u16string(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"vb_bk")->GetBkColor()), c.background);
    const Hwnd shadow = vq::win::find_window(zuruva::kWindowClassName, u"UI_SHADOWWND");
    ASSERT_TRUE(shadow);
    EXPECT_EQ(zuruva::testing::WindowOf(shadow)->GetShadowBox()->GetBkColor(), c.shadow);
    CloseLeft();
  }
}

TEST_F(UpdateWindowTest, ClosingAnAnswerReportsCancelAndClosingTheCheckNothing) {
  const Hwnd checking = Start(Task());
  ASSERT_TRUE(checking);
  zuruva::testing::ClickControl(checking, u"btn_close");
  EXPECT_FALSE(vq::win::is_window(checking));
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(server_->CheckUpdateWithAgent(Task())) << "the task and its name are free again";
  Pump();
  const Hwnd answered = vq::win::find_window(kUpdateWindowClass, nullptr);
  ASSERT_TRUE(answered);
  Answer(true, Json::Value(Json::objectValue));
  ASSERT_EQ(Page(answered), kUpToDate);
  zuruva::testing::ClickControl(answered, u"btn_known");
  EXPECT_FALSE(vq::win::is_window(answered));
  EXPECT_EQ(events_, std::vector<std::string>{"cancel"});
}

TEST_F(UpdateWindowTest, AFailureOffersTheDownloadPageAndOpensOnlyWebAddresses) {
  struct Case {
    const char* name;
    std::u16string page;
    std::u16string button;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"a web page", u"https://vaultiq.invalid/download", u"Download", {"https://vaultiq.invalid/download"}},
      {"a local file is not opened", u"file:///etc/passwd", u"Download", {}},
      {"no page", u"", u"OK", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    events_.clear();
    UpdateTaskInfo task = Task();
    task.download_page_url = c.page;
    const Hwnd hwnd = Start(task);
    ASSERT_TRUE(hwnd);
    Answer(false, Json::Value(Json::objectValue));
    EXPECT_EQ(Page(hwnd), kFailed);
    EXPECT_EQ(Text(hwnd, u"lb_main_content"), u"Update failed") << "a failed answer is shown as a failed update";
    EXPECT_EQ(Text(hwnd, u"lb_sub_content"), u"Check network or download update manually");
    EXPECT_EQ(std::u16string(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"cl_icon")->GetBkImage()),
              u"./hyacinthine_error.png");
    EXPECT_EQ(Text(hwnd, u"btn_failed_known"), c.button);
    zuruva::testing::ClickControl(hwnd, u"btn_failed_known");
    EXPECT_EQ(opened_, c.opened);
    EXPECT_FALSE(vq::win::is_window(hwnd));
    EXPECT_EQ(events_, (std::vector<std::string>{"continue_error", "cancel"}));
  }
}

TEST_F(UpdateWindowTest, ARequestThatCannotGoShowsTheCheckFailed) {
  network_.accept_requests = false;
  EXPECT_FALSE(server_->CheckUpdateWithAgent(Task()));
  Pump();
  const Hwnd hwnd = vq::win::find_window(kUpdateWindowClass, nullptr);
  ASSERT_TRUE(hwnd) << "the window stays to show it";
  EXPECT_EQ(Page(hwnd), kFailed);
  EXPECT_EQ(Text(hwnd, u"lb_main_content"), u"Check for updates failed");
  network_.accept_requests = true;
  EXPECT_TRUE(server_->CheckUpdateWithAgent(Task())) << "the task was removed";
}

TEST_F(UpdateWindowTest, AFailureWhileHiddenClosesTheWindow) {
  UpdateTaskInfo task = Task();
  task.silent = 1;
  const Hwnd hwnd = Start(task);
  ASSERT_TRUE(hwnd);
  Answer(false, Json::Value(Json::objectValue));
  EXPECT_FALSE(vq::win::is_window(hwnd));
  EXPECT_EQ(events_, std::vector<std::string>{"terminate_error"});
}

TEST_F(UpdateWindowTest, ASecondCheckOfTheNameShowsTheHiddenWindow) {
  UpdateTaskInfo task = Task();
  task.silent = 1;
  const Hwnd hwnd = Start(task);
  ASSERT_TRUE(hwnd);
  ASSERT_FALSE(vq::win::is_window_visible(hwnd));
  UpdateTaskInfo again = Task();
  again.silent = 0;
  EXPECT_FALSE(server_->CheckUpdateWithAgent(again)) << "one task per name";
  Pump();
  EXPECT_TRUE(vq::win::is_window_visible(hwnd));
  Answer(true, Json::Value(Json::objectValue));
  EXPECT_EQ(Page(hwnd), kUpToDate) << "no longer silent: the answer is shown";
}

// A failure reads as one whatever the caller's colours: each theme's
// failure picture is drawn in the failure red, not in the theme's colour
// (the main program's green looked like a success).
TEST_F(UpdateWindowTest, TheFailurePictureOfEveryThemeIsRed) {
  for (const char16_t* theme : {u"hyacinthine", u"glossyblack", u"springgreen"}) {
    SCOPED_TRACE(to_utf8(theme));
    UpdateTaskInfo task = Task();
    task.theme_name = theme;
    const Hwnd hwnd = Start(task);
    ASSERT_TRUE(hwnd);
    Answer(false, Json::Value(Json::objectValue));
    ASSERT_EQ(Page(hwnd), kFailed);
    zuruva::ControlBase* icon =
        dynamic_cast<zuruva::ControlBase*>(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"cl_icon"));
    ASSERT_NE(icon, nullptr);
    const std::u16string path = zuruva::GetThemeDir() + zuruva::testing::WindowOf(hwnd)->GetXmlDir() +
                                std::u16string(icon->GetBkImage()).substr(2);
    const std::shared_ptr<zuruva::ImageInfo> picture = zuruva::LoadImage(path.c_str(), 100, u"", u"");
    ASSERT_TRUE(picture && picture->bitmap()) << to_utf8(path);
    // The exclamation mark's stem, at the middle of the picture.
    const zuruva::Bitmap& bitmap = *picture->bitmap();
    const uint8_t* pixel = const_cast<zuruva::Bitmap&>(bitmap).data() + (bitmap.height() * 2 / 5) * bitmap.stride() +
                           (bitmap.width() / 2) * 4;
    EXPECT_GT(pixel[2], 200) << "red";  // BGRA
    EXPECT_LT(pixel[1], 100) << "green";
    vq::win::destroy_window(hwnd);
    zuruva::testing::TestDesktop().pump_until_idle();
  }
}

// A skin package given to CheckUpdateWithAgentUI replaces the linked skin;
// the failure picture is then the package's own.
TEST(UpdateWindowSkinPackageTest, ThePackageIsTheSkinAndItsErrorPictureIsUsed) {
  zuruva::testing::StartTestDesktop();
  vq::platform::ScopedTempFolder temp;
  const auto linked = vq::res::find_resource(kUpdateSkinResource, kUpdateSkinType);
  ASSERT_TRUE(linked.has_value());
  std::ofstream(temp / "skin.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(linked->data()), static_cast<std::streamsize>(linked->size()));
  KeepSkinPackagePath(from_utf8(temp / "skin.zip"));
  {
    FakeNetwork network;
    ExeUpdateServer server(&network, nullptr, nullptr, UpdateWindowEnvironment{});
    UpdateTaskInfo task;
    task.app_name = u"skinpkg-" + from_utf8(std::to_string(::getpid()));
    task.skin_package = from_utf8(temp / "skin.zip");
    task.silent = 0;
    task.international = true;
    ASSERT_TRUE(server.CheckUpdateWithAgent(task));
    zuruva::testing::TestDesktop().pump_until_idle();
    EXPECT_TRUE(zuruva::HasResourceZip());
    const Hwnd hwnd = vq::win::find_window(kUpdateWindowClass, nullptr);
    ASSERT_TRUE(hwnd);
    server.OnUpdateInfo(network.requests.back().task_id, false, kAnswerUnreadable, Json::Value(Json::objectValue));
    zuruva::testing::TestDesktop().pump_until_idle();
    EXPECT_EQ(std::u16string(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"cl_icon")->GetBkImage()), u"./error.png");
  }
  KeepSkinPackagePath(u"");
  zuruva::testing::TestDesktop().pump_until_idle();
  zuruva::testing::StopTestSkin();
}

}  // namespace
