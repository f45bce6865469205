// Folder trees: name order, searches and how records reach the host.

#include "engine/core/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/testing/fake_host.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

using testing::FakeHost;
using testing::link;
using testing::plain_file;
using testing::plain_folder;

std::vector<std::u16string> file_names(const tagFolderInfo& f) {
  std::vector<std::u16string> out;
  for (auto& e : f.files)
    out.push_back(*e.second->name);
  return out;
}

TEST(Records, ChildrenKeepNaturalOrderAndEquivalentNamesInInsertionOrder) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  auto root = plain_folder(u"C:");
  for (const char16_t* n : {u"file10", u"file2", u"Readme", u"README", u"a007", u"a7"}) {
    auto f = plain_file(n);
    f->parent = root;
    root->add_file({f->name, f});
  }
  EXPECT_EQ(file_names(*root),
            (std::vector<std::u16string>{u"a007", u"a7", u"file2", u"file10", u"Readme", u"README"}));
  std::shared_ptr<tagFileInfo> found;
  ASSERT_TRUE(find_child(root, std::make_shared<std::u16string>(u"readme"), false, find_files, &found, nullptr));
  EXPECT_EQ(*found->name, u"Readme");  // the first inserted
  // add_file reported each with op 256 and the folder as parent.
  ASSERT_EQ(host.records.size(), 6u);
  EXPECT_EQ(host.records[0].operation, data_insert_file);
  EXPECT_EQ(host.records[0].parent_context, root->identity());
}

TEST(Records, FindChildPrefersFilesAndSearchesDepthFirst) {
  auto root = plain_folder(u"C:");
  auto x_file = plain_file(u"x");
  auto x_folder = plain_folder(u"x");
  link(root, x_file);
  link(root, x_folder);
  auto a = plain_folder(u"a");
  auto deep = plain_folder(u"target");
  auto b = plain_folder(u"b");
  auto shallow = plain_folder(u"target");
  link(root, a);
  link(a, deep);
  link(root, b);
  link(b, shallow);
  auto name = [](const char16_t* s) { return std::make_shared<std::u16string>(s); };
  std::shared_ptr<tagFileInfo> file;
  std::shared_ptr<tagFolderInfo> folder;
  ASSERT_TRUE(find_child(root, name(u"X"), false, find_any, &file, &folder));
  EXPECT_EQ(file, x_file);
  EXPECT_EQ(folder, nullptr);
  ASSERT_TRUE(find_child(root, name(u"x"), false, find_folders, &file, &folder));
  EXPECT_EQ(folder, x_folder);
  EXPECT_FALSE(find_child(root, name(u"target"), false, find_folders, nullptr, &folder));
  ASSERT_TRUE(find_child(root, name(u"target"), true, find_folders, nullptr, &folder));
  EXPECT_EQ(folder, deep);  // a's subtree comes before b's
}

TEST(Records, FindChildIfOffersSubfoldersBeforeTheFolderFiles) {
  auto root = plain_folder(u"C:");
  auto top_file = plain_file(u"wanted");
  link(root, top_file);
  auto sub = plain_folder(u"sub");
  link(root, sub);
  auto deep = plain_folder(u"wanted");
  link(sub, deep);
  auto accept = [](tagFolderInfo* folder, tagFileInfo* file, void*) {
    return (file && *file->name == u"wanted") || (folder && *folder->name == u"wanted");
  };
  std::shared_ptr<tagFileInfo> file;
  std::shared_ptr<tagFolderInfo> folder;
  ASSERT_TRUE(find_child_if(accept, nullptr, root, &file, &folder, true));
  EXPECT_EQ(folder, deep);
  EXPECT_EQ(file, nullptr);
  ASSERT_TRUE(find_child_if(accept, nullptr, root, &file, &folder, false));
  EXPECT_EQ(file, top_file);
}

TEST(Records, RefusedRecordsReportTheirParentFirst) {
  struct Case {
    const char* name;
    bool item_deleted;
    int parent_status;
    int expected_parent_report_status;
  } cases[] = {
      {"deleted item: parent as deleted", true, 0, directory_status_deleted},
      {"live item: parent's own status", false, directory_status_path_lost, directory_status_path_lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    auto root = plain_folder(u"C:");
    root->status = c.parent_status;
    auto dir = plain_folder(u"dir");
    link(root, dir);
    auto file = plain_file(u"f.txt", 1, c.item_deleted);
    link(dir, file);
    host.refuse_unknown_parents = true;
    report_file(data_insert_file, file, nullptr, nullptr);
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[0].operation, data_insert_folder);
    EXPECT_EQ(host.records[0].name, u"dir");
    EXPECT_EQ(host.records[0].status, c.expected_parent_report_status);
    EXPECT_EQ(host.records[1].name, u"f.txt");
    EXPECT_EQ(host.records[1].status, 0);  // the file takes dir's own status
  }
}

// A host that never takes a record whose parent it has not seen.
struct StrictHost {
  static int on_data(int, int status, void* raw) {
    auto* r = static_cast<host_fileinfo*>(raw);
    if (r->parent_context && std::find(seen.begin(), seen.end(), r->parent_context) == seen.end())
      return -1;
    seen.push_back(r->context);
    taken.emplace_back(r->name, status);
    std::free(raw);
    return 0;
  }
  static inline std::vector<void*> seen;
  static inline std::vector<std::pair<std::u16string, int>> taken;
};

TEST(Records, UnknownAncestorsAreReportedTopDownBeforeTheItem) {
  // Every ancestor the host does not know yet is offered first, the
  // outermost first, then each record it held back once more.
  FakeHost host;
  host.callbacks.data = StrictHost::on_data;
  ASSERT_EQ(host.initialize(), 1);
  auto root = plain_folder(u"C:");
  std::shared_ptr<tagFolderInfo> parent = root;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    auto folder = plain_folder(name);
    link(parent, folder);
    parent = folder;
  }
  auto file = plain_file(u"f.txt", 1, true);
  link(parent, file);
  report_file(data_insert_file, file, nullptr, nullptr);
  // Every folder of a deleted item's path is reported as deleted.
  const int deleted = directory_status_deleted;
  EXPECT_EQ(StrictHost::taken,
            (std::vector<std::pair<std::u16string, int>>{
                {u"C:", deleted}, {u"a", deleted}, {u"b", deleted}, {u"c", deleted}, {u"f.txt", 0}}));
}

TEST(Records, HostRecordFieldsAndStatusRules) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  auto root = plain_folder(u"C:");
  root->status = directory_status_complete;
  auto nameless = std::make_shared<testing::PlainFolder>();
  link(root, nameless);
  report_folder(data_insert_folder, nameless, nullptr, nullptr);
  report_folder(data_insert_folder, root, nullptr, nullptr);
  auto file = plain_file(u"a", 3, true);
  file->ctime = u"2017/01/01";
  file->attrs = 0x21;
  report_file(data_insert_file, file, nullptr, reinterpret_cast<void*>(0x1234));
  ASSERT_EQ(host.records.size(), 3u);
  EXPECT_FALSE(host.records[0].has_name);
  EXPECT_EQ(host.records[0].status, directory_status_complete);  // from its parent
  EXPECT_EQ(host.records[1].status, directory_status_complete);  // a root keeps its own
  EXPECT_EQ(host.records[2].status, 0);                          // a file without a parent
  EXPECT_TRUE(host.records[2].deleted);
  EXPECT_EQ(host.records[2].attributes, 0x21u);
  EXPECT_EQ(host.records[2].create_time, u"2017/01/01");
  EXPECT_EQ(host.records[2].access_time, u"");
  EXPECT_EQ(host.records[2].parent_context, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(host.records[2].context, file->identity());
}

TEST(Records, PublishingWalksTheTreeInItsOrders) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  auto root = plain_folder(u"C:");
  auto a = plain_folder(u"a"), b = plain_folder(u"b"), a1 = plain_folder(u"a1"), b1 = plain_folder(u"b1");
  link(root, a);
  link(root, b);
  link(a, a1);
  link(b, b1);
  link(a, plain_file(u"fa"));
  publish_folder_tree(root);
  std::vector<std::u16string> names;
  for (auto& r : host.records)
    names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"a1", u"b1"}));  // breadth first
  host.clear();
  int status = directory_status_complete;
  publish_folder_recursive(root, &status);
  names.clear();
  for (auto& r : host.records) {
    names.push_back(r.name);
    EXPECT_EQ(r.status, status);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"C:", u"a", u"fa", u"a1", u"b", u"b1"}));
  host.clear();
  publish_folder_tree(a1);
  EXPECT_TRUE(host.records.empty());
}

// A folder reachable twice (linked into two folders) or through a cycle of
// child links is reported once, and the walk ends; calls sharing a visited
// set skip what an earlier call reported.
TEST(Records, PublishingReportsEachFolderOnceAndEndsOnCycles) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  auto a = plain_folder(u"a"), b = plain_folder(u"b"), shared = plain_folder(u"shared");
  link(a, b);
  link(a, shared);
  b->folders.emplace(shared->name, shared);  // a second home, not its parent
  b->folders.emplace(a->name, a);            // a cycle: a holds b, b holds a
  link(shared, plain_file(u"f"));
  const int status = directory_status_path_lost;
  folder_visits visited;
  publish_folder_recursive(a, &status, &visited);
  std::vector<std::u16string> names;
  for (auto& r : host.records)
    names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"shared", u"f"}));
  host.clear();
  publish_folder_recursive(shared, &status, &visited);
  EXPECT_TRUE(host.records.empty());
  a->folders.clear();  // break the cycle so the records are freed
  b->folders.clear();
}

TEST(Records, VeryDeepTreesAreSearchedAndReleasedWithoutRecursion) {
  auto root = plain_folder(u"C:");
  auto cursor = std::static_pointer_cast<tagFolderInfo>(root);
  for (int i = 0; i < 200000; ++i) {
    auto next = plain_folder(u"d");
    link(cursor, next);
    cursor = next;
  }
  link(cursor, plain_file(u"bottom"));
  cursor.reset();
  std::shared_ptr<tagFileInfo> found;
  EXPECT_TRUE(find_child(root, std::make_shared<std::u16string>(u"bottom"), true, find_files, &found, nullptr));
  found.reset();
  root.reset();  // must not overflow the stack
}

}  // namespace
}  // namespace kr
