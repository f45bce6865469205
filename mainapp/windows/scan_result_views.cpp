#include "mainapp/windows/scan_result_views.h"

#include <memory>
#include <utility>

#include "mainapp/results/by_path_view.h"
#include "mainapp/results/by_type_view.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "mainapp/windows/scan_result_page.h"

namespace {

constexpr int kShowByType = 0;
constexpr int kShowByPath = 1;

// A view as the page holds it: its checked files and their size in its
// side's store.
template <typename View, typename Store>
class ViewSide final : public ResultViewSide {
 public:
  explicit ViewSide(std::unique_ptr<View> view) : view_(std::move(view)) {}
  UIItemList GetCheckedItems() override { return view_->GetCheckedItems(); }
  uint64_t GetCheckedFilesSize() override { return Store::GetInstance().GetCheckedFilesSize(); }

 private:
  std::unique_ptr<View> view_;
};
using TypeViewSide = ViewSide<MainWndScanTypeResult, FileTypeDCManager>;
using PathViewSide = ViewSide<MainWndScanPathResult, FilePathDCManager>;

}  // namespace

void HostResultViews(zuruva::tinywin& wnd, MainWndScanResult& page) {
  ResultViews views;
  if (std::unique_ptr<MainWndScanTypeResult> view = HostScanTypeResult(&wnd, page.TypeBox())) {
    page.PassSelectInfo(view->GetRoot(), NOTIFY_SELECT_INFO_TYPE);
    views.type_view = std::make_unique<TypeViewSide>(std::move(view));
  }
  if (std::unique_ptr<MainWndScanPathResult> view = HostScanPathResult(&wnd, page.PathBox())) {
    page.PassSelectInfo(view->GetRoot(), NOTIFY_SELECT_INFO_PATH);
    views.path_view = std::make_unique<PathViewSide>(std::move(view));
  }
  page.SetViews(std::move(views));
  SetCheckedItemsSource(&CheckedFilesOfShownView);
}

std::optional<CheckedSelection> CheckedFilesOfShownView(int show_type) {
  ScanPage* scan_page = CurrentScanPage();
  MainWndScanResult* page = scan_page != nullptr ? scan_page->result.get() : nullptr;
  if (page == nullptr)
    return std::nullopt;
  switch (show_type) {
    case kShowByType:
      if (!page->HasTypeView())
        return std::nullopt;
      return CheckedSelection{page->GetTypeCheckedItems(), page->GetTypeCheckedSize()};
    case kShowByPath:
      if (!page->HasPathView())
        return std::nullopt;
      return CheckedSelection{page->GetPathCheckedItems(), page->GetPathCheckedSize()};
    default: return std::nullopt;  // the search view joins with its issue
  }
}
