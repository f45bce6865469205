#include "mainapp/windows/filter_menus.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <set>
#include <utility>

#include "common/log_writer.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/filter_ranges.h"
#include "mainapp/windows/window_fit.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/window.h"

using namespace vq::win;

namespace {

constexpr uint32_t kMenuStyle = 0xCF0000;  // overlapped, drawn by the skin
constexpr uint32_t kMenuExStyle = 0x80;    // tool window: off the task bar

// The category ids of the nine type boxes, in the boxes' order.
constexpr uint32_t kTypeIds[9] = {6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr const char16_t* kTypeTexts[9] = {
    u"STRID_FILTER_TYPE_IMAGE", u"STRID_FILTER_TYPE_VIDEO", u"STRID_FILTER_TYPE_VOICE",
    u"STRID_FILTER_TYPE_DOC",   u"STRID_FILTER_TYPE_EMAIL", u"STRID_FILTER_TYPE_DATABASE",
    u"STRID_FILTER_TYPE_NET",   u"STRID_FILTER_TYPE_ZIP",   u"STRID_FILTER_TYPE_OTHER",
};
constexpr TimeChoice kTimeChoices[] = {TimeChoice::kAll,       TimeChoice::kToday,      TimeChoice::kYesterday,
                                       TimeChoice::kLastSeven, TimeChoice::kLastThirty, TimeChoice::kLastYear};
constexpr const char16_t* kTimeTexts[] = {u"",
                                          u"STRID_FILTER_TODAY",
                                          u"STRID_FILTER_YESTERDAY",
                                          u"STRID_FILTER_LAST_SEVEN",
                                          u"STRID_FILTER_LAST_THIRTY",
                                          u"STRID_FILTER_LAST_YERA"};
constexpr SizeChoice kSizeChoices[] = {SizeChoice::kAll, SizeChoice::kLessMb, SizeChoice::kLessBigMb,
                                       SizeChoice::kLessGb, SizeChoice::kMoreGb};
constexpr const char16_t* kSizeTexts[] = {u"", u"STRID_FILTER_LESS_MB", u"STRID_FILTER_LESS_BIGMB",
                                          u"STRID_FILTER_LESS_GB", u"STRID_FILTER_MORE_GB"};

// The applied type flags exist before the first pop-up does.
bool g_type_flags[9] = {};

FilterMenu* g_type_menu = nullptr;
FilterMenu* g_time_menu = nullptr;
FilterMenu* g_size_menu = nullptr;
FilterMenu* g_advance_menu = nullptr;

std::vector<std::u16string> Texts(const bool* on, const char16_t* const* ids, size_t count) {
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < count; ++i) {
    if (on[i])
      texts.push_back(zuruva::GetLangText(ids[i]));
  }
  return texts;
}

}  // namespace

FilterMenu::FilterMenu(const Names& names, zuruva::IBox* anchor, FilterMenu** slot) : names_(names), slot_(slot) {
  SetAnchor(anchor);
}

void FilterMenu::SetAnchor(zuruva::IBox* anchor) {
  auto* base = dynamic_cast<zuruva::ControlBase*>(anchor);
  anchor_ = base != nullptr ? anchor : nullptr;
  anchor_alive_ = base != nullptr ? base->GetWeakRef() : zuruva::WeakRef();
}

FilterMenu::~FilterMenu() {
  if (*slot_ == this)
    *slot_ = nullptr;
}

int FilterMenu::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = names_.window_class;
  return 0;
}

void FilterMenu::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  Start();
  FitWindowToContent(hwnd);
}

void FilterMenu::OnFinalMessage(Hwnd hwnd) {
  const bool started = static_cast<bool>(hwnd_);
  tinywin::OnFinalMessage(hwnd);
  if (started)
    delete this;
}

template <typename Menu>
bool FilterMenu::ShowMenu(FilterMenu** slot, zuruva::IBox* anchor) {
  if (anchor == nullptr)
    return false;
  if (*slot == nullptr || !find_window(static_cast<Menu*>(*slot)->names_.window_class, nullptr)) {
    auto* menu = new Menu(anchor);
    *slot = menu;
    const Hwnd hwnd = zuruva::CreateWindowFromXml(u"xml/Filter", menu->names_.layout, menu, Hwnd{}, u"", kMenuStyle,
                                                  kMenuExStyle, nullptr);
    if (!hwnd) {
      delete menu;
      return false;
    }
  }
  // The pop-up keeps its first anchor while that lives.
  if ((*slot)->Anchor() == nullptr)
    (*slot)->SetAnchor(anchor);
  (*slot)->PlaceBelowAnchor();
  return true;
}

void FilterMenu::PlaceBelowAnchor() {
  auto* base = dynamic_cast<zuruva::ControlBase*>(Anchor());
  if (base == nullptr || base->GetWindow() == nullptr)
    return;
  const Rect r = base->GetScrolledPos();
  Point corner{r.left, r.bottom};
  (void)client_to_screen(base->GetWindow()->GetHwnd(), &corner);
  set_window_pos(hwnd_, Hwnd{}, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void FilterMenu::PostReset(FilterMenu* menu) {
  if (menu != nullptr && menu->hwnd_)
    post_message(menu->hwnd_, WM_FILTER_RESET, 0, 0);
}

zuruva::IControl* FilterMenu::FindAny(const char16_t* name) const {
  return reinterpret_cast<zuruva::IControl*>(
      send_message(hwnd_, zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name)));
}

void FilterMenu::BindClick(const char16_t* name, std::function<void()> action) {
  Bind(name, zuruva::EVENT_CLICK, [action = std::move(action)](zuruva::_Msg*) { action(); });
}

void FilterMenu::Hide() { show_window(hwnd_, SW_HIDE); }

void FilterMenu::SetSummary(const std::vector<std::u16string>& texts) {
  std::u16string text;
  for (const std::u16string& piece : texts)
    text += (text.empty() ? u"" : u",") + piece;
  zuruva::IBox* anchor = Anchor();
  zuruva::ILabel* label = anchor != nullptr ? anchor->FindLabel(names_.summary) : nullptr;
  if (label != nullptr) {
    label->SetText(text.c_str());
    label->SetToolTipText(text.c_str());  // a long list ends in an ellipsis
  } else
    text.clear();
  anchor_look_ = text.empty() ? u"theme_box_fill_filter_normal" : u"theme_box_fill_filter_filter";
  if (anchor != nullptr)
    anchor->ApplyTheme(anchor_look_.c_str());
}

LResult FilterMenu::HandleMessage(uint32_t message, WParam, LParam, bool& handled) {
  zuruva::IBox* anchor = Anchor();
  zuruva::IControl* arrow = anchor != nullptr ? anchor->FindControl(names_.arrow) : nullptr;
  if (message == WM_SETFOCUS) {
    if (arrow != nullptr)
      arrow->ApplyTheme(u"theme_arrow_up");
  } else if (message == WM_KILLFOCUS) {
    if (arrow != nullptr)
      arrow->ApplyTheme(u"theme_arrow_down");
    Restore();
    Hide();
  } else if (message == WM_FILTER_RESET) {
    OnReset();
    handled = true;
  }
  return 0;
}

// The type pop-up.

FilterFileTypeMenu::FilterFileTypeMenu(zuruva::IBox* anchor)
    : FilterMenu({kFilterTypeWindowClass, u"FilterFileType.xml", u"lb_file_type_show", u"type_status"}, anchor,
                 &g_type_menu) {}

bool FilterFileTypeMenu::Show(zuruva::IBox* anchor) { return ShowMenu<FilterFileTypeMenu>(&g_type_menu, anchor); }

bool FilterFileTypeMenu::Reset() {
  std::fill(std::begin(g_type_flags), std::end(g_type_flags), false);
  PostReset(g_type_menu);
  return true;
}

const bool* FilterFileTypeMenu::AppliedFlags() { return g_type_flags; }

void FilterFileTypeMenu::Start() {
  all_ = Find<zuruva::ICheckBox>(u"modify_file_type_all");
  for (size_t i = 0; i < 9; ++i)
    boxes_[i] = Find<zuruva::ICheckBox>(kFilterTypeBoxes[i]);
  Bind(u"modify_file_type_all", zuruva::EVENT_SELECT, [this](zuruva::_Msg*) { SetAllChecks(true); });
  Bind(u"modify_file_type_all", zuruva::EVENT_UNSELECT, [this](zuruva::_Msg*) { SetAllChecks(false); });
  for (const char16_t* name : kFilterTypeBoxes) {
    Bind(name, zuruva::EVENT_SELECT, [this](zuruva::_Msg*) { UpdateAllBox(); });
    Bind(name, zuruva::EVENT_UNSELECT, [this](zuruva::_Msg*) { UpdateAllBox(); });
  }
  BindClick(u"btn_cancel", [this] { SetAllChecks(false); });
  BindClick(u"btn_ok", [this] {
    Apply();
    post_message(hwnd_, WM_KILLFOCUS, 0, 0);
  });
  Restore();
}

void FilterFileTypeMenu::SetAllChecks(bool checked) {
  if (all_ == nullptr || std::find(std::begin(boxes_), std::end(boxes_), nullptr) != std::end(boxes_))
    return;
  all_->SetSelected(checked, false);
  for (zuruva::ICheckBox* box : boxes_)
    box->SetSelected(checked, false);
  all_look_ = u"theme_filter_checkbox";
  all_->ApplyTheme(all_look_.c_str());
}

void FilterFileTypeMenu::UpdateAllBox() {
  if (all_ == nullptr || std::find(std::begin(boxes_), std::end(boxes_), nullptr) != std::end(boxes_))
    return;
  int checked = 0;
  for (zuruva::ICheckBox* box : boxes_)
    checked += box->IsSelected() ? 1 : 0;
  all_->SetSelected(checked == 9, false);
  all_look_ = checked == 0 || checked == 9 ? u"theme_filter_checkbox" : u"theme_filter_part_checkbox";
  all_->ApplyTheme(all_look_.c_str());
}

void FilterFileTypeMenu::UpdateSummary() { SetSummary(Texts(g_type_flags, kTypeTexts, 9)); }

void FilterFileTypeMenu::Apply() {
  if (std::find(std::begin(boxes_), std::end(boxes_), nullptr) != std::end(boxes_))
    return;
  std::set<uint32_t> ids;
  for (size_t i = 0; i < 9; ++i) {
    g_type_flags[i] = boxes_[i]->IsSelected();
    if (g_type_flags[i])
      ids.insert(kTypeIds[i]);
  }
  const bool on = !ids.empty();
  FilterManager::GetInstance().SetTypeFilter(std::move(ids), on);
}

void FilterFileTypeMenu::Restore() {
  if (std::find(std::begin(boxes_), std::end(boxes_), nullptr) == std::end(boxes_)) {
    for (size_t i = 0; i < 9; ++i)
      boxes_[i]->SetSelected(g_type_flags[i], false);
  }
  UpdateAllBox();
  UpdateSummary();
}

void FilterFileTypeMenu::OnReset() {
  UpdateSummary();
  SetAllChecks(false);
  UpdateAllBox();
  FilterManager::GetInstance().SetTypeFilter({}, false);
}

// The time and size pop-ups.

FilterOptionMenu::FilterOptionMenu(const Names& names, const Options& options, zuruva::IBox* anchor, FilterMenu** slot)
    : FilterMenu(names, anchor, slot), options_(options) {}

void FilterOptionMenu::Start() {
  for (size_t i = 0; i < options_.names.size(); ++i)
    BindClick(options_.names[i], [this, i] { Choose(static_cast<int>(i)); });
  BindClick(options_.custom_option, [this] {
    if (zuruva::IControl* custom = FindAny(options_.custom_box))
      custom->SetVisible(true);
  });
}

void FilterOptionMenu::Choose(int index) {
  if (zuruva::IControl* custom = FindAny(options_.custom_box))
    custom->SetVisible(false);
  if (Apply(index)) {
    const char16_t* id = options_.text_ids[static_cast<size_t>(index)];
    SetSummary(index == 0 ? std::vector<std::u16string>{} : std::vector<std::u16string>{zuruva::GetLangText(id)});
  }
  Hide();
}

void FilterOptionMenu::OnReset() {
  auto* all = Find<zuruva::IOptionBox>(options_.names[0]);
  if (all == nullptr)
    return;
  all->SetSelected(true, false);
  (void)Apply(0);
  SetSummary({});
}

FilterModifyTimeMenu::FilterModifyTimeMenu(zuruva::IBox* anchor)
    : FilterOptionMenu({kFilterTimeWindowClass, u"FilterModifyTime.xml", u"lb_modify_time_show", u"time_status"},
                       {kFilterTimeOptions, kTimeTexts, u"modify_time_advance", u"modify_time_custom"}, anchor,
                       &g_time_menu) {}

bool FilterModifyTimeMenu::Show(zuruva::IBox* anchor) { return ShowMenu<FilterModifyTimeMenu>(&g_time_menu, anchor); }

bool FilterModifyTimeMenu::Reset() {
  PostReset(g_time_menu);
  return true;
}

bool FilterModifyTimeMenu::Apply(int index) {
  const std::optional<TimeRange> range = LocalTimeRange(kTimeChoices[index], std::time(nullptr));
  if (!range) {
    // An enabled 0-to-0 range would hide every file: keep the setting.
    VQ_LOG(kLogError, u"local time conversion failed, the time filter stays as it was");
    return false;
  }
  FilterManager::GetInstance().SetTimeFilter(range->from, range->to, range->on);
  return true;
}

FilterSizeMenu::FilterSizeMenu(zuruva::IBox* anchor)
    : FilterOptionMenu({kFilterSizeWindowClass, u"FilterFileSize.xml", u"lb_file_size_show", u"size_status"},
                       {kFilterSizeOptions, kSizeTexts, u"modify_size_advance", u"size_custom"}, anchor, &g_size_menu) {
}

bool FilterSizeMenu::Show(zuruva::IBox* anchor) { return ShowMenu<FilterSizeMenu>(&g_size_menu, anchor); }

bool FilterSizeMenu::Reset() {
  PostReset(g_size_menu);
  return true;
}

bool FilterSizeMenu::Apply(int index) {
  const SizeRange range = SizeChoiceRange(kSizeChoices[index]);
  FilterManager::GetInstance().SetSizeFilter(range.minimum, range.maximum, range.on);
  return true;
}

// The advanced pop-up.

FilterAdvanceMenu::FilterAdvanceMenu(zuruva::IBox* anchor)
    : FilterMenu({kFilterAdvanceWindowClass, u"FilterAdvance.xml", u"lb_advance_show", u"advance_status"}, anchor,
                 &g_advance_menu) {}

bool FilterAdvanceMenu::Show(zuruva::IBox* anchor) { return ShowMenu<FilterAdvanceMenu>(&g_advance_menu, anchor); }

bool FilterAdvanceMenu::Reset() {
  PostReset(g_advance_menu);
  return true;
}

void FilterAdvanceMenu::Start() {
  hide_empty_ = Find<zuruva::ICheckBox>(u"modify_advance_hide_0kb");
  hide_system_ = Find<zuruva::ICheckBox>(u"modify_advance_hide_system");
  BindClick(u"btn_cancel", [this] {
    if (hide_empty_ != nullptr && hide_system_ != nullptr) {
      hide_empty_->SetSelected(false, false);
      hide_system_->SetSelected(false, false);
    }
  });
  BindClick(u"btn_ok", [this] {
    if (hide_empty_ != nullptr && hide_system_ != nullptr) {
      applied_ = (hide_empty_->IsSelected() ? kFilterHideEmptyFiles : 0u) |
                 (hide_system_->IsSelected() ? kFilterHideSystemFiles : 0u);
    }
    FilterManager::GetInstance().SetAdvancedFilter(applied_, applied_ != 0);
    Hide();
  });
}

void FilterAdvanceMenu::Restore() {
  if (hide_empty_ != nullptr && hide_system_ != nullptr) {
    hide_empty_->SetSelected((applied_ & kFilterHideEmptyFiles) != 0, false);
    hide_system_->SetSelected((applied_ & kFilterHideSystemFiles) != 0, false);
  }
  UpdateSummary();
}

void FilterAdvanceMenu::UpdateSummary() {
  const bool on[2] = {(applied_ & kFilterHideEmptyFiles) != 0, (applied_ & kFilterHideSystemFiles) != 0};
  constexpr const char16_t* kIds[2] = {u"STRID_FILTER_HIDE_0KB", u"STRID_FILTER_HIDE_SYSTEM"};
  SetSummary(Texts(on, kIds, 2));
}

void FilterAdvanceMenu::OnReset() {
  applied_ = 0;
  if (hide_empty_ != nullptr && hide_system_ != nullptr) {
    hide_empty_->SetSelected(false, false);
    hide_system_->SetSelected(false, false);
  }
  UpdateSummary();
  FilterManager::GetInstance().SetAdvancedFilter(0, false);
}
