// The progress window on the real engine: a quick scan of the FAT32 fixture
// mapped as C, then files of it recovered through the window into a
// temporary folder, compared byte for byte (SHA-256) with the manifest,
// with the history rows and the previewer start that end a run.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "common/log_capture_test_support.h"
#include "engine/testing/fixtures.h"
#include "mainapp/foundation/history_db.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/scan_window_test_support.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_start.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/pump_test_support.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;
using vq::text::from_utf8;
using vq::text::to_utf8;

std::string Listing(const std::string& folder) {
  std::string all;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    all += entry.path().string() + "\n";
  return all;
}

class RecoveryProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)vq::testing::RecoveryTestDataHome();
    ASSERT_EQ(bridge_.InitKrLogic(), KrLogicManager::kEngineLoaded);
    bridge_.SetScanRecordSink(&data_);
    bridge_.SetScanEventRelay(&ScanProgressRelay::GetInstance());
    window_.on_state = [](int state) {
      if (state == ScanState_ScanFinish)
        AnswerDeepScan(false);
    };
    ThreadPool::StartAll();
    GlobalStateManager::GetInstance().SetGoHome(false);
    const std::string image = kr::testing::fixture_image("fat/fat32");
    ASSERT_FALSE(image.empty());
    setenv("VQ_DEVICE_MAP", ("C=" + image).c_str(), 1);
    ThreadPool::PostTask(ThreadSlot::Scan, [this] {
      scan_result_ = bridge_.ScanRecvWithVolume(u"C:\\");
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
    ASSERT_EQ(scan_result_, KrLogicManager::kPathScanDone);
    SetProgressTextsObserverForTesting([this](const std::u16string& counts, const std::u16string& percent) {
      texts_.push_back(to_utf8(counts) + " " + to_utf8(percent));
    });
    // Every update of the labels is due: each file's texts are seen.
    SetProgressClockForTesting(vq::testing::SteppingClock());
  }
  void TearDown() override {
    SetProgressTextsObserverForTesting(nullptr);
    SetProgressClockForTesting(nullptr);
    ThreadPool::PostTask(ThreadSlot::Data, [this] {
      data_.DeleteAllData(false);
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
    ThreadPool::StopAll();
    bridge_.SetScanRecordSink(nullptr);
    bridge_.SetScanEventRelay(nullptr);
    GlobalStateManager::GetInstance().SetGoHome(true);
    GlobalStateManager::GetInstance().SetRecvPathType(0);
    unsetenv("VQ_DEVICE_MAP");
  }
  static void Done() {
    const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
    ThreadPool::PostTask(ThreadSlot::Data, [main] { vq::win::post_message(main, WM_APP_SCAN_TEST_DONE, 0, 0); });
  }
  // The rows of the model's files with these names (any path), in order.
  UIItemList Rows(const std::vector<std::u16string>& names) {
    UIItemList all;
    ThreadPool::PostTask(ThreadSlot::Data, [this, &all] {
      all = data_.SearchFiles(u"", 0);
      Done();
    });
    window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
    UIItemList rows;
    for (const std::u16string& name : names) {
      for (const auto& row : all) {
        if (row->Name() == name) {
          rows.push_back(row);
          break;
        }
      }
    }
    EXPECT_EQ(rows.size(), names.size()) << "files missing from the scan";
    return rows;
  }
  // Runs the window over the main window; the run's destination.
  std::string Recover(const UIItemList& rows, int layout) {
    GlobalStateManager::GetInstance().SetRecvPathType(layout);
    const std::u16string destination = from_utf8(out_.path()) + u"/Zel Recovery20260303140509/";
    vq::testing::RunModalWithDeadline([&] { ShowRecvProgressTips(window_.hwnd(), destination, rows); },
                                      "the recovery run to end");
    return to_utf8(destination);
  }
  std::map<std::string, std::string> Manifest() {
    std::map<std::string, std::string> sums;
    for (const auto& entry : kr::testing::fixture_manifest("fat/fat32"))
      sums[entry.path] = entry.sha256;
    return sums;
  }
  static int64_t HistoryRowsAbove(int64_t id, int* min_status) {
    SQLite::Database db(RecoveryDBAdpter::DatabasePath());
    SQLite::Statement query(db, "select count(*), min(status) from RecoveryHistory where id > ?");
    query.bind(1, static_cast<int64_t>(id));
    query.executeStep();
    *min_status = query.getColumn(1).getInt();
    return query.getColumn(0).getInt64();
  }
  static int64_t LastHistoryId() {
    if (!fs::exists(RecoveryDBAdpter::DatabasePath()))
      return 0;
    SQLite::Database db(RecoveryDBAdpter::DatabasePath());
    if (!db.tableExists("RecoveryHistory"))
      return 0;
    return db.execAndGet("select coalesce(max(id), 0) from RecoveryHistory").getInt64();
  }

  vq::testing::ProductSkinSession skin_{0};
  ScanTestMainWindow window_;
  KrLogicManager& bridge_ = KrLogicManager::GetInstance();
  DataThreadManager& data_ = DataThreadManager::GetInstance();
  vq::platform::ScopedTempFolder out_;
  int scan_result_ = -1;
  std::vector<std::string> texts_;
};

TEST_F(RecoveryProgressTest, ThreeFilesKeepTheirStructureAndBytes) {
  const UIItemList rows = Rows({u"notes.txt", u"leaf.bin", u"Grüße aus 日本 – Sommer.jpg"});
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::u16string> names_before = {rows[0]->Name(), rows[1]->Name(), rows[2]->Name()};
  const size_t runs_before = vq::testing::GlanceRuns().size();
  const int64_t last_id = LastHistoryId();
  vq::testing::RecordedTelemetry telemetry;

  const std::string destination = Recover(rows, kRecvKeepStructure);

  EXPECT_EQ(texts_, (std::vector<std::string>{"0/3 0%", "1/3 33%", "2/3 66%"}));
  const std::map<std::string, std::string> manifest = Manifest();
  const struct {
    const char* written;
    const char* listed;
  } files[] = {
      {"C/Docs/Old/notes.txt", "Docs\\Old\\notes.txt"},
      {"C/Docs/Old/Deep/Deeper/leaf.bin", "Docs\\Old\\Deep\\Deeper\\leaf.bin"},
      {"C/Photos/Grüße aus 日本 – Sommer.jpg", "Photos\\Grüße aus 日本 – Sommer.jpg"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.written);
    const std::string path = destination + file.written;
    ASSERT_TRUE(fs::exists(path)) << Listing(destination);
    EXPECT_EQ(kr::testing::file_sha256(path), manifest.at(file.listed));
  }
  int min_status = 0;
  EXPECT_EQ(HistoryRowsAbove(last_id, &min_status), 3);
  EXPECT_EQ(min_status, 1);
  // The rows the views hold keep their names.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i]->Name(), names_before[i]);
  const std::string run = vq::testing::NextGlanceRun(runs_before);
  EXPECT_NE(run.find("--behavior=result"), std::string::npos) << run;
  EXPECT_NE(run.find("--all=3"), std::string::npos) << run;
  EXPECT_NE(run.find("--cancel=0"), std::string::npos) << run;
  if (telemetry.ready()) {
    const std::vector<std::u16string> types = telemetry.TakeTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), u"_recoveryConfirm_finish"), types.end());
  }
}

TEST_F(RecoveryProgressTest, SortByTypeFilesUnderCategoryAndExtension) {
  const UIItemList rows = Rows({u"Deleted contiguous photo.jpg", u"readme.txt", u"leaf.bin"});
  ASSERT_EQ(rows.size(), 3u);
  const std::string destination = Recover(rows, kRecvSortByType);
  const std::map<std::string, std::string> manifest = Manifest();
  EXPECT_EQ(kr::testing::file_sha256(destination + "图片/JPG/Deleted contiguous photo.jpg"),
            manifest.at("Deleted contiguous photo.jpg"));
  EXPECT_EQ(kr::testing::file_sha256(destination + "文档/TXT/readme.txt"), manifest.at("readme.txt"));
  EXPECT_EQ(kr::testing::file_sha256(destination + "其它/leaf.bin"), manifest.at("Docs\\Old\\Deep\\Deeper\\leaf.bin"));
}

TEST_F(RecoveryProgressTest, AnExistingNameGetsTheNextFreeNameAndStaysUntouched) {
  const UIItemList rows = Rows({u"readme.txt"});
  ASSERT_EQ(rows.size(), 1u);
  const std::string destination = to_utf8(from_utf8(out_.path()) + u"/Zel Recovery20260303140509/");
  fs::create_directories(destination);
  { std::ofstream(destination + "readme.txt") << "mine"; }
  Recover(rows, kRecvFlat);
  std::ifstream mine(destination + "readme.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  EXPECT_EQ(kr::testing::file_sha256(destination + "readme (2).txt"), Manifest().at("readme.txt"));
}

// Recovery start: the recover command and file lists, on the same scan.
class RecoveryStartTest : public RecoveryProgressTest {
 protected:
  void SetUp() override {
    RecoveryProgressTest::SetUp();
    // The program's loop runs queue 0 when it goes idle.
    ui_hook_ = vq::win::add_idle_hook([] {
      ThreadPool::RunUiTasks(50);
      return false;
    });
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  }
  void TearDown() override {
    vq::win::remove_idle_hook(ui_hook_);
    SetCheckedItemsSource(nullptr);
    SetRecvFolderPlacesForTesting(nullptr);
    RecoveryProgressTest::TearDown();
  }
  // Selects `folder`, the picker's one place, then presses the picker's
  // buttons in order as they can be pressed.
  void DrivePicker(std::vector<const char16_t*> buttons, const std::string& folder) {
    SetRecvFolderPlacesForTesting([folder] { return std::vector<RecvFolderPlace>{{u"T:Out", folder}}; });
    picker_hook_ = vq::win::add_idle_hook([this, buttons] {
      const vq::win::Hwnd picker = vq::win::find_window(kSelectRecoveryFolderWindowClass, nullptr);
      if (!picker || pressed_ >= buttons.size())
        return false;
      if (auto* tree = dynamic_cast<zuruva::IListBox*>(vq::testing::FindWindowControl(picker, u"folder_tree"));
          tree != nullptr && tree->GetCurSel() < 0)
        tree->SelectItem(1, false, true, true);
      zuruva::IControl* button = vq::testing::FindWindowControl(picker, buttons[pressed_]);
      if (button != nullptr && button->IsEnabled()) {
        ++pressed_;
        button->SendNotify(zuruva::EVENT_CLICK, 0, 0);
        // Idle again for the next button.
        vq::win::post_message(picker, vq::win::WM_NULL, 0, 0);
      }
      return false;
    });
  }
  // Pumps until the UI queue and the windows it opens are done.
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      ThreadPool::PostTask(ThreadSlot::Data, [] { Done(); });
      window_.PumpUntil(WM_APP_SCAN_TEST_DONE);
      ThreadPool::RunUiTasks(50);
    }
    if (picker_hook_ != 0)
      vq::win::remove_idle_hook(picker_hook_);
  }

  uint64_t ui_hook_ = 0;
  uint64_t picker_hook_ = 0;
  size_t pressed_ = 0;
};

TEST_F(RecoveryStartTest, NothingCheckedShowsOneOkBox) {
  vq::testing::BoxAnswerer boxes(skin_.desktop());
  boxes.Queue(u"ok");
  SetCheckedItemsSource([](int) { return CheckedSelection{}; });
  StartRecovery(window_.hwnd());
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, u"Check files to recover.");
  EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"OK"}));
}

TEST_F(RecoveryStartTest, ThePickersFolderReceivesTheCheckedFilesAndCancelRecoversNothing) {
  const UIItemList rows = Rows({u"notes.txt", u"leaf.bin"});
  SetCheckedItemsSource([rows](int type) -> std::optional<CheckedSelection> {
    if (type != 0)
      return std::nullopt;
    return CheckedSelection{rows, 1977};
  });
  // Cancelled: nothing starts.
  DrivePicker({u"btn_cancel"}, out_.path());
  StartRecovery(window_.hwnd());
  Settle();
  EXPECT_EQ(pressed_, 1u);
  EXPECT_TRUE(texts_.empty());
  EXPECT_TRUE(fs::is_empty(out_.path()));
  // Chosen: the files land in the run's folder inside it.
  pressed_ = 0;
  DrivePicker({u"btn_ok"}, out_.path());
  StartRecovery(window_.hwnd());
  Settle();
  EXPECT_EQ(texts_, (std::vector<std::string>{"0/2 0%", "1/2 50%"}));
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(out_.path()))
    if (entry.is_regular_file())
      written.push_back(fs::relative(entry.path(), out_.path()).string());
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), 2u) << Listing(out_.path());
  EXPECT_EQ(written[0].rfind("Zel Recovery20", 0), 0u) << written[0];
  EXPECT_NE(written[0].find("/C/Docs/Old/Deep/Deeper/leaf.bin"), std::string::npos) << written[0];
  EXPECT_NE(written[1].find("/C/Docs/Old/notes.txt"), std::string::npos) << written[1];
}

TEST_F(RecoveryStartTest, AFileListKeepsOnlyFilesOfTheModelAndIsRefusedAtHome) {
  const UIItemList rows = Rows({u"readme.txt"});
  ASSERT_EQ(rows.size(), 1u);
  Json::Value list(Json::objectValue);
  Json::Value known(Json::objectValue);
  known["file_name"] = "readme.txt";
  known["file_id"] = Json::UInt64(rows[0]->key.context);
  known["open_ctx"] = Json::UInt64(rows[0]->key.volume);
  Json::Value stranger = known;
  stranger["file_id"] = Json::UInt64(rows[0]->key.context + 8);
  list["fileList"].append(stranger);
  list["fileList"].append(known);
  list["recvPath"] = out_.path();  // no '/' at its end
  list["recvType"] = 2;
  EXPECT_EQ(RecoverFileList(window_.hwnd(), Json::Value(Json::arrayValue)), 1);

  GlobalStateManager::GetInstance().SetGoHome(true);
  const size_t mark = vq::testing::LogCapture::Mark();
  EXPECT_EQ(RecoverFileList(window_.hwnd(), list), 0);
  Settle();
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"MainWnd::RecoverFileList", u"file list refused: no scan results"));
  EXPECT_TRUE(fs::is_empty(out_.path()));

  GlobalStateManager::GetInstance().SetGoHome(false);
  EXPECT_EQ(RecoverFileList(window_.hwnd(), list), 0);
  Settle();
  EXPECT_EQ(GlobalStateManager::GetInstance().GetRecvPathType(), kRecvFlat);
  EXPECT_EQ(texts_, (std::vector<std::string>{"0/1 0%"}));
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(out_.path()))
    if (entry.is_regular_file())
      written.push_back(fs::relative(entry.path(), out_.path()).string());
  ASSERT_EQ(written.size(), 1u) << Listing(out_.path());
  EXPECT_EQ(written[0].rfind("Zel Recovery20", 0), 0u) << written[0];
  EXPECT_EQ(written[0].substr(written[0].find('/')), "/readme.txt");
}

}  // namespace
