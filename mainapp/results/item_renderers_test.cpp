// The item renderers on the product skin: what a row or tile shows for
// files, extension rows and folders, the search highlight, reused controls,
// the usage event of the first check, and picture thumbnails.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "engine/testing/fixtures.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/results/item_renderers.h"
#include "mainapp/scancore/thumb_manager.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/text/utf.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/core/control_base.h"

namespace {

namespace fs = std::filesystem;

UIItemInfo Item(int kind, std::u16string name, std::u16string time = u"", uint64_t size = 0) {
  UIItemInfo item;
  item.kind = kind;
  item.SetName(std::move(name));
  item.SetTimeText(time);
  item.size = size;
  item.key = ScanItemComKey{7, 2, 4242};
  return item;
}

std::u16string LabelText(zuruva::IBox* box, const char16_t* name) { return box->FindLabel(name)->GetText(); }

class ItemRenderers : public ::testing::Test {
 protected:
  ItemRenderers() {
    row_.reset(zuruva::LoadXml(u"xml/Views/ScanResultFileListItem.xml"));
    tile_.reset(zuruva::LoadXml(u"xml/Views/ScanResultFileIconItem.xml"));
  }
  struct Release {
    void operator()(zuruva::IBox* box) const { delete dynamic_cast<zuruva::ControlBase*>(box); }
  };
  vq::testing::ProductSkinSession session_;
  std::unique_ptr<zuruva::IBox, Release> row_;
  std::unique_ptr<zuruva::IBox, Release> tile_;
};

TEST_F(ItemRenderers, NamesTypesSizesAndIconsOfEachKindOfRow) {
  struct Case {
    const char* what;
    UIItemInfo item;
    std::u16string name, type, size, list_icon, tile_icon;
  };
  const Case cases[] = {
      {"extension row", Item(kItemKindExtension, u".JPG", u"", 420000), u"jpg", u"Folder", u"410.16 KB",
       u"theme_icon_list_folder_20", u"theme_icon_folder_48"},
      {"picture", Item(kItemKindFile, u"beach.JPG", u"2024/05/01 10:00:00", 300000), u"beach.JPG", u"jpg", u"292.97 KB",
       u"theme_icon_list_image_20", u"theme_icon_image_48"},
      {"own document icon", Item(kItemKindFile, u"plan.docx"), u"plan.docx", u"docx", u"0.00 KB",
       u"theme_icon_list_word_20", u"theme_icon_word_48"},
      {"document without its own icon", Item(kItemKindFile, u"a.csv"), u"a.csv", u"csv", u"0.00 KB",
       u"theme_icon_list_unknown_20", u"theme_icon_unknown_48"},
      {"no dot", Item(kItemKindFile, u"README"), u"README", u"none", u"0.00 KB", u"theme_icon_list_unknown_20",
       u"theme_icon_unknown_48"},
      {"empty name", Item(kItemKindFile, u""), u"--", u"none", u"0.00 KB", u"theme_icon_list_unknown_20",
       u"theme_icon_unknown_48"},
      {"folder", Item(kItemKindFolder, u"Photos"), u"Photos", u"Folder", u"0.00 KB", u"theme_icon_list_folder_20",
       u"theme_icon_folder_48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemDisplayName(c.item), c.name);
    EXPECT_EQ(ItemTypeText(c.item), c.type);
    EXPECT_EQ(FileListIcon20Map().at(ItemIconKey(c.item, FileListIcon20Map())), c.list_icon);
    EXPECT_EQ(FileIcon48Map().at(ItemIconKey(c.item, FileIcon48Map())), c.tile_icon);
    RenderListItem(row_.get(), c.item, u"", 3);
    EXPECT_EQ(LabelText(row_.get(), u"lb_name"), c.name);
    EXPECT_EQ(LabelText(row_.get(), u"lb_file_type"), c.type);
    EXPECT_EQ(LabelText(row_.get(), u"lb_size"), c.size);
    EXPECT_EQ(std::u16string(row_->GetToolTip()), u"Name:" + c.name);
    EXPECT_EQ(std::u16string(row_->GetDataId()), u"3");
  }
  EXPECT_EQ(ItemIconKey(Item(kItemKindFile, u"x.JPG"), FileIcon56Map()), u"图片");
  EXPECT_EQ(ItemIconKey(Item(kItemKindFile, u"README"), FileIcon56Map()), u"其它");
}

TEST_F(ItemRenderers, AReusedRowShowsNoTimeOfTheRowBefore) {
  RenderListItem(row_.get(), Item(kItemKindFile, u"a.txt", u"2024/05/01 10:00:00"), u"", 0);
  EXPECT_EQ(LabelText(row_.get(), u"lb_modify_time"), u"2024/05/01 10:00:00");
  RenderListItem(row_.get(), Item(kItemKindFile, u"b.txt"), u"", 1);
  EXPECT_EQ(LabelText(row_.get(), u"lb_modify_time"), u"--");
}

TEST_F(ItemRenderers, HighlightCutsTheNameAtEveryOccurrenceIgnoringCase) {
  struct Case {
    std::u16string name, key;
    std::vector<std::pair<std::u16string, bool>> pieces;
  };
  const Case cases[] = {
      {u"xAbyab", u"ab", {{u"x", false}, {u"Ab", true}, {u"y", false}, {u"ab", true}}},
      {u"aaa", u"aa", {{u"aa", true}, {u"a", false}}},
      {u"ФОТО.jpg", u"фото", {{u"ФОТО", true}, {u".jpg", false}}},
      {u"notes", u"zz", {{u"notes", false}}},
      {u"notes", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name + u" / " + c.key));
    std::vector<std::pair<std::u16string, bool>> got;
    for (const HighlightPiece& p : HighlightPieces(c.name, c.key))
      got.emplace_back(p.text, p.hit);
    EXPECT_EQ(got, c.pieces);
  }
  // A searched row shows the pieces instead of the label.
  RenderListItem(row_.get(), Item(kItemKindFile, u"xAbyab"), u"ab", 0);
  EXPECT_TRUE(row_->FindRichEdit(u"re_name")->IsVisible());
  EXPECT_FALSE(row_->FindLabel(u"lb_name")->IsVisible());
  EXPECT_EQ(std::u16string(row_->FindRichEdit(u"re_name")->GetText()), u"xAbyab");
  RenderListItem(row_.get(), Item(kItemKindFile, u"xAbyab"), u"", 0);
  EXPECT_FALSE(row_->FindRichEdit(u"re_name")->IsVisible());
  EXPECT_TRUE(row_->FindLabel(u"lb_name")->IsVisible());
}

// A highlighted name wider than its place shows its start and ends in an
// ellipsis, like the label it stands in for: when the list places a freshly
// bound control, and when it binds a placed one again for another row.
TEST_F(ItemRenderers, ALongHighlightedNameShowsItsStartInRowsAndTiles) {
  struct Case {
    const char* what;
    zuruva::IBox* box;
    int width;  // of the name's place
    void (*render)(zuruva::IControl*, const UIItemInfo&, const std::u16string&, int);
  };
  const Case cases[] = {
      {"tile", tile_.get(), 120, &RenderTileItem},
      {"narrow row", row_.get(), 200, &RenderListItem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* rich = dynamic_cast<zuruva::RichEdit*>(c.box->FindRichEdit(u"re_name"));
    ASSERT_NE(rich, nullptr);
    for (const std::u16string name : {u"A long file name that straddles a sector boundary - ok.txt",
                                      u"Deleted contiguous photo with a long name.jpg"}) {
      SCOPED_TRACE(vq::text::to_utf8(name));
      c.render(c.box, Item(kItemKindFile, name), u"e", 0);
      rich->SetPos(zuruva::Rect{0, 0, c.width, 22});
      ASSERT_EQ(std::u16string(rich->GetText()), name);
      EXPECT_EQ(rich->TextScroll().x, 0) << "placed: the start is scrolled out";
      EXPECT_LE(rich->TextSize().cx, c.width) << "placed: the end runs out of its place without an ellipsis";
      c.render(c.box, Item(kItemKindFile, name + u" again"), u"e", 1);
      EXPECT_EQ(rich->TextScroll().x, 0) << "bound again: the start is scrolled out";
      EXPECT_LE(rich->TextSize().cx, c.width) << "bound again: the end runs out without an ellipsis";
    }
  }
}

TEST_F(ItemRenderers, TheFirstCheckedRowOfAVisitSendsTheSelectEventOnce) {
  vq::testing::RecordedTelemetry telemetry;
  ASSERT_TRUE(telemetry.ready());
  VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeDeletedFile_scanDisk");
  ResetFileSelectEvent();
  SetRowCheckState(row_.get(), 0, 0);  // unchecked rows send nothing
  SetRowCheckState(row_.get(), 2, 1);
  SetRowCheckState(row_.get(), 1, 2);
  EXPECT_EQ(telemetry.TakeTypes(), std::vector<std::u16string>{u"modeDeletedFile_scanDisk_fileSelect_click"});
  ResetFileSelectEvent();  // back home and to the results again
  SetRowCheckState(row_.get(), 1, 3);
  EXPECT_EQ(telemetry.TakeTypes(), std::vector<std::u16string>{u"modeDeletedFile_scanDisk_fileSelect_click"});
  VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"");

  // The check box's looks, and the data ids.
  auto* check = row_->FindCheckBox(u"ck_list_item");
  struct Look {
    int state;
    bool selected;
    const char* image;
  };
  for (const Look& l : {Look{1, true, "check_empty"}, Look{2, false, "check_part"}, Look{0, false, "check_empty"}}) {
    SCOPED_TRACE(l.state);
    SetRowCheckState(row_.get(), l.state, 9);
    EXPECT_EQ(check->IsSelected(), l.selected);
    EXPECT_NE(vq::text::to_utf8(check->GetStateImage(0)).find(l.image), std::string::npos);
    EXPECT_EQ(std::u16string(check->GetDataId()), u"9");
  }
  SetTileCheckState(tile_.get(), 1, 4);
  EXPECT_TRUE(tile_->FindCheckBox(u"ck_icon_item")->IsSelected());
  EXPECT_EQ(std::u16string(tile_->FindCheckBox(u"ck_icon_item")->GetDataId()), u"4");
}

TEST_F(ItemRenderers, APictureTileShowsItsThumbnailOnceThePreviewCacheHasIt) {
  // A preview cache of this process alone: tests running at once write thumbnails.
  vq::testing::RecoveryTestDataHome();
  std::vector<DataThreadManager::PreviewPair> asked;
  ThumbManager& thumbs = ThumbManager::GetInstance();
  thumbs.SetBatchSinkForTesting([&asked](std::vector<DataThreadManager::PreviewPair> batch) {
    asked.insert(asked.end(), batch.begin(), batch.end());
  });
  thumbs.Exec();
  asked.clear();
  UIItemInfo picture = Item(kItemKindFile, u"beach.jpg");
  picture.key.context = 900001;
  const std::string png = vq::text::to_utf8(ThumbnailPath(picture.key.context));
  fs::remove(png);
  zuruva::IControl* icon = tile_->FindControl(u"icon_type");
  RenderTileItem(tile_.get(), picture, u"", 0);
  RenderTileItem(tile_.get(), picture, u"", 0);  // a second bind asks nothing more
  thumbs.Exec();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].second, picture.key.context);
  EXPECT_EQ(icon->GetWidth(), 48);
  EXPECT_NE(vq::text::to_utf8(icon->GetBkImage()).find("file_image_48"), std::string::npos);

  // The previewer writes the PNG; the owner re-binds on the notice.
  fs::create_directories(fs::path(png).parent_path());
  fs::copy_file(kr::testing::source_dir() + "/mainapp/results/testdata/thumb.png", png,
                fs::copy_options::overwrite_existing);
  RenderTileItem(tile_.get(), picture, u"", 0);
  EXPECT_EQ(vq::text::to_utf8(icon->GetBkImage()), png);
  EXPECT_EQ(icon->GetWidth(), 119) << "64 x 48 fitted to the height of 162 x 92 less 2";
  // A document never asks.
  RenderTileItem(tile_.get(), Item(kItemKindFile, u"a.txt"), u"", 1);
  thumbs.Exec();
  EXPECT_EQ(asked.size(), 1u);
  fs::remove(png);
  thumbs.SetBatchSinkForTesting([](std::vector<DataThreadManager::PreviewPair>) {});
}

}  // namespace
