// vq_uidriver as later windows' tests and screenshots use it: its script,
// and a run against the main program on the headless desktop that reports
// what appeared and fails at a step that does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/testing/fixtures.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/child_process_test_support.h"
#include "uidriver_script.h"

namespace {

using vq::uidriver::ParseScript;
using vq::uidriver::Step;

TEST(UiDriverScript, OwnStepsAndTheDemosStepsAreRead) {
  struct Case {
    const char* line;
    bool read;
    Step::Kind kind;
    std::string name;
  };
  const Case cases[] = {
      {"notify function_container 57 4", true, Step::Kind::notify, "function_container"},
      {"post 0x2401 0 0", true, Step::Kind::post, ""},
      {"answer cancel", true, Step::Kind::answer, "cancel"},
      {"answer maybe", false, Step::Kind::demo, ""},
      {"wait-state loaded", true, Step::Kind::wait_state, "loaded"},
      {"expect-text lb_caption Two\\nlines", true, Step::Kind::expect_text, "lb_caption"},
      {"expect-focus btn_ok", true, Step::Kind::expect_focus, "btn_ok"},
      {"expect-focus", false, Step::Kind::demo, ""},
      {"tab-to recovery_item (C:)", true, Step::Kind::tab_to, "recovery_item"},
      {"tab-to", false, Step::Kind::demo, ""},
      {"box loading", true, Step::Kind::box, "loading"},
      {"toast warning", true, Step::Kind::toast, "warning"},
      {"disks hold", true, Step::Kind::disks, "hold"},
      {"disks hold 1500", true, Step::Kind::disks, "hold"},
      {"disks hold 0", false, Step::Kind::demo, ""},
      {"disks hold 60000", false, Step::Kind::demo, ""},
      {"recovery release", true, Step::Kind::recovery, "release"},
      {"show btn_filter_topbar", true, Step::Kind::show, "btn_filter_topbar"},
      {"show", false, Step::Kind::demo, ""},
      {"scan hold 2", true, Step::Kind::scan, "hold"},
      {"scan release", true, Step::Kind::scan, "release"},
      {"scan hold", false, Step::Kind::demo, ""},
      {"scan hold 4 140", false, Step::Kind::demo, ""},
      {"recv-place E:Full disk=/mnt/full", true, Step::Kind::recv_place, "E:Full disk"},
      {"recv-place /mnt/full", false, Step::Kind::demo, ""},
      {"size 970 540", true, Step::Kind::size, ""},
      {"size 970", false, Step::Kind::demo, ""},
      {"post 0x2401 0", false, Step::Kind::demo, ""},
      {"click btn_close_main", true, Step::Kind::demo, ""},
      {"wait x", false, Step::Kind::demo, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int bad = 0;
    const auto steps = ParseScript(std::string("# a comment\n\n") + c.line + "\n", &bad);
    ASSERT_EQ(steps.has_value(), c.read);
    if (!c.read) {
      EXPECT_EQ(bad, 3);
      continue;
    }
    ASSERT_EQ(steps->size(), 1u);
    EXPECT_EQ(steps->front().kind, c.kind);
    EXPECT_EQ(steps->front().name, c.name);
  }
  int bad = 0;
  const auto post = ParseScript("post 0x2401 7 -3\nexpect-text lb_caption Two\\nlines", &bad);
  ASSERT_TRUE(post);
  EXPECT_EQ((*post)[0].code, 0x2401u);
  EXPECT_EQ((*post)[0].wparam, 7u);
  EXPECT_EQ((*post)[0].lparam, -3);
  EXPECT_EQ((*post)[1].text, "Two\nlines");
  const auto holds = ParseScript("scan hold 4 40\nrecv-place E:Full disk=/mnt/full", &bad);
  ASSERT_TRUE(holds);
  EXPECT_EQ((*holds)[0].code, 4u);
  EXPECT_EQ((*holds)[0].wparam, 40u);
  EXPECT_EQ((*holds)[1].text, "/mnt/full");
}

class UiDriverRun : public ::testing::Test {
 protected:
  // The lines the driver prints for `script`, and its exit status.
  std::vector<std::string> Run(const std::string& script, int* status, std::map<std::string, std::string> env = {}) {
    const std::string path = temp_ / "script.txt";
    std::ofstream(path) << script;
    env["TMPDIR"] = temp_.path();
    vq::platform::testing::ChildProcess driver(vq::platform::program_folder() + "/vq_uidriver",
                                               {"--backend", "headless", "--script", path, "--trim-box-seen", "yes"},
                                               env);
    std::vector<std::string> lines;
    while (const std::optional<std::string> line = driver.read_line())
      lines.push_back(*line);
    *status = driver.wait();
    return lines;
  }
  vq::platform::ScopedTempFolder temp_;
};

TEST_F(UiDriverRun, AScriptDrivesTheProgramAndReportsWhatAppears) {
  int status = -1;
  const std::vector<std::string> lines =
      Run("wait-state loaded\n"
          "expect-text product_name Vaultiq\n"
          "box rich\n"
          "wait-state box\n"
          "answer ok\n"
          "wait-state no-box\n"
          "post 0x2407 1 0\n",
          &status);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> expected = {
      "event: app_launch",
      "event: modeDeletedFile_view",
      "update: CheckUpdateWithAgentV2 silent=1 position=9 language=en",
      "box: Vaultiq | Are you sure you want to Exit?\\nCurrent scan results may be lost, recover immediately. | "
      "close, Exit, Continue",
      "event: modeDeletedFile_fullPreview_click",
  };
  std::vector<std::string> reported;
  for (const std::string& line : lines) {
    if (line.rfind("event: ", 0) == 0 || line.rfind("update: ", 0) == 0 || line.rfind("box: ", 0) == 0)
      reported.push_back(line);
  }
  EXPECT_EQ(reported, expected);
}

// A user without a mouse: Tab to the drive, scan it, answer the boxes,
// deep-scan, check the files, pick the home folder in the destination
// picker, stay when asked whether to leave, go home through the question
// box and leave, all with keys.
TEST_F(UiDriverRun, TheKeyboardAloneScansRecoversGoesHomeAndExits) {
  const std::string home = temp_ / "home";
  std::filesystem::create_directories(home);
  int status = -1;
  const std::vector<std::string> lines =
      Run("wait-state loaded\n"
          "tab-to recovery_item C:\n"
          "key return\n"
          "wait-state scan\n"
          "wait-state box\n"
          "expect-focus btn_ok\n"
          "key return\n"
          "wait-state no-box\n"
          // The deep scan holds before its end, so its box comes after.
          "scan hold 6\n"
          "tab-to btn_deep_scan\n"
          "key return\n"
          "wait-state box\n"
          "key return\n"
          "wait-state scan-held\n"
          "wait-state no-box\n"
          "scan release\n"
          "wait-state box\n"
          "key space\n"
          "wait-state no-box\n"
          // The search field passes Tab on.
          "tab-to edit_search_input_topbar\n"
          "key tab\n"
          "expect-focus btn_file_path_leftbar\n"
          "tab-to ck_all_list_file\n"
          "key space\n"
          "tab-to btn_recovery_bottombar\n"
          "key return\n"
          "wait-state picker\n"
          "expect-focus folder_tree\n"
          "key down\n"
          "key down\n"
          "key return\n"
          "wait-state no-picker\n"
          // The run's window comes once the model has the files' names.
          "wait-state recovered\n"
          "expect-focus btn_recovery_bottombar\n"
          // Escape dismisses the question whether to leave.
          "tab-to btn_close_main\n"
          "key return\n"
          "wait-state box\n"
          "key escape\n"
          "wait-state no-box\n"
          "tab-to btn_type_home_topbar\n"
          "key return\n"
          "wait-state box\n"
          "expect-focus btn_ok\n"
          "key shift+tab\n"
          "expect-focus btn_cancel\n"
          "key space\n"
          "wait-state no-box\n"
          "wait-state home\n"
          "tab-to btn_close_main\n"
          "key return\n",
          &status, {{"HOME", home}, {"VQ_DEVICE_MAP", "C=" + kr::testing::fixture_image("../demo/demo-ntfs")}});
  EXPECT_EQ(status, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << "the program left by itself";
  std::vector<std::string> recovered;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.is_regular_file() && entry.path().string().find("/C/Pictures/") != std::string::npos)
      recovered.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size() > 0));
  }
  std::sort(recovered.begin(), recovered.end());
  EXPECT_EQ(recovered, (std::vector<std::string>{"beach.jpg 1", "sunset.jpg 1"}));
}

// A click on a control under the loading overlay (a reload of the disk list
// under way) would go to the overlay and be lost: it waits until the
// overlay goes, as a user would.
TEST_F(UiDriverRun, AClickWaitsForTheOverlayOverItsControlToGo) {
  int status = -1;
  const std::vector<std::string> lines =
      Run("wait-state loaded\n"
          "disks hold 1500\n"
          "click btn_drive_fresh\n"
          "click deep_recovery_item\n"
          "wait-state deep-page\n",
          &status, {{"VQ_DEVICE_MAP", "C=" + kr::testing::fixture_image("../demo/demo-ntfs")}});
  EXPECT_EQ(status, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "event: modeDeepScan_view"), lines.end());
}

TEST_F(UiDriverRun, AStepThatDoesNotHoldFailsTheRun) {
  int status = -1;
  Run("expect-text product_name Something else\n", &status);
  EXPECT_EQ(status, 1);
  Run("click no_such_control\n", &status);
  EXPECT_EQ(status, 1);
  Run("show no_such_control\n", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
