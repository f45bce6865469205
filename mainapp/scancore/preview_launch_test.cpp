// The previewer launch against a stand-in previewer (testdata/glance_fake.cpp)
// that notes its arguments and the request file it was given.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.h"
#include "common/log_capture_test_support.h"
#include "common/system_utils.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/previewer.h"
#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/scancore/result_tree_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace std::chrono_literals;
using Pairs = std::vector<DataThreadManager::PreviewPair>;

constexpr uintptr_t kVolumeD = 0x100;
constexpr uintptr_t kDiskVolume = 0x200;
constexpr uintptr_t kPhoto = 0xF0;   // in D, path complete
constexpr uintptr_t kLost = 0xF1;    // in D, path lost, no extents
constexpr uintptr_t kOnDisk = 0xF2;  // in a disk's tree, extents cut short

int ItemExtents(volume_handle*, void* context, char* buffer, uint32_t length) {
  const auto c = reinterpret_cast<uintptr_t>(context);
  const char* text = c == kPhoto ? R"([{"o":1048576,"l":4096}])" : c == kOnDisk ? R"([{"o":5,"l)" : nullptr;
  if (!text || std::strlen(text) >= length)
    return 1;
  std::memcpy(buffer, text, std::strlen(text));
  return 0;
}

int ItemPath(volume_handle*, void* context, char16_t* buffer, int count) {
  const std::u16string path = reinterpret_cast<uintptr_t>(context) == kPhoto ? u"D:\\DCIM\\photo.jpg" : u"";
  path.copy(buffer, static_cast<size_t>(count - 1));
  return 0;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
  return value;
}

class PreviewLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VQ_FAKE_GLANCE_DIR", temp_.path().c_str(), 1);
    Previewer::GetInstance().SetProgramPath(GetProgramFilePath(u"GlanceFake"));
    ThreadPool::StartAllHandPumpedForTesting();
    GlobalStateManager::GetInstance().SetGoHome(false);
    g_EngineApi.item_extents_json = &ItemExtents;
    g_EngineApi.item_path = &ItemPath;
    make_.sizes[kPhoto] = 1234;
    data_.InsertOpenCtxTreeInfos(kVolumeD, TreeSource::Volume(u'D'), 0, u"");
    data_.InsertFile(0, make_.Make(kPhoto, 0, u"photo.jpg"));
    data_.InsertFile(2, make_.Make(kLost, 0, u"lost.bin"));
    data_.InsertOpenCtxTreeInfos(kDiskVolume, TreeSource::Disk(12, 1 << 20), 0, u"disk");
    data_.InsertFile(0, make_.Make(kOnDisk, 0, u"\u6587\u4ef6.doc"));
  }
  void TearDown() override {
    ThreadPool::StopAll();
    GlobalStateManager::GetInstance().SetGoHome(true);
    Previewer::GetInstance().RemoveRequestFiles();
  }

  // The previewer's starts, once `count` of them have noted themselves.
  std::vector<Json::Value> Runs(size_t count) const {
    std::vector<Json::Value> runs;
    for (int i = 0; i < 2000; ++i) {
      runs.clear();
      std::ifstream in(temp_.path() + "/runs.log");
      for (std::string line; std::getline(in, line);)
        runs.push_back(ParseJson(line));
      if (runs.size() >= count)
        break;
      std::this_thread::sleep_for(10ms);  // another process's progress
    }
    return runs;
  }
  static std::string RequestPath(const Json::Value& run) {
    const std::string last = run["args"][run["args"].size() - 1].asString();
    EXPECT_EQ(last.rfind("--params=", 0), 0u) << last;
    return last.substr(9);
  }

  vq::platform::ScopedTempFolder temp_;
  RecordMaker make_;
  DataThreadManager data_;
};

TEST_F(PreviewLaunchTest, FileItemsSayWhereEachFileLies) {
  const Json::Value items =
      data_.BuildPreviewFileItems({{u'D', kPhoto}, {u'D', kLost}, {u'D', 0x999}, {u'1', kOnDisk}});
  ASSERT_EQ(items.size(), 3u) << "a context the model does not hold is left out";
  const Json::Value& photo = items[0];
  EXPECT_EQ(photo["file_name"], "photo.jpg");
  EXPECT_EQ(photo["file_size"], "1234");
  EXPECT_EQ(photo["file_path"], "D:\\DCIM\\photo.jpg");
  EXPECT_EQ(ParseJson(photo["file_data"].asString()), ParseJson(R"({"vol":"D","data":[{"o":1048576,"l":4096}]})"));
  EXPECT_EQ(photo["file_data"].asString().find(' '), std::string::npos) << "compact";
  EXPECT_EQ(photo["file_id"], std::to_string(kPhoto));
  EXPECT_EQ(photo["open_ctx"], std::to_string(kVolumeD));

  EXPECT_FALSE(items[1].isMember("file_path")) << "a file whose path was lost";
  EXPECT_EQ(ParseJson(items[1]["file_data"].asString()), ParseJson(R"({"vol":"D"})")) << "no extents";

  EXPECT_EQ(items[2]["file_name"], "\xE6\x96\x87\xE4\xBB\xB6.doc");
  EXPECT_EQ(ParseJson(items[2]["file_data"].asString()), ParseJson(R"({"disk":12,"offset":1048576})"))
      << "the whole disk number and the start, and no extents text that was cut short";

  g_EngineApi.item_extents_json = nullptr;
  EXPECT_TRUE(data_.BuildPreviewFileItems({{u'D', kPhoto}}).empty());
}

TEST_F(PreviewLaunchTest, PreviewStartsThePreviewerOnAPrivateRequestFile) {
  VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeDeletedFile_scanDisk");
  RecoveryEntryInfo::GetInstance().Set({true, false, u"open", 552, u"local format"});
  const size_t mark = vq::testing::LogCapture::Mark();
  data_.PreviewFiles({{u'D', kPhoto}, {u'D', kLost}}, 1);
  EXPECT_TRUE(vq::testing::LogCapture::Has(
      mark, u"TelemetryHelper::EvPrintSpecialLog",
      u"EvPrintSpecialLog(type,ext) called: type=[modeDeletedFile_scanDisk_filePreview_click] ext=[]"));
  const std::vector<Json::Value> runs = Runs(1);
  ASSERT_EQ(runs.size(), 1u);
  const Json::Value& args = runs[0]["args"];
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--act=open");
  EXPECT_EQ(args[1], "--clkitem=local format") << "one argument, blank and all";
  EXPECT_EQ(args[2], "--behavior=preview");
  EXPECT_EQ(runs[0]["mode"], 0600);
  const std::string request = runs[0]["params"].asString();
  EXPECT_EQ(request.back(), '\n');
  EXPECT_EQ(std::count(request.begin(), request.end(), '\n'), 1) << "one line";
  const Json::Value body = ParseJson(request);
  EXPECT_EQ(body["fileList"].size(), 2u);
  EXPECT_EQ(body["activeIndex"], 1);
  EXPECT_EQ(body["recv_type"], 0);
  EXPECT_EQ(RequestPath(runs[0]).rfind(vq::platform::private_temp_folder() + "/preview", 0), 0u);
}

TEST_F(PreviewLaunchTest, WithoutThePreviewerTheUsageEventIsStillSent) {
  Previewer::GetInstance().SetProgramPath(GetProgramFilePath(u"GlanceMissing"));
  VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeFormat");
  const size_t mark = vq::testing::LogCapture::Mark();
  data_.PreviewFiles({{u'D', kPhoto}}, 0);
  EXPECT_TRUE(
      vq::testing::LogCapture::Has(mark, u"TelemetryHelper::EvPrintSpecialLog",
                                   u"EvPrintSpecialLog(type,ext) called: type=[modeFormat_filePreview_click] ext=[]"));
}

TEST_F(PreviewLaunchTest, ThumbnailRequestsAreBuiltOnDataAndSentFromIo) {
  data_.RequestThumbnails({});
  data_.RequestThumbnails({{u'D', 0x999}});
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::IO), 0) << "nothing to ask for";

  data_.RequestThumbnails({{u'D', kPhoto}});
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::IO), 1);
  std::vector<Json::Value> runs = Runs(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["args"][0], "--behavior=thumb");
  const Json::Value body = ParseJson(runs[0]["params"].asString());
  EXPECT_EQ(body["thumbSize"], ParseJson(R"({"width":162,"height":162})"));
  EXPECT_EQ(body["fileList"][0]["file_name"], "photo.jpg");
  const std::string first_file = RequestPath(runs[0]);

  data_.RequestThumbnails({{u'1', kOnDisk}});
  ThreadPool::RunPendingTasksForTesting(ThreadSlot::IO);
  runs = Runs(2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(vq::platform::is_regular_file(first_file)) << "an earlier request's file goes at the next request";
  const std::string second_file = RequestPath(runs[1]);
  EXPECT_TRUE(vq::platform::is_regular_file(second_file)) << "left for the previewer to read";
  Previewer::GetInstance().RemoveRequestFiles();
  EXPECT_FALSE(vq::platform::is_regular_file(second_file));
}

vq::win::LParam g_thumb_length = 0;

TEST_F(PreviewLaunchTest, ARunningPreviewerGetsThumbnailRequestsThroughSharedMemory) {
  vq::win::register_class(vq::win::WndClass{
      0,
      [](vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) -> vq::win::LResult {
        if (message == WM_THUMB_RENDER_REQUEST)
          g_thumb_length = lparam;
        return vq::win::def_window_proc(hwnd, message, wparam, lparam);
      },
      {},
      kThumbnailWindowClass});
  const vq::win::Hwnd window =
      vq::win::create_window_ex(0, kThumbnailWindowClass, u"", 0, 0, 0, 10, 10, vq::win::Hwnd{}, 0, nullptr);
  ASSERT_TRUE(window);
  const std::string text = R"({"fileList":[{"file_name":"a"}]})";
  SendThumbnailRequest(text);
  vq::win::Msg m;
  while (vq::win::peek_message(&m, vq::win::Hwnd{}, 0, 0, vq::win::PM_REMOVE))
    vq::win::dispatch_message(&m);
  EXPECT_EQ(g_thumb_length, static_cast<vq::win::LParam>(text.size()));
  SharedMemory block;
  ASSERT_TRUE(block.Open(kThumbnailMappingName, 1 << 20));
  ASSERT_EQ(block.GetSize(), text.size()) << "exactly the text, no terminator";
  EXPECT_EQ(std::string(static_cast<const char*>(block.Map()), block.GetSize()), text);
  vq::win::destroy_window(window);
}

TEST_F(PreviewLaunchTest, ResultAndHistoryPagesKeepEachValueOneArgument) {
  DataThreadManager::OpenResultPreview(42, u"/home/u/My Files/out", 10, 2);
  DataThreadManager::OpenHistoryPreview();
  const std::vector<Json::Value> runs = Runs(2);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::string> starts;
  for (const Json::Value& run : runs)
    starts.push_back(Json::FastWriter().write(run["args"]));
  std::sort(starts.begin(), starts.end());  // two processes note themselves in either order
  EXPECT_EQ(starts[0], "[\"--behavior=history\"]\n");
  EXPECT_EQ(starts[1],
            "[\"--behavior=result\",\"--itemid=42\",\"--path=/home/u/My Files/out\",\"--all=10\",\"--cancel=2\"]\n");
}

}  // namespace
