// The filter pop-ups opened from the scan page's top bar (its filter row
// shown through the filter button, made visible here) and used with the
// mouse: what reaches FilterManager and its observers, the summaries and
// the looks.
#include "mainapp/windows/filter_menus.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/windows/scan_top_bar.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/window_messages.h"

namespace {

using namespace vq::win;

// Counts the notices every FilterManager observer hears (the hub keeps its
// observers for the process: one recorder for every test).
struct Recorder final : FilterManagerObserver {
  void FilterManagerNotify() override { ++notices; }
  int notices = 0;
};
Recorder& TheRecorder() {
  static Recorder* recorder = [] {
    auto* r = new Recorder;
    FilterManager::GetInstance().AddObserver(r);
    return r;
  }();
  return *recorder;
}

class Host : public zuruva::tinywin {};

class FilterPopups : public ::testing::Test {
 protected:
  void SetUp() override {
    FilterManager& filters = FilterManager::GetInstance();
    filters.SetTypeFilter({}, false);
    filters.SetTimeFilter(0, 0, false);
    filters.SetSizeFilter(0, 0, false);
    filters.SetAdvancedFilter(0, false);
    FilterFileTypeMenu::Reset();
    (void)TheRecorder();
    const Rect place{40, 40, 1240, 760};
    main_ = zuruva::CreateWindowFromXml(u"xml/MainWnd", u"MainWnd.xml", &host_, Hwnd{}, u"", 0x06CF0000, 0, &place);
    show_window(main_, SW_SHOW);
    if (auto* content = dynamic_cast<zuruva::ITabBox*>(Control(main_, u"content")))
      content->SelectItem(u"scan");
    ASSERT_TRUE(bar_.Init(&host_, dynamic_cast<zuruva::IBox*>(Control(main_, u"scan_topbar_container"))));
    Control(main_, u"btn_filter_topbar")->SetVisible(true);
    desktop().pump_until_idle();
    Click(main_, u"btn_filter_topbar");
    ASSERT_TRUE(Control(main_, u"sub_topbar")->IsVisible());
  }
  void TearDown() override {
    for (const char16_t* window_class :
         {kFilterTypeWindowClass, kFilterTimeWindowClass, kFilterSizeWindowClass, kFilterAdvanceWindowClass}) {
      if (const Hwnd popup = find_window(window_class, nullptr))
        destroy_window(popup);
    }
    destroy_window(main_);
    desktop().pump_until_idle();
  }

  HeadlessDesktop& desktop() { return session_.desktop(); }
  static zuruva::IControl* Control(Hwnd window, const char16_t* name) {
    return vq::testing::FindWindowControl(window, name);
  }
  void Click(Hwnd window, const char16_t* name) {
    const std::optional<Point> at = vq::testing::ControlCenter(window, name);
    ASSERT_TRUE(at) << "no visible control " << vq::text::to_utf8(name);
    desktop().mouse_move(*at);
    desktop().mouse_down(MouseButton::left, *at);
    desktop().mouse_up(MouseButton::left, *at);
    desktop().pump_until_idle();
  }
  // Clicks the anchor; the pop-up's window, shown.
  Hwnd Open(const char16_t* anchor, const char16_t* window_class) {
    Click(main_, anchor);
    const Hwnd popup = find_window(window_class, nullptr);
    EXPECT_TRUE(popup && is_window_visible(popup)) << "the pop-up shows";
    return popup;
  }
  template <typename Menu>
  static Menu* MenuOf(Hwnd popup) {
    zuruva::IDispEvent* sink = nullptr;
    send_message(popup, zuruva::UIM_DISPEVENT, 0, reinterpret_cast<LParam>(&sink));
    return dynamic_cast<Menu*>(sink);
  }
  static bool Checked(Hwnd popup, const char16_t* name) {
    auto* box = dynamic_cast<zuruva::ICheckBox*>(Control(popup, name));
    return box != nullptr && box->IsSelected();
  }
  std::u16string Summary(const char16_t* label) {
    auto* text = dynamic_cast<zuruva::ILabel*>(Control(main_, label));
    return text != nullptr ? std::u16string(text->GetText()) : u"<none>";
  }
  // A click on the main window: the pop-up loses the focus.
  void ClickElsewhere() { Click(main_, u"scan_show_container"); }

  vq::testing::ProductSkinSession session_;
  Host host_;
  Hwnd main_;
  MainWndTopBar bar_;
};

TEST_F(FilterPopups, TheAllTypesBoxFollowsTheNineBoxesAndOkAppliesThemInOrder) {
  const Hwnd popup = Open(u"file_type_filter", kFilterTypeWindowClass);
  auto* menu = MenuOf<FilterFileTypeMenu>(popup);
  ASSERT_NE(menu, nullptr);
  for (const char16_t* box : kFilterTypeBoxes) {
    EXPECT_FALSE(Checked(popup, u"modify_file_type_all"));
    Click(popup, box);
  }
  EXPECT_TRUE(Checked(popup, u"modify_file_type_all"));
  EXPECT_EQ(menu->AllBoxLook(), u"theme_filter_checkbox");
  Click(popup, u"modify_file_type_video");
  EXPECT_FALSE(Checked(popup, u"modify_file_type_all"));
  EXPECT_EQ(menu->AllBoxLook(), u"theme_filter_part_checkbox");

  // Keep database, image and other (clicked out of order); OK applies them.
  Click(popup, u"modify_file_type_all");  // partial -> all checked
  Click(popup, u"modify_file_type_all");  // -> none
  EXPECT_EQ(menu->AllBoxLook(), u"theme_filter_checkbox");
  for (const char16_t* box : {u"modify_file_type_other", u"modify_file_type_database", u"modify_file_type_image"})
    Click(popup, box);
  const int before = TheRecorder().notices;
  Click(popup, u"btn_ok");
  EXPECT_EQ(TheRecorder().notices, before + 1);
  EXPECT_FALSE(is_window_visible(popup));
  EXPECT_TRUE(FilterManager::GetInstance().IsTypeFilterOn());
  EXPECT_EQ(FilterManager::GetInstance().GetTypeSet(), (std::set<uint32_t>{6, 11, 14}));
  EXPECT_EQ(Summary(u"lb_file_type_show"), u"Image,Database,Other");
  EXPECT_EQ(menu->AnchorLook(), u"theme_box_fill_filter_filter");

  // OK with nothing checked: an empty, disabled filter and no summary.
  Open(u"file_type_filter", kFilterTypeWindowClass);
  Click(popup, u"btn_cancel");
  Click(popup, u"btn_ok");
  EXPECT_FALSE(FilterManager::GetInstance().IsTypeFilterOn());
  EXPECT_TRUE(FilterManager::GetInstance().GetTypeSet().empty());
  EXPECT_EQ(Summary(u"lb_file_type_show"), u"");
  EXPECT_EQ(menu->AnchorLook(), u"theme_box_fill_filter_normal");
}

TEST_F(FilterPopups, ChoicesNotAppliedAreDroppedWhenThePopupLosesTheFocus) {
  Hwnd popup = Open(u"file_type_filter", kFilterTypeWindowClass);
  Click(popup, u"modify_file_type_doc");
  Click(popup, u"btn_ok");
  popup = Open(u"file_type_filter", kFilterTypeWindowClass);
  Click(popup, u"modify_file_type_zip");
  const int before = TheRecorder().notices;
  ClickElsewhere();
  EXPECT_FALSE(is_window_visible(popup));
  EXPECT_EQ(TheRecorder().notices, before);
  EXPECT_EQ(FilterManager::GetInstance().GetTypeSet(), (std::set<uint32_t>{9}));
  EXPECT_EQ(Summary(u"lb_file_type_show"), u"Document");
  // Reopened: the applied checks, the same window.
  EXPECT_EQ(Open(u"file_type_filter", kFilterTypeWindowClass), popup);
  EXPECT_TRUE(Checked(popup, u"modify_file_type_doc"));
  EXPECT_FALSE(Checked(popup, u"modify_file_type_zip"));
  ClickElsewhere();

  // The advanced pop-up alike.
  popup = Open(u"advance_filter", kFilterAdvanceWindowClass);
  Click(popup, u"modify_advance_hide_system");
  ClickElsewhere();
  EXPECT_FALSE(FilterManager::GetInstance().IsAdvancedFilterOn());
  Open(u"advance_filter", kFilterAdvanceWindowClass);
  EXPECT_FALSE(Checked(popup, u"modify_advance_hide_system"));
  Click(popup, u"modify_advance_hide_0kb");
  Click(popup, u"modify_advance_hide_system");
  Click(popup, u"btn_ok");
  EXPECT_EQ(FilterManager::GetInstance().GetAdvancedOptions(), kFilterHideEmptyFiles | kFilterHideSystemFiles);
  EXPECT_TRUE(FilterManager::GetInstance().IsAdvancedFilterOn());
  EXPECT_EQ(Summary(u"lb_advance_show"), u"Hide 0KB files,Hide system files");
}

TEST_F(FilterPopups, TimeAndSizeOptionsApplyOnClickAndAllGivesTheNormalLook) {
  struct Case {
    const char16_t* anchor;
    const char16_t* window_class;
    const char16_t* option;
    const char16_t* label;
    const char16_t* summary;
  };
  for (const Case& c : {Case{u"file_size_filter", kFilterSizeWindowClass, u"modify_size_less_bigmb",
                             u"lb_file_size_show", u"1MB~100MB"},
                        Case{u"modify_time_filter", kFilterTimeWindowClass, u"modify_time_last_seven",
                             u"lb_modify_time_show", u"Last 7 Days"}}) {
    SCOPED_TRACE(vq::text::to_utf8(c.option));
    Hwnd popup = Open(c.anchor, c.window_class);
    Click(popup, c.option);
    EXPECT_FALSE(is_window_visible(popup));
    EXPECT_EQ(Summary(c.label), c.summary);
    EXPECT_EQ(MenuOf<FilterMenu>(popup)->AnchorLook(), u"theme_box_fill_filter_filter");
    popup = Open(c.anchor, c.window_class);
    Click(popup, c.window_class == kFilterSizeWindowClass ? u"modify_size_all" : u"modify_time_all");
    EXPECT_EQ(Summary(c.label), u"");
    EXPECT_EQ(MenuOf<FilterMenu>(popup)->AnchorLook(), u"theme_box_fill_filter_normal");
  }
  FilterManager& filters = FilterManager::GetInstance();
  EXPECT_FALSE(filters.IsSizeFilterOn());
  EXPECT_FALSE(filters.IsTimeFilterOn());
  Click(Open(u"file_size_filter", kFilterSizeWindowClass), u"modify_size_more_gb");
  EXPECT_TRUE(filters.IsSizeFilterOn());
  EXPECT_EQ(filters.GetSizeMin(), 0x40000000u);
  EXPECT_EQ(filters.GetSizeMax(), UINT64_MAX);
  Click(Open(u"modify_time_filter", kFilterTimeWindowClass), u"modify_time_today");
  EXPECT_TRUE(filters.IsTimeFilterOn());
  const int64_t now = std::time(nullptr);
  EXPECT_LE(filters.GetTimeFrom(), now);
  EXPECT_GE(filters.GetTimeTo(), now);
}

TEST_F(FilterPopups, ResetWhileAPopupIsOpenReturnsEveryPopupToAllAndClearsTheStores) {
  FileTypeDCManager& types = FileTypeDCManager::GetInstance();
  FilePathDCManager& paths = FilePathDCManager::GetInstance();
  Hwnd popup = Open(u"file_type_filter", kFilterTypeWindowClass);
  Click(popup, u"modify_file_type_image");
  Click(popup, u"btn_ok");
  Click(Open(u"file_size_filter", kFilterSizeWindowClass), u"modify_size_less_mb");
  const Hwnd advance = Open(u"advance_filter", kFilterAdvanceWindowClass);
  Click(advance, u"modify_advance_hide_0kb");
  Click(advance, u"btn_ok");
  popup = Open(u"file_type_filter", kFilterTypeWindowClass);
  Click(popup, u"modify_file_type_video");  // not applied

  types.SetFileChecked(ScanItemComKey{1, 0, 42}, true);
  paths.SetFileChecked(ScanItemComKey{1, 0, 43}, true);
  const int before = TheRecorder().notices;
  Click(main_, u"btn_filter_remove");
  desktop().pump_until_idle();
  EXPECT_EQ(TheRecorder().notices, before + 3) << "type, size and advanced hand their reset over";
  EXPECT_EQ(types.GetCheckedFilesCount(), 0u);
  EXPECT_EQ(paths.GetCheckedFilesCount(), 0u);
  FilterManager& filters = FilterManager::GetInstance();
  EXPECT_FALSE(filters.IsAnyFilterOn());
  for (const char16_t* box : kFilterTypeBoxes)
    EXPECT_FALSE(Checked(popup, box)) << vq::text::to_utf8(box);
  EXPECT_FALSE(Checked(popup, u"modify_file_type_all"));
  EXPECT_FALSE(Checked(advance, u"modify_advance_hide_0kb"));
  auto* all_sizes =
      dynamic_cast<zuruva::IOptionBox*>(Control(find_window(kFilterSizeWindowClass, nullptr), u"modify_size_all"));
  ASSERT_NE(all_sizes, nullptr);
  EXPECT_TRUE(all_sizes->IsSelected());
  for (const char16_t* label : {u"lb_file_type_show", u"lb_file_size_show", u"lb_advance_show"})
    EXPECT_EQ(Summary(label), u"") << vq::text::to_utf8(label);
  for (bool flag : std::vector<bool>(FilterFileTypeMenu::AppliedFlags(), FilterFileTypeMenu::AppliedFlags() + 9))
    EXPECT_FALSE(flag);
}

TEST_F(FilterPopups, TheAnchorsArrowPointsUpWhileItsPopupHasTheFocus) {
  struct Case {
    const char16_t* anchor;
    const char16_t* window_class;
    const char16_t* arrow;
  };
  const Case cases[] = {
      {u"file_type_filter", kFilterTypeWindowClass, u"type_status"},
      {u"modify_time_filter", kFilterTimeWindowClass, u"time_status"},
      {u"file_size_filter", kFilterSizeWindowClass, u"size_status"},
      {u"advance_filter", kFilterAdvanceWindowClass, u"advance_status"},
  };
  const auto arrow = [this](const Case& c) {
    const std::string image = vq::text::to_utf8(Control(main_, c.arrow)->GetBkImage());
    return image.find("arrow_up") != std::string::npos     ? "up"
           : image.find("arrow_down") != std::string::npos ? "down"
                                                           : "none";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.anchor));
    EXPECT_STREQ(arrow(c), "down");
    Open(c.anchor, c.window_class);
    EXPECT_STREQ(arrow(c), "up");
    ClickElsewhere();
    EXPECT_STREQ(arrow(c), "down");
    // Reopened (the same window, only shown again) it points up again.
    Open(c.anchor, c.window_class);
    EXPECT_STREQ(arrow(c), "up");
    ClickElsewhere();
  }
  // From one pop-up straight to the next anchor: only the open one is up.
  Open(cases[0].anchor, cases[0].window_class);
  Open(cases[2].anchor, cases[2].window_class);
  EXPECT_STREQ(arrow(cases[0]), "down");
  EXPECT_STREQ(arrow(cases[2]), "up");
  // OK hides the pop-up through the same focus loss.
  const Hwnd advance = Open(cases[3].anchor, cases[3].window_class);
  EXPECT_STREQ(arrow(cases[2]), "down");
  Click(advance, u"btn_ok");
  EXPECT_STREQ(arrow(cases[3]), "down");
}

TEST_F(FilterPopups, WithoutAnAnchorNothingShows) {
  EXPECT_FALSE(FilterSizeMenu::Show(nullptr));
  EXPECT_FALSE(find_window(kFilterSizeWindowClass, nullptr));
  // Reset before any pop-up exists changes nothing but the type flags.
  const int before = TheRecorder().notices;
  EXPECT_TRUE(FilterModifyTimeMenu::Reset());
  desktop().pump_until_idle();
  EXPECT_EQ(TheRecorder().notices, before);
}

}  // namespace
