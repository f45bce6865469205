// Tests only, run by tools/bench/bytype-bench.sh (not by CTest): the by-type
// view over a large scan, timed as a user meets it. VQ_BENCH_IMAGE names the
// NTFS image (drive C). Prints, in milliseconds of wall time (the clicks
// also with the process's CPU milliseconds; the wall times the script judges
// with every digit the clock gives):
//   category   a category click to the rebuilt list (the extension sums)
//   extension  opening the largest extension to its rebuilt file list, and
//              the query on DATA alone (its rows fresh memory again)
//   selectall  select-all on it to notice 61 and the repaint
//   rowcheck   one row check with that selection in place
//   scroll     one page down in the list, then in the tile grid
//   reopen     the category and the largest extension once more (memory
//              the first opening let go may serve the second)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mainapp/results/bench_stopwatch.h"
#include "mainapp/results/by_type_view.h"
#include "mainapp/results/result_view_test_support.h"
#include "mainapp/scancore/file_category_table.h"
#include "platform/window/virtual_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

TEST(ByTypeBench, LargeScan) {
  const char* image = std::getenv("VQ_BENCH_IMAGE");
  ASSERT_NE(image, nullptr);
  vq::testing::ProductSkinSession session;
  vq::testing::ResultHost host(session.desktop());
  vq::testing::ScannedImage scan(image);
  ASSERT_TRUE(scan.ok());
  FileTypeDCManager::GetInstance().ClearAll();
  MainWndScanTypeResult view(&host);
  ASSERT_TRUE(view.Init(host.container()));
  int notices = 0;
  host.BindControl(view.GetRoot(), NOTIFY_SELECT_INFO, [&notices](zuruva::_Msg*) { ++notices; });
  host.Settle();
  std::string cost;  // of the last opening
  const auto open = [&](uint32_t id) {
    const int seen = view.AnswersSeen();
    const vq::testing::BenchStopwatch watch;
    view.RequestData(id, true);
    host.SettleUntil([&] { return view.AnswersSeen() > seen; }, "an answer");
    cost = watch.Cpu();
    return watch.WallMs();
  };
  const double category_ms = open(kCategoryIdDocument);
  std::printf("category %.6f%s\n", category_ms, cost.c_str());
  // The largest extension row.
  uint32_t largest = 0;
  size_t best = 0;
  for (const auto& row : view.DisplayedRows()) {
    if (row->size >= best) {
      best = row->size;
      largest = static_cast<uint32_t>(row->key.context);
    }
  }
  const double extension = open(largest);
  std::printf("extension %.6f rows %zu%s\n", extension, view.DisplayedRows().size(), cost.c_str());
  // The DATA thread's share of that: the same query again while the view
  // holds the first answer, so its rows are fresh memory as they were.
  std::atomic<double> query_ms = -1;
  ThreadPool::PostTask(ThreadSlot::Data, [&query_ms, key = FileCategoryTable::GetInstance().GetTypeKey(largest)] {
    const vq::testing::BenchStopwatch query;
    const size_t rows = DataThreadManager::GetInstance().SelectFilesWhereExtensionEqualAndSort(key, kSortNone).size();
    query_ms = rows != 0 ? query.WallMs() : 0;
  });
  host.SettleUntil([&] { return query_ms >= 0; }, "the query");
  std::printf("extension query %.1f\n", query_ms.load());

  vq::testing::BenchStopwatch watch;
  host.Click(view.ListDisplay()->GetRoot()->FindControl(u"ck_all_list_file"));
  std::printf("selectall %.6f notices %d%s\n", watch.WallMs(), notices, watch.Cpu().c_str());

  zuruva::IVirtualListBox* list = view.ListDisplay()->GetListBox();
  auto* row = dynamic_cast<zuruva::IBox*>(list->GetItemAt(0));
  watch.Restart();
  host.Click(row->FindCheckBox(u"ck_list_item"));
  std::printf("rowcheck %.6f checked %zu%s\n", watch.WallMs(), FileTypeDCManager::GetInstance().GetCheckedFilesCount(),
              watch.Cpu().c_str());

  list->SetFocus();
  auto start = Clock::now();
  host.Key(vq::win::VK_NEXT);
  std::printf("scroll list %.6f\n", Ms(start));
  GlobalStateManager::GetInstance().SetScanResultDisplayMode(1);
  view.ScanResultDisplayModeRefreshNotify(1);
  host.Settle();
  view.IconDisplay()->GetTileBox()->SetFocus();
  start = Clock::now();
  host.Key(vq::win::VK_NEXT);
  std::printf("scroll tiles %.6f\n", Ms(start));
  GlobalStateManager::GetInstance().SetScanResultDisplayMode(0);
  view.ScanResultDisplayModeRefreshNotify(0);
  const double category = open(kCategoryIdDocument);
  std::printf("reopen category %.6f extension %.6f\n", category, open(largest));
  FileTypeDCManager::GetInstance().ClearAll();
}

}  // namespace
