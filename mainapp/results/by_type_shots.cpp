// Tests only, not run by CTest: screenshots of the by-type view in the main
// window's scan page, filled from real scans, in the three languages.
//   VQ_SHOTS_DIR=out VQ_SHOT_PICTURES=a.png:b.png vq_bytype_shots
// The pictures stand for the previewer's thumbnails of the scanned photos.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mainapp/results/by_type_view.h"
#include "mainapp/results/item_renderers.h"
#include "mainapp/results/result_view_test_support.h"
#include "mainapp/scancore/file_category_table.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using vq::testing::ResultHost;
using vq::testing::ScannedImage;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class Shots {
 public:
  Shots(vq::testing::ProductSkinSession& session, ResultHost& host, std::string prefix)
      : session_(session), host_(host), prefix_(std::move(prefix)) {
    view_ = std::make_unique<MainWndScanTypeResult>(&host_);
    EXPECT_TRUE(view_->Init(host_.container()));
    host_.Settle();
  }
  void Open(uint32_t id) {
    const int seen = view_->AnswersSeen();
    view_->RequestData(id, true);
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "an answer");
  }
  void Mode(int mode) {
    GlobalStateManager::GetInstance().SetScanResultDisplayMode(mode);
    view_->ScanResultDisplayModeRefreshNotify(mode);
    view_->ListDisplay()->SyncSortButtons();
    host_.Settle();
  }
  // The pictures' thumbnails into the preview cache, then the notice.
  void Thumbnails() {
    const std::vector<std::string> pictures = Split(Env("VQ_SHOT_PICTURES"));
    size_t next = 0;
    for (const auto& row : view_->DisplayedRows()) {
      if (pictures.empty() || row->kind != kItemKindFile)
        continue;
      const fs::path png = vq::text::to_utf8(ThumbnailPath(row->key.context));
      fs::create_directories(png.parent_path());
      fs::copy_file(pictures[next++ % pictures.size()], png, fs::copy_options::overwrite_existing);
    }
    view_->ThumbRefreshObserverNotify(0);
    if (!view_->DisplayedRows().empty())
      view_->ShowItemDetail(*view_->DisplayedRows()[0], 0);
    host_.Settle();
  }
  void Save(const std::string& name) {
    host_.Settle();
    const std::string path = Env("VQ_SHOTS_DIR") + "/" + prefix_ + "-" + name + ".png";
    EXPECT_TRUE(session_.desktop().save_window_png(host_.hwnd(), path)) << path;
  }
  MainWndScanTypeResult& view() { return *view_; }

 private:
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
      size_t to = text.find(':', from);
      if (to == std::string::npos)
        to = text.size();
      out.push_back(text.substr(from, to - from));
      from = to + 1;
    }
    return out;
  }
  vq::testing::ProductSkinSession& session_;
  ResultHost& host_;
  std::string prefix_;
  std::unique_ptr<MainWndScanTypeResult> view_;
};

constexpr const char* kTags[] = {"en", "zh", "ru"};

TEST(ByTypeShots, DemoImage) {
  ASSERT_FALSE(Env("VQ_SHOTS_DIR").empty());
  for (int language = 0; language < 3; ++language) {
    SCOPED_TRACE(language);
    vq::testing::ProductSkinSession session(language);
    ResultHost host(session.desktop());
    ScannedImage scan("../demo/demo-ntfs");
    ASSERT_TRUE(scan.ok());
    FileTypeDCManager::GetInstance().ClearAll();  // the last scan's files are gone
    Shots shots(session, host, std::string("demo-") + kTags[language]);
    GlobalStateManager::GetInstance().SetSortState(kSortLargestFirst);
    shots.Mode(0);
    shots.Open(kCategoryIdMail);
    shots.Save("empty");
    shots.Open(kCategoryIdDocument);
    shots.Save("list-documents");
    shots.Open(kCategoryIdPicture);
    shots.Save("list-image-category");
    shots.Open(FileCategoryTable::GetInstance().RegisterExtension(u".JPG"));
    shots.Thumbnails();
    shots.view().SetItemChecked(0, true);
    shots.view().NotifySelectInfo();
    host.Settle();
    shots.Save("list-jpg");
    shots.Mode(1);
    shots.Thumbnails();
    shots.Save("icons-jpg");
    shots.Open(FileCategoryTable::GetInstance().RegisterExtension(u".TXT"));
    shots.Save("icons-txt");
    shots.Mode(0);
    GlobalStateManager::GetInstance().SetSortState(kSortNone);
  }
}

TEST(ByTypeShots, ExfatFixture) {
  ASSERT_FALSE(Env("VQ_SHOTS_DIR").empty());
  for (int language = 0; language < 3; ++language) {
    SCOPED_TRACE(language);
    vq::testing::ProductSkinSession session(language);
    ResultHost host(session.desktop());
    ScannedImage scan("exfat/basic");
    ASSERT_TRUE(scan.ok());
    FileTypeDCManager::GetInstance().ClearAll();
    Shots shots(session, host, std::string("exfat-") + kTags[language]);
    shots.Mode(0);
    shots.Open(kCategoryIdPicture);
    shots.Save("list-image-category");
    shots.Open(FileCategoryTable::GetInstance().RegisterExtension(u".JPG"));
    shots.Thumbnails();
    shots.Save("list-jpg");
    shots.Mode(1);
    shots.Thumbnails();
    shots.Save("icons-jpg");
    shots.Mode(0);
  }
}

}  // namespace
