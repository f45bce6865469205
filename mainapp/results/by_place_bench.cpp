// Tests only, run by tools/bench/byplace-bench.sh (not by CTest): the left
// bar over a large scan. VQ_BENCH_IMAGE names the NTFS image (drive C).
// Prints, in milliseconds of wall time (those the script judges with every
// digit the clock gives):
//   update    one view-refresh notice to both trees applied (the take steps
//             on DATA, then the UI steps), with the UI steps' own share
//   rebuild   flattening the folder tree with every folder expanded
//   check     checking the volume root, then unchecking it
//   node      bytes of one tree node with its key map entry, and the nodes
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/results/bench_stopwatch.h"
#include "mainapp/results/by_place_test_support.h"
#include "mainapp/scancore/data_thread_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

TEST(ByPlaceBench, LargeScan) {
  const char* image = std::getenv("VQ_BENCH_IMAGE");
  ASSERT_NE(image, nullptr);
  vq::testing::ProductSkinSession session;
  vq::testing::ResultHost host(session.desktop());
  vq::testing::ScannedImage scan(image);
  ASSERT_TRUE(scan.ok());
  FilePathDCManager::GetInstance().ClearAll();
  const auto bar = vq::testing::ShowLeftBar(host);
  ASSERT_NE(bar, nullptr);
  bar->SwitchTab(1);
  host.Settle();

  // The records as the update's take steps hand them over, applied and timed
  // on this (the UI) thread, then the same path through the queues.
  std::vector<TreeNodeRebuilRecord> nodes;
  std::vector<FileNodeRebuilRecord> files;
  MainWndLeftBar::ExtensionCounts counts;
  std::vector<TypeNodeRecord> types;
  bool taken = false;
  ThreadPool::PostTask(ThreadSlot::Data, [&] {
    DataThreadManager& data = DataThreadManager::GetInstance();
    files = data.TakeFileNodeRebuilRecords();
    nodes = data.TakeTreeNodeRebuilRecords();
    counts = data.SelectExtensionCounts();
    types = data.TakeTypeNodeRecords();
    ThreadPool::PostTask(ThreadSlot::UI, [&taken] { taken = true; });
  });
  host.SettleUntil([&] { return taken; }, "the records");
  vq::testing::BenchStopwatch watch;
  bar->ApplyPathRecords(nodes, files);
  const double path_ms = watch.WallMs();
  const std::string path_cost = watch.Cpu();
  watch.Restart();
  bar->ApplyTypeRecords(counts, types);
  std::printf("update apply folders %.6f%s types %.6f%s files %zu folders %zu\n", path_ms, path_cost.c_str(),
              watch.WallMs(), watch.Cpu().c_str(), files.size(), nodes.size());
  auto start = Clock::now();
  vq::testing::UpdateLeftBar(host, *bar);
  std::printf("update empty %.1f\n", Ms(start));

  VirtualPathTreeView& tree = *bar->PathTree();
  VirtualTree* volume = tree.Tree(tree.VisibleRows()[0]->key.volume);
  ASSERT_NE(volume, nullptr);
  std::vector<VirtualTreeNode*> pending{volume->Root().get()};
  while (!pending.empty()) {
    VirtualTreeNode* at = pending.back();
    pending.pop_back();
    at->expanded = 1;
    for (const auto& child : at->children)
      pending.push_back(child.get());
  }
  start = Clock::now();
  tree.Rebuild();
  std::printf("rebuild %.1f rows %zu\n", Ms(start), tree.VisibleRows().size());

  watch.Restart();
  tree.OnItemCheck(0, 1);
  const double check_ms = watch.WallMs();
  const std::string check_cost = watch.Cpu();
  const size_t checked = FilePathDCManager::GetInstance().GetCheckedFilesCount();
  watch.Restart();
  tree.OnItemCheck(0, 0);
  std::printf("check root %.6f%s (%zu files) uncheck %.1f%s\n", check_ms, check_cost.c_str(), checked, watch.WallMs(),
              watch.Cpu().c_str());
  // A node, its shared control block and its key map entry (key, pointer,
  // hash link); a filed file's context on top, and a run's words for each
  // run of files of one tree and group.
  constexpr size_t kNode = sizeof(VirtualTreeNode) + 16 + sizeof(ScanItemComKey) + sizeof(VirtualTreeNodePtr) + 16;
  std::printf("node %zu bytes, %zu nodes, %zu bytes per filed file\n", kNode, volume->NodeCount(), sizeof(uintptr_t));
  bar->ScanStateRefreshNotify(ScanState_No);
  VirtualPathTreeView::GetShared()->ScanStateRefreshNotify(ScanState_No);
  VirtualTypeTreeView::GetShared()->ScanStateRefreshNotify(ScanState_No);
}

}  // namespace
