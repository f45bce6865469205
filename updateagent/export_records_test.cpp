#include "updateagent/export_records.h"

#include <gtest/gtest.h>

#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "updateagent/testing/fake_update_service.h"

namespace {

using vq::text::from_utf8;

TEST(ExportRecords, NullTextsAreEmptyAndNumbersAreKept) {
  CommonArgs common;
  common.silent = 0;
  common.silent_type = 2;
  common.last_active = 3;
  common.is_force = 1;
  const UpdateTaskInfo task = CommonTask(common);
  EXPECT_TRUE(task.app_name.empty());
  EXPECT_TRUE(task.client_arch.empty());
  EXPECT_EQ(task.silent, 0);
  EXPECT_EQ(task.silent_type, 2);
  EXPECT_EQ(task.last_active, 3);
  EXPECT_EQ(task.is_force, 1);
}

TEST(ExportRecords, TheAgentChecksPutArgument15IntoThemeOrSkin) {
  CommonArgs common;
  common.app_name = u"Vaultiq";
  AgentArgs agent;
  agent.window_position = 5;
  agent.theme_or_skin = u"springgreen";
  agent.environment = u"pre";
  agent.tid_arg_prefix = u"--tid=";
  const UpdateTaskInfo themed = AgentTask(common, agent, false);
  EXPECT_EQ(themed.theme_name, u"springgreen");
  EXPECT_TRUE(themed.skin_package.empty());
  EXPECT_EQ(themed.window_position, 5);
  EXPECT_EQ(themed.environment, u"pre");
  EXPECT_EQ(themed.tid_arg_prefix, u"--tid=");
  const UpdateTaskInfo skinned = AgentTask(common, agent, true);
  EXPECT_EQ(skinned.skin_package, u"springgreen");
  EXPECT_TRUE(skinned.theme_name.empty());
}

TEST(ExportRecords, CabinetAndReportRecords) {
  CabArgs cab;
  cab.texts[0] = u"app";
  cab.texts[3] = u"plug";
  cab.texts[7] = u"x64";
  cab.caller_window = vq::win::Hwnd{9};
  cab.caller_message = 0x401;
  cab.unpack_folder = u"/opt/x";
  cab.reg_root = 2;
  cab.reg_path_value = u"path";
  const UpdateTaskInfo task = CabTask(cab);
  EXPECT_EQ(task.package_kind, update_interface_helper::kPackageCab);
  EXPECT_EQ(task.app_name, u"app");
  EXPECT_EQ(task.plug_app_name, u"plug");
  EXPECT_EQ(task.client_arch, u"x64");
  EXPECT_EQ(task.caller_window.value, 9u);
  EXPECT_EQ(task.caller_message, 0x401);
  EXPECT_EQ(task.unpack_folder, u"/opt/x");
  EXPECT_EQ(task.reg_path_value, u"path");
  EXPECT_TRUE(task.reg_key.empty());

  ReportArgs report;
  report.channel = u"new";
  report.ochannel = u"old";
  report.action = u"act";
  const UpdateTaskInfo reported = ReportTask(report);
  EXPECT_EQ(reported.new_channel, u"new");
  EXPECT_EQ(reported.channel, u"old");
  EXPECT_EQ(reported.action, u"act");
}

TEST(ExportRecords, TheBrowserEngineRecordFollowsWhatIsInstalled) {
  update_testing::FakeUpdateService service;
  update_testing::UpdateAgentHome home(service);
  vq::platform::SettingsStore user = vq::platform::SettingsStore::current_user();
  const std::string installed = home.Path("engine/1.2.3");
  ASSERT_TRUE(vq::platform::create_folders(installed));
  struct Case {
    const char* name;
    std::u16string version;
    std::string path;
    bool installed;
    bool in_recorded_folder;  // the unpack folder is the recorded folder's parent
  };
  const Case cases[] = {
      {"nothing recorded", u"", "", false, false},
      {"folder gone", u"1.2.3", home.Path("engine/9.9"), false, false},
      {"no version", u"", installed, false, true},
      {"installed", u"1.2.3", installed, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)user.delete_key(u"Software\\BrzGreenCore\\x64");
    if (!c.version.empty()) {
      EXPECT_EQ(user.set_string(u"Software\\BrzGreenCore\\x64", u"ver", c.version), vq::platform::SettingsStatus::Ok);
    }
    if (!c.path.empty()) {
      EXPECT_EQ(user.set_string(u"Software\\BrzGreenCore\\x64", u"path", from_utf8(c.path)),
                vq::platform::SettingsStatus::Ok);
    }
    const UpdateTaskInfo task = BrzGreenCoreCabTask(u"Vaultiq", u"1.0", vq::win::Hwnd{3}, 0x402, u"test");
    EXPECT_EQ(task.silent, c.installed ? 1 : 0);
    EXPECT_EQ(task.plug_version, c.installed ? u"1.2.3" : u"0.0.0.0000");
    EXPECT_EQ(task.unpack_folder,
              c.in_recorded_folder ? from_utf8(home.Path("engine")) : from_utf8(home.Path("data/brzgreencore/x64")));
    EXPECT_EQ(task.plug_app_name, u"mardel_brz");
    EXPECT_EQ(task.client_arch, u"x64");
    EXPECT_EQ(task.reg_root, 2);
    EXPECT_EQ(task.reg_key, u"Software\\BrzGreenCore\\x64");
    EXPECT_EQ(task.reg_version_value, u"ver");
    EXPECT_EQ(task.reg_path_value, u"path");
    EXPECT_EQ(task.package_kind, update_interface_helper::kPackageCab);
  }
}

TEST(ExportRecords, TheSkinPackageIsKeptForTheWindow) {
  KeepSkinPackagePath(u"/skins/update.zip");
  EXPECT_EQ(KeptSkinPackagePath(), u"/skins/update.zip");
}

}  // namespace
