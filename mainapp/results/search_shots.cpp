// Tests only, not run by CTest: screenshots of the search results and of
// the four filter pop-ups under their anchors, in the three languages.
//   VQ_SHOTS_DIR=out vq_search_shots
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "mainapp/results/result_view_test_support.h"
#include "mainapp/results/search_view.h"
#include "mainapp/windows/filter_menus.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_top_bar.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace {

using vq::testing::ResultHost;
using vq::testing::ScannedImage;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr const char* kTags[] = {"en", "zh", "ru"};

class Page {
 public:
  Page(vq::testing::ProductSkinSession& session, ResultHost& host, std::string prefix)
      : session_(session), host_(host), prefix_(std::move(prefix)) {
    GlobalStateManager::GetInstance().SetScanResultShowType(2);
    top_.Init(&host_, Box(u"scan_topbar_container"));
    bottom_.Init(&host_, Box(u"scan_bottombar_container"));
    top_.ScanResultShowTypeRefreshNotify(2);
    bottom_.ScanResultShowTypeRefreshNotify(2);
    view_ = HostSearchResult(&host_, Box(u"search_show_container"));
    host_.BindControl(view_->GetRootControl(), kNotifySearchHits,
                      [this](zuruva::_Msg* m) { top_.SetSearchStatistics(static_cast<int>(m->lparam)); });
    host_.BindControl(view_->GetRootControl(), kNotifySearchSelectInfo, [this](zuruva::_Msg* m) {
      bottom_.SetSelectInfo(reinterpret_cast<const char16_t*>(m->lparam), reinterpret_cast<const char16_t*>(m->wparam),
                            kNotifySearchSelectInfo);
    });
    if (auto* tab = dynamic_cast<zuruva::ITabBox*>(Control(u"result_search_tab")))
      tab->SelectItem(u"search_show_container");
    host_.Settle();
  }
  zuruva::IControl* Control(const char16_t* name) { return vq::testing::FindWindowControl(host_.hwnd(), name); }
  zuruva::IBox* Box(const char16_t* name) { return dynamic_cast<zuruva::IBox*>(Control(name)); }
  void Search(const std::u16string& key) {
    const int seen = view_->AnswersSeen();
    view_->SetSearchKey(key, true);
    host_.SettleUntil([&] { return view_->AnswersSeen() > seen; }, "the answer");
  }
  void Mode(int mode) {
    GlobalStateManager::GetInstance().SetScanResultDisplayMode(mode);
    view_->ScanResultDisplayModeRefreshNotify(mode);
    host_.Settle();
  }
  void Save(const std::string& name, bool screen = false) {
    host_.Settle();
    const std::string path = Env("VQ_SHOTS_DIR") + "/" + prefix_ + "-" + name + ".png";
    const bool saved =
        screen ? session_.desktop().save_screen_png(path) : session_.desktop().save_window_png(host_.hwnd(), path);
    EXPECT_TRUE(saved) << path;
  }
  MainWndSearchResult& view() { return *view_; }
  MainWndTopBar& top() { return top_; }

 private:
  vq::testing::ProductSkinSession& session_;
  ResultHost& host_;
  std::string prefix_;
  MainWndTopBar top_;
  MainWndBottomBar bottom_;
  std::unique_ptr<MainWndSearchResult> view_;
};

TEST(SearchShots, HitsAndPopups) {
  ASSERT_FALSE(Env("VQ_SHOTS_DIR").empty());
  for (int language = 0; language < 3; ++language) {
    SCOPED_TRACE(language);
    vq::testing::ProductSkinSession session(language);
    ResultHost host(session.desktop());
    ScannedImage scan("exfat/basic");
    ASSERT_TRUE(scan.ok());
    Page page(session, host, std::string("search-") + kTags[language]);
    page.Mode(0);
    page.Search(u"nothing like this");
    page.Save("empty");
    page.Search(u"e");
    page.view().SetItemChecked(0, true);
    page.view().NotifySelectInfo();
    page.Save("list");
    page.Search(u"отчёт");
    page.Save("list-cyrillic");
    page.Mode(1);
    page.Search(u"e");
    page.Save("icons");
    page.Mode(0);

    // The filter row through its button, then each pop-up under its anchor.
    page.Control(u"btn_filter_topbar")->SetVisible(true);
    host.Settle();
    host.Click(page.Control(u"btn_filter_topbar"));
    struct Popup {
      const char16_t* anchor;
      const char16_t* window_class;
      const char* name;
    };
    for (const Popup& p : {Popup{u"file_type_filter", kFilterTypeWindowClass, "popup-type"},
                           Popup{u"modify_time_filter", kFilterTimeWindowClass, "popup-time"},
                           Popup{u"file_size_filter", kFilterSizeWindowClass, "popup-size"},
                           Popup{u"advance_filter", kFilterAdvanceWindowClass, "popup-advanced"}}) {
      host.Click(page.Control(p.anchor));
      const vq::win::Hwnd popup = vq::win::find_window(p.window_class, nullptr);
      ASSERT_TRUE(popup);
      if (p.window_class == kFilterTypeWindowClass) {
        for (const char16_t* box : {u"modify_file_type_image", u"modify_file_type_doc"}) {
          if (auto* check = dynamic_cast<zuruva::ICheckBox*>(vq::testing::FindWindowControl(popup, box)))
            check->SetSelected(true, true);
        }
      }
      page.Save(p.name, true);
      // An applied choice for the row's summary.
      if (p.window_class == kFilterSizeWindowClass)
        vq::testing::FindWindowControl(popup, u"modify_size_less_mb")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      else if (p.window_class == kFilterTypeWindowClass)
        vq::testing::FindWindowControl(popup, u"btn_ok")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      vq::win::show_window(popup, vq::win::SW_HIDE);
      host.Settle();
    }
    page.Save("filter-row");
    FilterFileTypeMenu::Reset();
    FilterSizeMenu::Reset();
    host.Settle();
  }
}

}  // namespace
