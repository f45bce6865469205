// The list and icon displays with the owner base over hand-made rows: the
// sort buttons, the detail panel and its open button, the selection that
// follows the row while the list scrolls, and the panel's deep paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainapp/results/result_list_owner.h"
#include "mainapp/results/result_view_test_support.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "platform/text/utf.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/scrollable_box_base.h"
#include "zuruva/core/control_base.h"

namespace {

using vq::testing::ResultHost;

// Every sort notice of the process-wide hub, kept for the whole run (the
// hub never lets an observer go).
struct SortNotices : SortSateRefreshObserver {
  void SortStateRefreshNotify(int requery) override { seen.push_back(requery); }
  std::vector<int> seen;
};
SortNotices& Sorts() {
  static SortNotices* notices = [] {
    auto* n = new SortNotices;
    GlobalStateManager::GetInstance().AddSortStateObserver(n, true);
    return n;
  }();
  return *notices;
}

constexpr ResultTraceTexts kTexts{u"t1 %d", u"t2 %d", u"t3 %d", u"t4 %d", u"t5 %d", u"t6 %d", u"t7 %d", u"t8 %d"};

// An owner over rows given by the test; it writes down what the displays
// asked of it.
class TestOwner : public ResultListOwner {
 public:
  TestOwner(zuruva::tinywin* binder, zuruva::IBox* container) : ResultListOwner(binder, kTexts, 39) {
    root_ = zuruva::LoadXml(u"<VBox><VBox name='list_page'/><VBox name='icon_page' visible='0'/></VBox>");
    container->Add(root_);
    CreateDisplays(root_->FindBox(u"list_page"), root_->FindBox(u"icon_page"));
    BindOwnerEvents();
  }
  void SetRows(int count) {
    ResetOwner();
    for (int i = 0; i < count; ++i) {
      auto row = std::make_shared<UIItemInfo>();
      row->SetName(u"file " + vq::text::from_utf8(std::to_string(i)) + u".txt");
      row->key = ScanItemComKey{1, 2, uintptr_t(1000 + i)};
      row->size = 1000u * i;
      displayed_.push_back(row);
    }
    RefreshBoth(-1);
  }
  void OpenItem(int row) override { opened.push_back(row); }
  void SetAllChecked(bool) override {}
  void SetItemChecked(int, bool) override {}
  void ShowItemDetail(const UIItemInfo& item, int row) override {
    list_selection_ = row;
    list_display_->ShowItemDetail(item, row);
  }
  void NotifySelectInfo() override {}
  std::vector<int> opened;

 private:
  zuruva::IBox* root_ = nullptr;
};

class ListIconDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalStateManager::GetInstance().SetSortState(kSortNone);
    Sorts().seen.clear();
    owner_ = std::make_unique<TestOwner>(&host_, host_.container());
    host_.Settle();
  }
  zuruva::IBox* Root() { return owner_->ListDisplay()->GetRoot(); }
  std::string Look(const char16_t* button) {
    const std::string image = vq::text::to_utf8(Root()->FindControl(button)->GetStateImage(0));
    for (const char* look : {"sort_def", "sort_down", "sort_up"}) {
      if (image.find(look) != std::string::npos)
        return look;
    }
    return image;
  }
  std::u16string Label(const char16_t* name) { return Root()->FindLabel(name)->GetText(); }

  vq::testing::ProductSkinSession session_;
  ResultHost host_{session_.desktop()};
  std::unique_ptr<TestOwner> owner_;
};

// At the main window's smallest size the name keeps room for its header
// and a short name while the time keeps room for a full time, and each
// header starts where its column does in the rows.
TEST_F(ListIconDisplays, AtTheSmallestWindowTheNameKeepsRoomUnderItsHeader) {
  ASSERT_TRUE(vq::win::move_window(host_.hwnd(), 40, 40, 970, 540, true));
  owner_->SetRows(3);
  host_.Settle();
  zuruva::IBox* header = Root()->FindCheckBox(u"ck_all_list_file")->GetParent();
  ASSERT_EQ(header->GetCount(), 5);
  const auto place = [](zuruva::IControl* control) {
    zuruva::Rect rect;
    control->GetPos(&rect, false);
    return rect;
  };
  const struct {
    int header_item;
    const char16_t* row_label;
  } columns[] = {{1, u"lb_name"}, {2, u"lb_modify_time"}, {3, u"lb_size"}, {4, u"lb_file_type"}};
  for (const auto& c : columns) {
    SCOPED_TRACE(vq::text::to_utf8(c.row_label));
    EXPECT_EQ(place(header->GetItemAt(c.header_item)).left, place(Root()->FindLabel(c.row_label)).left)
        << "the header is not over its column";
  }
  EXPECT_GE(place(Root()->FindLabel(u"lb_name")).width(), 64) << "\"Name\" and a short name need that much";
  EXPECT_GE(place(Root()->FindLabel(u"lb_modify_time")).width(), 150) << "\"2026/12/14 08:48:43\" needs that much";
}

TEST_F(ListIconDisplays, SortButtonsCycleAndStartTheOtherKeyAfresh) {
  struct Step {
    const char16_t* button;
    int state;
    const char* time_look;
    const char* size_look;
  };
  const Step steps[] = {
      {u"sort_modifytime_btn", kSortNewestFirst, "sort_down", "sort_def"},
      {u"sort_modifytime_btn", kSortOldestFirst, "sort_up", "sort_def"},
      {u"sort_modifytime_btn", kSortNone, "sort_def", "sort_def"},
      {u"sort_modifytime_btn", kSortNewestFirst, "sort_down", "sort_def"},
      {u"sort_modifytime_btn", kSortOldestFirst, "sort_up", "sort_def"},
      {u"order_size_btn", kSortLargestFirst, "sort_def", "sort_down"},
      {u"order_size_btn", kSortSmallestFirst, "sort_def", "sort_up"},
      {u"sort_modifytime_btn", kSortNewestFirst, "sort_down", "sort_def"},
  };
  int clicks = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++clicks);
    host_.Click(Root()->FindControl(s.button));
    EXPECT_EQ(GlobalStateManager::GetInstance().GetSortState(), s.state);
    EXPECT_EQ(Look(u"sort_modifytime_btn"), s.time_look);
    EXPECT_EQ(Look(u"order_size_btn"), s.size_look);
  }
  EXPECT_EQ(Sorts().seen, std::vector<int>(std::size(steps), 1)) << "one re-query notice per click";
  // The views put the buttons in step with a state set elsewhere.
  GlobalStateManager::GetInstance().SetSortState(kSortSmallestFirst);
  owner_->ListDisplay()->SyncSortButtons();
  EXPECT_EQ(Look(u"sort_modifytime_btn"), "sort_def");
  EXPECT_EQ(Look(u"order_size_btn"), "sort_up");
}

TEST_F(ListIconDisplays, TheOpenButtonOpensTheRowLastShownInTheRetractablePanel) {
  owner_->SetRows(20);
  host_.Settle();
  owner_->ShowItemDetail(*owner_->DisplayedRows()[0], 0);
  host_.Click(Root()->FindControl(u"btn_open_list_container"));
  EXPECT_EQ(owner_->opened, std::vector<int>{0});

  // Retracted, the panel is still filled; expanding shows the last item.
  host_.Click(Root()->FindControl(u"btn_retract_list_container"));
  EXPECT_FALSE(owner_->ListDisplay()->IsPanelShown());
  EXPECT_TRUE(Root()->FindControl(u"btn_expand_list_container")->IsVisible());
  owner_->ShowItemDetail(*owner_->DisplayedRows()[7], 7);
  host_.Click(Root()->FindControl(u"btn_expand_list_container"));
  EXPECT_TRUE(owner_->ListDisplay()->IsPanelShown());
  EXPECT_EQ(Label(u"lb_name_list_container"), u"Name\uFF1Afile 7.txt");
  EXPECT_EQ(Label(u"lb_type_list_container"), u"Type: txt");
  EXPECT_EQ(Label(u"lb_size_list_container"), u"Size: 6.83 KB");
  EXPECT_EQ(std::u16string(Root()->FindButton(u"btn_open_list_container")->GetText()), u"Preview");
  host_.Click(Root()->FindControl(u"btn_open_list_container"));
  EXPECT_EQ(owner_->opened, (std::vector<int>{0, 7}));
}

TEST_F(ListIconDisplays, TheSelectionFollowsTheRowNotTheControlWhenScrolling) {
  owner_->SetRows(300);
  host_.Settle();
  zuruva::IVirtualListBox* list = owner_->ListDisplay()->GetListBox();
  // A click on the fourth row selects it and shows it in the panel.
  zuruva::IControl* fourth = list->GetItemAt(3);
  host_.Click(fourth);
  EXPECT_EQ(owner_->ListSelection(), 3);
  EXPECT_EQ(Label(u"lb_name_list_container"), u"Name\uFF1Afile 3.txt");
  const auto selected_row = [list] {
    const int at = list->GetCurSel();
    return at < 0 ? -1 : ControlRowIndex(list->GetItemAt(at));
  };
  EXPECT_EQ(selected_row(), 3);
  host_.Key(vq::win::VK_END);  // far away: the control of row 3 shows another row
  EXPECT_EQ(selected_row(), -1);
  host_.Key(vq::win::VK_HOME);
  EXPECT_EQ(selected_row(), 3);
  // A double click opens the row under the pointer.
  host_.Click(list->GetItemAt(5), true);
  EXPECT_EQ(owner_->opened, std::vector<int>{5});
}

TEST_F(ListIconDisplays, TheDetailPanelShowsADeepPathWholeAndScrollsToItsEnd) {
  static const std::u16string deep = [] {
    std::u16string path = u"C:";
    while (path.size() < 400)
      path += u"\\folder";
    return path + u"\\file.txt";
  }();
  static int calls = 0;
  calls = 0;
  const EngineApi saved = g_EngineApi;
  g_EngineApi.item_path = [](volume_handle*, void*, char16_t* buffer, int count) -> int {
    ++calls;
    const int needed = static_cast<int>(deep.size()) + 1;
    if (count >= needed)
      std::copy(deep.c_str(), deep.c_str() + needed, buffer);
    return needed;
  };
  UIItemInfo item;
  item.SetName(u"file.txt");
  item.path_known = true;
  item.key = ScanItemComKey{1, 4, 99};
  owner_->ListDisplay()->ShowItemDetail(item, 0);
  g_EngineApi = saved;
  EXPECT_EQ(calls, 2) << "asked again with the size the engine needs";
  std::u16string shown = Label(u"lb_path_list_container");
  std::erase(shown, u'\u200B');  // where the panel may wrap
  EXPECT_EQ(shown, u"Path: " + deep);
  EXPECT_TRUE(Root()->FindControl(u"lb_path_list_container")->IsVisible());
  // Taller than the panel at the window's smallest size: it scrolls to the
  // path's last line.
  ASSERT_TRUE(vq::win::move_window(host_.hwnd(), 40, 40, 970, 540, true));
  host_.Settle();
  auto* panel = dynamic_cast<zuruva::ScrollableBoxBase*>(Root()->FindBox(u"list_operation_container"));
  ASSERT_NE(panel, nullptr);
  ASSERT_GT(panel->GetScrollRange().cy, 0) << "the panel cuts the path off";
  panel->EndDown(false);
  zuruva::Rect path;
  Root()->FindLabel(u"lb_path_list_container")->GetPos(&path, false);
  EXPECT_LE(path.bottom - panel->GetScrollPos().y, panel->GetPos().bottom) << "the path's end is out of reach";
  item.path_known = false;
  owner_->ListDisplay()->ShowItemDetail(item, 0);
  EXPECT_FALSE(Root()->FindControl(u"lb_path_list_container")->IsVisible());
}

}  // namespace
