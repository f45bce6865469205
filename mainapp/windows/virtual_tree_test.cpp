// The left bar's tree model: building, filing files, the three-state check
// carried down and up, and flattening, on small trees built in code and on
// a folder chain deeper than any recursion would survive.
#include "mainapp/windows/virtual_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/text/utf.h"

namespace {

ScanItemComKey Key(uintptr_t context) { return ScanItemComKey{1, 2, context}; }
ScanItemComKey FileKey(uintptr_t context) { return ScanItemComKey{1, 2, 1000 + context}; }

// The filter and the store as the views would give them, written down.
class RecordingSink final : public CheckStateSink {
 public:
  bool IsMatch(const ScanItemComKey& file) override { return rejected.count(file.context) == 0; }
  bool IsFileChecked(const ScanItemComKey& file) override { return checked.count(file.context) != 0; }
  void SetFileChecked(const ScanItemComKey& file, bool on) override {
    if (on)
      checked.insert(file.context);
    else
      checked.erase(file.context);
  }
  void NodeStateWritten(const VirtualTreeNode& node) override { written.emplace_back(node.name, node.check_state); }

  std::set<uintptr_t> rejected;
  std::set<uintptr_t> checked;
  std::vector<std::pair<std::u16string, int>> written;
};

// R
// |- A (files 1, 2)
// |  |- A1 (file 3)
// |  `- A2 (file 4)
// |     `- A2a (file 5)
// |- B (file 6)
// `- E (no file)
class SmallTree {
 public:
  SmallTree() : tree(u"R", Key(1)) {
    Add(1, u"A", 10);
    Add(10, u"A1", 11);
    Add(10, u"A2", 12);
    Add(12, u"A2a", 13);
    Add(1, u"B", 20);
    Add(1, u"E", 30);
    for (const auto& [node, file] :
         std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 1}, {10, 2}, {11, 3}, {12, 4}, {13, 5}, {20, 6}})
      tree.AddFile(Key(node), FileKey(file), true);
  }
  VirtualTreeNode& Node(const std::u16string& name) {
    for (const auto& [n, context] : names_) {
      if (n == name)
        return *tree.Find(Key(context));
    }
    ADD_FAILURE() << "no node named in the fixture";
    return *tree.Root();
  }
  std::map<std::u16string, int> States() const {
    std::map<std::u16string, int> states;
    for (const auto& [name, context] : names_)
      states[name] = tree.Find(Key(context))->check_state;
    return states;
  }

  VirtualTree tree;

 private:
  void Add(uintptr_t parent, const char16_t* name, uintptr_t key) {
    ASSERT_NE(tree.AddNode(Key(parent), name, Key(key)), nullptr);
    names_.emplace_back(name, key);
  }
  std::vector<std::pair<std::u16string, uintptr_t>> names_{{u"R", 1}};
};

std::string Describe(const std::map<std::u16string, int>& states) {
  std::string text;
  for (const auto& [name, state] : states)
    text += std::string(name.begin(), name.end()) + "=" + std::to_string(state) + " ";
  return text;
}

TEST(VirtualTreeModel, AddNodeRefusesAKnownKeyAndAnUnknownParent) {
  struct Case {
    const char* name;
    uintptr_t parent, key;
    bool added;
    uint32_t depth;
  };
  const Case cases[] = {
      {"under the root", 1, 40, true, 1},
      {"under a grandchild", 13, 41, true, 4},
      {"the key of a folder", 1, 12, false, 0},
      {"the key of the root", 20, 1, false, 0},
      {"under an unknown parent", 99, 42, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree fixture;
    const size_t before = fixture.tree.NodeCount();
    VirtualTreeNode* node = fixture.tree.AddNode(Key(c.parent), u"new", Key(c.key));
    EXPECT_EQ(node != nullptr, c.added);
    EXPECT_EQ(fixture.tree.NodeCount(), before + (c.added ? 1 : 0));
    if (node == nullptr)
      continue;
    EXPECT_EQ(node->depth, c.depth);
    EXPECT_EQ(node->expanded, 0);
    EXPECT_EQ(fixture.tree.Find(Key(c.parent))->children.back().get(), node);
    EXPECT_EQ(node->parent.lock().get(), fixture.tree.Find(Key(c.parent)));
  }
}

TEST(VirtualTreeModel, AddFileCountsEveryAncestorAndOnlyTheCheckedNodeTurnsPartly) {
  struct Case {
    const char* name;
    uintptr_t node;
    bool matches;
    int state_before;  // of the node and each ancestor
    bool filed;
    int node_state_after;
  };
  const Case cases[] = {
      {"a matching file into an unchecked folder", 13, true, 0, true, 0},
      {"a file the filter rejects counts in the total only", 13, false, 0, true, 0},
      {"a file into a checked folder makes it partly checked", 13, true, 1, true, 2},
      {"a file into a partly checked folder", 12, true, 2, true, 2},
      {"an unknown folder files nothing", 77, true, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree fixture;
    std::vector<std::pair<VirtualTreeNode*, uint32_t>> totals, matching;
    for (const char16_t* name : {u"R", u"A", u"A2", u"A2a", u"B"}) {
      VirtualTreeNode& node = fixture.Node(name);
      node.check_state = c.state_before;
      totals.emplace_back(&node, node.total_files);
      matching.emplace_back(&node, node.matching_files);
    }
    EXPECT_EQ(fixture.tree.AddFile(Key(c.node), FileKey(9), c.matches), c.filed && c.state_before == 1);
    for (size_t i = 0; i < totals.size(); ++i) {
      VirtualTreeNode* node = totals[i].first;
      const bool counts = c.filed && fixture.tree.IsInSubtree(*node, Key(c.node));
      EXPECT_EQ(node->total_files, totals[i].second + (counts ? 1 : 0));
      EXPECT_EQ(node->matching_files, matching[i].second + (counts && c.matches ? 1 : 0));
      const int expected = c.filed && node->key == Key(c.node) ? c.node_state_after : c.state_before;
      EXPECT_EQ(node->check_state, expected);
    }
    if (c.filed) {
      EXPECT_EQ(fixture.tree.Find(Key(c.node))->files.back(), FileKey(9));
    }
  }
  SmallTree fixture;
  EXPECT_EQ(fixture.tree.Root()->total_files, 6u);
  EXPECT_EQ(fixture.Node(u"A").total_files, 5u);
  EXPECT_EQ(fixture.Node(u"E").total_files, 0u);
}

// A run of records of one node is filed as the same files one by one would
// be: in order, counted once each up the chain, the filter's share apart.
TEST(VirtualTreeModel, AddFilesFilesARunInOrderAndCountsItOnce) {
  SmallTree fixture;
  VirtualTreeNode& a2a = fixture.Node(u"A2a");
  a2a.check_state = 1;
  const std::vector<FileNodeRebuilRecord> run = {{Key(13), FileKey(7)}, {Key(13), FileKey(8)}, {Key(13), FileKey(9)}};
  EXPECT_TRUE(fixture.tree.AddFiles(Key(13), run, 2));
  EXPECT_EQ(std::vector<ScanItemComKey>(a2a.files.begin(), a2a.files.end()),
            (std::vector<ScanItemComKey>{FileKey(5), FileKey(7), FileKey(8), FileKey(9)}));
  EXPECT_EQ(a2a.check_state, 2);
  for (const auto& [name, total, matching] : std::vector<std::tuple<std::u16string, uint32_t, uint32_t>>{
           {u"A2a", 4, 3}, {u"A2", 5, 4}, {u"A", 8, 7}, {u"R", 9, 8}, {u"B", 1, 1}}) {
    SCOPED_TRACE(vq::text::to_utf8(name));
    EXPECT_EQ(fixture.Node(name).total_files, total);
    EXPECT_EQ(fixture.Node(name).matching_files, matching);
  }
  EXPECT_FALSE(fixture.tree.AddFiles(Key(77), run, 3));
  EXPECT_FALSE(fixture.tree.AddFiles(Key(13), {}, 0));
  EXPECT_EQ(fixture.Node(u"R").total_files, 9u);
}

// A node keeps each file's whole key, in filing order, when the files of
// one node come from several trees and groups (an extension's files do),
// in runs of one file or many.
TEST(VirtualTreeModel, FilesOfSeveralTreesAndGroupsKeepTheirKeys) {
  SmallTree fixture;
  VirtualTreeNode& b = fixture.Node(u"B");
  std::vector<ScanItemComKey> expected(b.files.begin(), b.files.end());
  const ScanItemComKey keys[] = {
      {1, 2, 2001}, {1, 2, 2002}, {1, 5, 2003}, {9, 5, 2004}, {9, 5, 2005}, {1, 2, 2006}, {uintptr_t{1} << 40, 2, 2007},
      {1, 2, 2008}};
  std::vector<FileNodeRebuilRecord> records;
  for (const ScanItemComKey& key : keys)
    records.push_back({b.key, key});
  // One at a time, then as a run.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_FALSE(fixture.tree.AddFile(b.key, keys[i], true));
  EXPECT_FALSE(fixture.tree.AddFiles(b.key, std::span(records).subspan(3), 5));
  expected.insert(expected.end(), std::begin(keys), std::end(keys));
  EXPECT_EQ(std::vector<ScanItemComKey>(b.files.begin(), b.files.end()), expected);
  EXPECT_EQ(b.files.size(), expected.size());
  EXPECT_EQ(b.files.back(), keys[7]);
}

TEST(VirtualTreeCheck, PropagatesDownToEveryFileAndUpByTheSiblingsAndOwnFiles) {
  struct Step {
    const char16_t* node;
    int state;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::map<std::u16string, int> states;
    std::set<uintptr_t> checked;
    std::set<uintptr_t> rejected = {};
  };
  const Case cases[] = {
      {"checking a folder checks all below it and leaves its parent partly checked",
       {{u"A", 1}},
       {{u"R", 2}, {u"A", 1}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 1}, {u"B", 0}, {u"E", 0}},
       {1, 2, 3, 4, 5}},
      {"all counted siblings checked check the parent; the empty one does not count",
       {{u"A", 1}, {u"B", 1}},
       {{u"R", 1}, {u"A", 1}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 1}, {u"B", 1}, {u"E", 0}},
       {1, 2, 3, 4, 5, 6}},
      {"both children checked but the parent's own files not: partly",
       {{u"A1", 1}, {u"A2", 1}},
       {{u"R", 2}, {u"A", 2}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 1}, {u"B", 0}, {u"E", 0}},
       {3, 4, 5}},
      {"once a level is partly checked every level above is too",
       {{u"A2a", 1}, {u"B", 1}},
       {{u"R", 2}, {u"A", 2}, {u"A1", 0}, {u"A2", 2}, {u"A2a", 1}, {u"B", 1}, {u"E", 0}},
       {5, 6}},
      {"unchecking the last checked child leaves the parent partly while its files are checked",
       {{u"A", 1}, {u"A1", 0}, {u"A2", 0}},
       {{u"R", 2}, {u"A", 2}, {u"A1", 0}, {u"A2", 0}, {u"A2a", 0}, {u"B", 0}, {u"E", 0}},
       {1, 2}},
      {"unchecking the last checked child unchecks a parent without checked files",
       {{u"A1", 1}, {u"A1", 0}},
       {{u"R", 0}, {u"A", 0}, {u"A1", 0}, {u"A2", 0}, {u"A2a", 0}, {u"B", 0}, {u"E", 0}},
       {}},
      {"the partly state marks the node and its ancestors only",
       {{u"A2a", 2}},
       {{u"R", 2}, {u"A", 2}, {u"A1", 0}, {u"A2", 2}, {u"A2a", 2}, {u"B", 0}, {u"E", 0}},
       {}},
      {"files the filter rejects stay as they were",
       {{u"R", 1}},
       {{u"R", 1}, {u"A", 1}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 1}, {u"B", 1}, {u"E", 1}},
       {2, 3, 4, 5, 6},
       {1}},
      {"an unknown state changes nothing",
       {{u"A", 3}},
       {{u"R", 0}, {u"A", 0}, {u"A1", 0}, {u"A2", 0}, {u"A2a", 0}, {u"B", 0}, {u"E", 0}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree fixture;
    RecordingSink sink;
    for (uintptr_t file : c.rejected)
      sink.rejected.insert(FileKey(file).context);
    for (const Step& step : c.steps)
      PropagateCheckState(fixture.Node(step.node), step.state, sink);
    EXPECT_EQ(fixture.States(), c.states) << Describe(fixture.States());
    std::set<uintptr_t> checked;
    for (uintptr_t file : c.checked)
      checked.insert(FileKey(file).context);
    EXPECT_EQ(sink.checked, checked);
  }
}

TEST(VirtualTreeCheck, WritesEachNodeOnceSubtreeFirstThenUpward) {
  SmallTree fixture;
  RecordingSink sink;
  PropagateCheckState(fixture.Node(u"A"), 1, sink);
  const std::vector<std::pair<std::u16string, int>> expected{{u"A", 1}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 1}, {u"R", 2}};
  EXPECT_EQ(sink.written, expected);
}

TEST(VirtualTreeFlatten, ShowsTheExpandedPartInPreorderAndMarksFoldersWithoutFiledChildren) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> expanded;
    bool skip_empty;
    std::vector<std::u16string> rows;
    std::vector<std::u16string> null_expanders;  // among the rows
  };
  const Case cases[] = {
      {"only the root is expanded at first", {}, true, {u"R", u"A", u"B"}, {u"B"}},
      {"expanded folders show their children in insertion order",
       {u"A", u"A2"},
       true,
       {u"R", u"A", u"A1", u"A2", u"A2a", u"B"},
       {u"A1", u"A2a", u"B"}},
      {"a collapsed parent hides an expanded child", {u"A2"}, true, {u"R", u"A", u"B"}, {u"B"}},
      {"the category tree shows folders without files too", {u"A"}, false, {u"R", u"A", u"A1", u"A2", u"B", u"E"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree fixture;
    for (const char16_t* name : c.expanded)
      fixture.Node(name).expanded = 1;
    VirtualTreeRows rows;
    FlattenTree(fixture.tree, c.skip_empty, rows);
    std::vector<std::u16string> names, null_expanders;
    for (const auto& row : rows) {
      names.push_back(row->name);
      if (row->no_expandable_child != 0)
        null_expanders.push_back(row->name);
    }
    EXPECT_EQ(names, c.rows);
    EXPECT_EQ(null_expanders, c.null_expanders);
  }
}

TEST(VirtualTreeFlatten, AFolderWhoseChildrenHoldNoFilesShowsTheNullExpanderEvenExpanded) {
  VirtualTree tree(u"R", Key(1));
  tree.AddNode(Key(1), u"F", Key(2));
  tree.AddNode(Key(2), u"empty1", Key(3));
  tree.AddNode(Key(2), u"empty2", Key(4));
  tree.AddFile(Key(2), FileKey(1), true);
  tree.Find(Key(2))->expanded = 1;
  VirtualTreeRows rows;
  FlattenTree(tree, true, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->no_expandable_child, 0);
  EXPECT_EQ(rows[1]->name, u"F");
  EXPECT_EQ(rows[1]->no_expandable_child, 1);
  // A file below turns the expander on again.
  tree.AddFile(Key(4), FileKey(2), true);
  rows.clear();
  FlattenTree(tree, true, rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1]->no_expandable_child, 0);
  EXPECT_EQ(rows[2]->name, u"empty2");
}

// A damaged medium may chain folders without end; nothing may recurse by it.
TEST(VirtualTreeDeep, AChainOfTwentyThousandFoldersIsCheckedFlattenedAndFreedWithoutRecursion) {
  constexpr uintptr_t kDepth = 20000;
  RecordingSink sink;
  {
    VirtualTree tree(u"R", Key(1));
    for (uintptr_t i = 2; i <= kDepth + 1; ++i) {
      VirtualTreeNode* node = tree.AddNode(Key(i - 1), u"d", Key(i));
      ASSERT_NE(node, nullptr);
      node->expanded = 1;
    }
    tree.AddFile(Key(kDepth + 1), FileKey(1), true);
    EXPECT_EQ(tree.Root()->total_files, 1u);
    EXPECT_TRUE(tree.IsInSubtree(*tree.Root(), Key(kDepth + 1)));
    EXPECT_FALSE(tree.IsInSubtree(*tree.Find(Key(kDepth + 1)), Key(2)));

    PropagateCheckState(*tree.Root(), 1, sink);
    EXPECT_EQ(tree.Find(Key(kDepth + 1))->check_state, 1);
    EXPECT_EQ(sink.checked.size(), 1u);
    PropagateCheckState(*tree.Find(Key(kDepth + 1)), 0, sink);
    EXPECT_EQ(tree.Root()->check_state, 0);
    EXPECT_TRUE(sink.checked.empty());

    VirtualTreeRows rows;
    FlattenTree(tree, true, rows);
    EXPECT_EQ(rows.size(), kDepth + 1);
    EXPECT_EQ(rows.back()->depth, kDepth);
    EXPECT_EQ(rows.back()->no_expandable_child, 1);
    VirtualTree::ExpandAncestors(*rows.back());
  }
  EXPECT_EQ(sink.written.size(), 2 * (kDepth + 1));
}

}  // namespace
