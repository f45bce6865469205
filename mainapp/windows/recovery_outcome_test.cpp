// What a user meets when a recovery cannot go through, with the real
// engine behind the main window: a destination too small for the free space
// the engine keeps (a real 20 MiB tmpfs when the test may mount one), and a
// medium that ends before its files do (a truncated copy of the FAT32
// fixture). The engine's own reserve applies here, not the tests' none:
// each case runs in a process of its own, and the environment's override
// is gone before anything reads it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "common/log_capture_test_support.h"
#include "engine/testing/fixtures.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_destination.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/scan_page_test_support.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/folders/scoped_tmpfs_test_support.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

constexpr uint64_t kMiB = uint64_t{1} << 20;
// The FAT32 fixture cut inside the data of "frag/live fragmented.bin"
// (2065 bytes in 512-byte clusters 44-45 and 47-49): its first fragment
// stays whole, its second loses all but one cluster, and every file whose
// data lies later is gone. A fragment that runs past the medium's end is
// not read at all, so the file's first fragment is what the medium still
// holds of it.
constexpr char kCutShort[] = "live fragmented.bin";
constexpr uint64_t kCutShortData = 683008;
constexpr uint64_t kCutShortKept = 1024;
constexpr uint64_t kTruncatedSize = 685056;

class RecoveryOutcome : public vq::testing::ScanPageFixture {
 protected:
  void SetUp() override {
    unsetenv("VQ_DESTINATION_RESERVE");
    (void)vq::testing::RecoveryTestDataHome();
    ScanPageFixture::SetUp();
    ui_hook_ = add_idle_hook([] {
      ThreadPool::RunUiTasks(50);
      return false;
    });
  }
  void TearDown() override {
    remove_idle_hook(ui_hook_);
    SetRecvFolderPlacesForTesting(nullptr);
    SetDestinationFileSystemForTesting(nullptr);
    ScanPageFixture::TearDown();
  }
  // Scans the image as C to the end of its quick pass.
  void ScanC(const std::string& image) {
    Map("C=" + image);
    answers_->Queue(u"ok");
    StartScan(1, u"C:\\");
    ASSERT_TRUE(WaitForBoxes(1));
  }
  // Every file of the scan, as the model holds them.
  UIItemList AllFiles() {
    UIItemList rows;
    bool done = false;
    ThreadPool::PostTask(ThreadSlot::Data, [&] {
      rows = DataThreadManager::GetInstance().SearchFiles(u"", 0);
      ThreadPool::PostTask(ThreadSlot::UI, [&] { done = true; });
    });
    PumpUntil([&] { return done; }, "the model's files");
    return rows;
  }
  // Hands the main window every file of the scan as another process's file
  // list into `folder` (flat), and waits for the box after the run.
  void RecoverAllInto(const std::string& folder) {
    Json::Value list(Json::objectValue);
    for (const auto& row : AllFiles()) {
      Json::Value file(Json::objectValue);
      file["file_name"] = to_utf8(row->Name());
      file["file_size"] = Json::UInt64(row->size);
      file["file_id"] = Json::UInt64(row->key.context);
      file["open_ctx"] = Json::UInt64(row->key.volume);
      list["fileList"].append(file);
      empty_files_ += row->size == 0 ? 1 : 0;
    }
    files_ = list["fileList"].size();
    list["recvPath"] = folder;
    list["recvType"] = kRecvFlat;
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), list);
    CopyDataStruct cds{COPYDATA_FILE_LIST, static_cast<uint32_t>(text.size()), text.data()};
    const size_t boxes = answers_->seen().size();
    const size_t mark = vq::testing::LogCapture::Mark();
    bool boxed = false;
    vq::testing::RunModalWithDeadline(
        [&] {
          send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
          boxed = PumpUntil([&] { return answers_->seen().size() > boxes; }, "the box after the run");
        },
        "the recovery of the file list");
    if (!boxed) {
      // How far the list came, in the program's own words.
      std::string trace;
      for (const vq::testing::LogLine& line : vq::testing::LogCapture::LinesSince(mark))
        trace += to_utf8(line.function + u" " + line.level + u" " + line.message) + "\n";
      ADD_FAILURE() << "the log since the list was sent:\n" << trace;
    }
  }
  // The regular files under `folder`: the ones kept under their names, and
  // the ones cut short (".partial").
  static void Written(const std::string& folder, std::vector<fs::path>* whole, std::vector<fs::path>* partial) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file())
        continue;
      if (entry.path().filename().string().find(".partial") != std::string::npos)
        partial->push_back(entry.path());
      else
        whole->push_back(entry.path());
    }
  }

  vq::platform::ScopedTempFolder out_;
  uint64_t ui_hook_ = 0;
  size_t files_ = 0;
  size_t empty_files_ = 0;  // they take no room
};

TEST_F(RecoveryOutcome, ASmallTmpfsIsNoRoomForThePickerAndAFileListOntoItSaysItsFilesFailed) {
  const std::string small = out_.path() + "/small";
  fs::create_directory(small);
  vq::platform::ScopedTmpfs tmpfs(small, 20 * kMiB);
  if (!tmpfs.mounted()) {
    // Without the right to mount: the picker looks at a stand-in of the
    // same size.
    SetDestinationFileSystemForTesting([small](const std::string& path) {
      std::optional<vq::platform::FileSystemFacts> facts = vq::platform::file_system_facts(path);
      if (facts && path.rfind(small, 0) == 0)
        facts->free_bytes = facts->total_bytes = 20 * kMiB;
      return facts;
    });
  }
  ScanC(Image("fat/fat32"));

  // The picker over the files the scan found: 20 MiB free, the engine keeps
  // 256 MiB free, so there is no room for even a few kilobytes.
  SetRecvFolderPlacesForTesting([small] { return std::vector<RecvFolderPlace>{{u"S:Small", small}}; });
  std::u16string advice;
  bool enabled = true;
  const uint64_t hook = add_idle_hook([&] {
    const Hwnd picker = find_window(kSelectRecoveryFolderWindowClass, nullptr);
    auto* tree =
        picker ? dynamic_cast<zuruva::IListBox*>(vq::testing::FindWindowControl(picker, u"folder_tree")) : nullptr;
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
      auto* node = dynamic_cast<zuruva::IBox*>(tree->GetItemAt(i));
      zuruva::ILabel* name = node != nullptr ? node->FindLabel(u"folder_name") : nullptr;
      if (name == nullptr || std::u16string_view(name->GetText()) != u"S:Small")
        continue;
      advice = node->FindLabel(u"folder_advice")->GetText();
      enabled = node->IsEnabled();
      post_message(picker, WM_CLOSE, 0, 0);
    }
    return false;
  });
  RecvFolderRequest request;
  request.file_count = static_cast<int>(FilesCount());
  request.required = FilesSize();
  ASSERT_GT(request.required, 0u);
  ASSERT_LT(request.required, kMiB) << "a few kilobytes, far less than the free space";
  vq::testing::RunModalWithDeadline([&] { EXPECT_TRUE(ShowSelectRecvFolder(main_, request).empty()); }, "the picker");
  remove_idle_hook(hook);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(advice, u"(Insufficient disk space)");
  if (!tmpfs.mounted())
    GTEST_SKIP() << "the engine's part needs a real small file system: " << tmpfs.error();

  // A file list goes to the engine without the picker: it keeps its
  // reserve, so nothing is written but the empty files, and the main
  // window says so.
  RecoverAllInto(small);
  std::vector<fs::path> whole;
  std::vector<fs::path> partial;
  Written(small, &whole, &partial);
  EXPECT_EQ(whole.size(), empty_files_);
  for (const fs::path& file : whole)
    EXPECT_EQ(fs::file_size(file), 0u) << file;
  EXPECT_TRUE(partial.empty());
  ASSERT_GT(files_, empty_files_);
  const std::u16string text = answers_->seen().back().text;
  EXPECT_EQ(text.substr(0, text.find(u"Saved in: ")),
            from_utf8(std::to_string(files_ - empty_files_) + " of " + std::to_string(files_) +
                      " files could not be recovered.\nThe destination ran out of free space.\nRecovered: " +
                      std::to_string(empty_files_) + ". Not tried: 0.\n"));
  EXPECT_EQ(text.find(u"Saved in: " + from_utf8(small) + u"/Zel Recovery20"), text.find(u"Saved in: "))
      << to_utf8(text);
  EXPECT_TRUE(answers_->seen().back().icon);
}

// The medium ends before some of its files do: those fail, what was read of
// them never keeps their names, the others are whole, and the box counts
// both.
TEST_F(RecoveryOutcome, FromATruncatedImageTheFailedFilesAreCountedAndNoneKeepsItsNameCutShort) {
  const std::string image = out_.path() + "/cut.img";
  fs::copy_file(Image("fat/fat32"), image);
  fs::resize_file(image, kTruncatedSize);
  std::string medium_holds(kCutShortKept, '\0');
  std::ifstream(image, std::ios::binary).seekg(kCutShortData).read(medium_holds.data(), kCutShortKept);
  ScanC(image);
  const std::string into = out_.path() + "/out";
  fs::create_directory(into);
  RecoverAllInto(into);

  std::map<std::string, std::string> manifest;
  for (const auto& entry : kr::testing::fixture_manifest("fat/fat32"))
    manifest[entry.path.substr(entry.path.rfind('\\') + 1)] = entry.sha256;
  std::vector<fs::path> whole;
  std::vector<fs::path> partial;
  Written(into, &whole, &partial);
  // The file the cut went through keeps what the medium still holds of it,
  // under a name that says so, and nowhere under its own.
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].filename().string(), std::string(kCutShort) + ".partial");
  std::stringstream kept;
  kept << std::ifstream(partial[0], std::ios::binary).rdbuf();
  EXPECT_TRUE(kept.str() == medium_holds) << "the partial file holds " << kept.str().size() << " bytes";
  for (const fs::path& file : whole) {
    SCOPED_TRACE(file.string());
    // Flat: the name may have a " (2)" for a second file of that name.
    const std::string name = file.filename().string();
    std::string listed = name;
    if (const size_t mark = name.find(" (2)"); mark != std::string::npos)
      listed = name.substr(0, mark) + name.substr(mark + 4);
    ASSERT_EQ(manifest.count(listed), 1u);
    EXPECT_EQ(kr::testing::file_sha256(file.string()), manifest.at(listed)) << "a file kept its name cut short";
  }
  const size_t failed = files_ - whole.size();
  ASSERT_GT(failed, partial.size()) << "no file lay wholly past the cut";
  ASSERT_GT(whole.size(), 0u);
  const std::u16string text = answers_->seen().back().text;
  EXPECT_EQ(
      text.substr(0, text.find(u"Saved in: ")),
      from_utf8(std::to_string(failed) + " of " + std::to_string(files_) +
                " files could not be recovered.\nRecovered: " + std::to_string(whole.size()) + ". Not tried: 0.\n"))
      << to_utf8(text);
}

}  // namespace
