// Walks up parent chains that loop or run too deep, and the choice of links
// that keeps a set of folders free of cycles; then the walks of the record
// tree that use them: paths and the host's parent retry.

#include "engine/core/parent_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

// A chain of small numbers: parent[n] is n's parent, 0 the top.
struct Chain {
  std::map<int, int> parent;
  int parent_of(int n) const {
    auto it = parent.find(n);
    return it == parent.end() ? 0 : it->second;
  }
};

TEST(WalkUp, EndsAtTheTopAStopARepeatOrTheLimit) {
  struct Case {
    const char* label;
    std::map<int, int> parent;
    int stop_at;  // the visitor stops here (0: never)
    size_t limit;
    walk_end end;
    std::vector<int> visited;
    int last;
  };
  const Case cases[] = {
      {"to the top", {{1, 2}, {2, 3}}, 0, 10, walk_end::top, {1, 2, 3}, 0},
      {"the visitor stops", {{1, 2}, {2, 3}}, 2, 10, walk_end::stopped, {1, 2}, 0},
      {"its own parent", {{1, 1}}, 0, 10, walk_end::cycle, {1}, 1},
      {"a ring of three", {{1, 2}, {2, 3}, {3, 1}}, 0, 10, walk_end::cycle, {1, 2, 3}, 1},
      {"into a ring above", {{1, 2}, {2, 3}, {3, 4}, {4, 2}}, 0, 10, walk_end::cycle, {1, 2, 3, 4}, 2},
      {"deeper than the limit", {{1, 2}, {2, 3}, {3, 4}}, 0, 3, walk_end::too_deep, {1, 2, 3}, 4},
      {"exactly the limit", {{1, 2}, {2, 3}}, 0, 3, walk_end::top, {1, 2, 3}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Chain chain{k.parent};
    std::vector<int> visited;
    auto visit = [&](int n) {
      visited.push_back(n);
      return n != k.stop_at;
    };
    auto parent_of = [&](int n) { return chain.parent_of(n); };
    walk_result<int> r = walk_up(1, parent_of, visit, k.limit);
    EXPECT_EQ(r.end, k.end);
    EXPECT_EQ(visited, k.visited);
    EXPECT_EQ(r.last, k.last);
  }
}

// A long walk leaves the in-place part of its memory of nodes and still
// sees the first node come again.
TEST(WalkUp, ARingLongerThanTheShortMemoryIsSeen) {
  Chain ring;
  for (int n = 1; n < 1000; ++n)
    ring.parent[n] = n + 1;
  ring.parent[1000] = 1;
  size_t visits = 0;
  auto parent_of = [&](int n) { return ring.parent_of(n); };
  walk_result<int> r = walk_up(1, parent_of, [&](int) { return ++visits > 0; });
  EXPECT_EQ(r.end, walk_end::cycle);
  EXPECT_EQ(visits, 1000u);
}

// Links are made in order; of each cycle the last link in that order closes
// it and is left out.
TEST(LinksClosingCycles, TheLastLinkOfEachCycleIsLeftOut) {
  struct Case {
    const char* label;
    std::vector<int> order;
    std::map<int, int> parent;
    std::set<int> cuts;
  };
  const Case cases[] = {
      {"a tree", {1, 2, 3, 4}, {{1, 0}, {2, 1}, {3, 1}, {4, 3}}, {}},
      {"its own parent", {1, 2}, {{1, 1}, {2, 1}}, {1}},
      {"two pointing at each other", {10, 11, 12}, {{10, 11}, {11, 10}, {12, 12}}, {11, 12}},
      {"a ring", {1, 2, 3, 4, 5}, {{1, 5}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}, {5}},
      {"a ring in another order", {3, 1, 2}, {{1, 3}, {2, 1}, {3, 2}}, {2}},
      {"a tail into a ring", {1, 2, 3, 7, 8}, {{7, 8}, {8, 1}, {1, 2}, {2, 3}, {3, 1}}, {3}},
      {"two rings", {1, 2, 3, 4}, {{1, 2}, {2, 1}, {3, 4}, {4, 3}}, {2, 4}},
      {"a parent outside the order", {1, 2}, {{1, 9}, {2, 1}}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Chain chain{k.parent};
    std::unordered_set<int> cuts = links_closing_cycles(k.order, [&](int n) { return chain.parent_of(n); });
    EXPECT_EQ(std::set<int>(cuts.begin(), cuts.end()), k.cuts);
  }
}

struct Tree {
  std::shared_ptr<testing::PlainFolder> root = testing::plain_folder(u"C:");
  std::shared_ptr<testing::PlainFolder> a = testing::plain_folder(u"A");
  std::shared_ptr<testing::PlainFolder> b = testing::plain_folder(u"B");
  std::shared_ptr<testing::PlainFile> file = testing::plain_file(u"f.txt");
  Tree() {
    testing::link(root, a);
    testing::link(a, b);
    testing::link(b, file);
    a->parent = b;  // B's parent is A, A's parent is B
  }
  ~Tree() { a->parent = root; }
};

// A path whose folders lead back to themselves ends with the folders met
// before the repeat, and the engine logs it.
TEST(ParentWalks, APathOverACycleEndsWithTheFoldersSoFar) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const std::string image = testing::write_temp_file("cycle-image", std::string(64 * 1024, '\0'));
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  {
    testing::TestVolume volume(fd, 0, 4096, 512, 64 * 1024);
    Tree tree;
    std::u16string path(64, u'#');
    ASSERT_EQ(volume.full_path(tree.file.get(), path.data(), 64), 10);
    EXPECT_EQ(std::u16string(path.c_str()), u"A\\B\\f.txt");
    EXPECT_TRUE(host.logged(u"lead back to themselves"));
  }
  ::close(fd);
}

// The host takes no record whose parent it does not know, however often it
// comes: the engine offers the parents above the file once each, not round
// the cycle for ever, then each record once more, top-most first.
TEST(ParentWalks, TheParentRetryStopsAtACycle) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  host.keep_refusing_unknown_parents = true;
  Tree tree;
  report_file(data_insert_file, tree.file, nullptr, nullptr);
  EXPECT_EQ(host.refused, (std::vector<std::u16string>{u"f.txt", u"B", u"A", u"A", u"B", u"f.txt"}));
  EXPECT_TRUE(host.logged(u"lead back to themselves"));
}

}  // namespace
}  // namespace kr
