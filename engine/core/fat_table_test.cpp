// One FAT in memory for FAT16, FAT32 and exFAT: entries by width and format,
// chains turned into bounded runs, and the ends a damaged table would
// otherwise lead them past (out of the volume or round in circles).

#include "engine/core/fat_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kr {
namespace {

struct Link {
  uint32_t cluster, value;
};

// A table of `cluster_count` clusters (plus the two reserved entries).
std::unique_ptr<fat_table> make_table(const fat_entry_format& format, uint64_t cluster_count,
                                      const std::vector<Link>& links) {
  auto table = std::make_unique<fat_table>(format, cluster_count, (cluster_count + 2) * format.width);
  for (const Link& l : links)
    table->set_entry(l.cluster, l.value);
  return table;
}

std::string runs_text(const std::vector<run>& runs) {
  std::string s;
  for (const run& r : runs)
    s += std::to_string(r.start) + "+" + std::to_string(r.count) + " ";
  return s;
}

TEST(FatTable, ClassifiesEntriesByTheirFormat) {
  struct Case {
    const char* name;
    const fat_entry_format* format;
    uint32_t value;
    fat_link kind;
  } cases[] = {
      {"exFAT free", &kExfatEntries, 0, fat_link::free},
      {"exFAT cluster 1 is no cluster", &kExfatEntries, 1, fat_link::invalid},
      {"exFAT first link", &kExfatEntries, 2, fat_link::next},
      {"exFAT last link", &kExfatEntries, 0x0FFFFFEF, fat_link::next},
      {"exFAT first reserved", &kExfatEntries, 0x0FFFFFF0, fat_link::reserved},
      {"exFAT last reserved", &kExfatEntries, 0x0FFFFFF6, fat_link::reserved},
      {"exFAT FAT32 bad mark", &kExfatEntries, 0x0FFFFFF7, fat_link::bad},
      {"exFAT FAT32 end mark", &kExfatEntries, 0x0FFFFFF8, fat_link::end},
      {"exFAT bad mark reads as end", &kExfatEntries, 0xFFFFFFF7, fat_link::end},
      {"exFAT end mark", &kExfatEntries, 0xFFFFFFFF, fat_link::end},
      {"FAT16 reserved", &kFat16Entries, 0xFFF0, fat_link::reserved},
      {"FAT16 bad", &kFat16Entries, 0xFFF7, fat_link::bad},
      {"FAT16 end", &kFat16Entries, 0xFFF8, fat_link::end},
      {"FAT16 link", &kFat16Entries, 0xFFEF, fat_link::next},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fat_table table(*c.format, 10, 64);
    EXPECT_EQ(table.classify(c.value), c.kind);
  }
}

TEST(FatTable, EntriesOutsideTheTableOrTheClustersReadAsOutOfRange) {
  fat_table table(kExfatEntries, 10, 64);  // 16 entries, clusters 2..11
  ASSERT_TRUE(table.valid());
  table.set_entry(5, 6);
  table.set_entry(11, 3);
  table.set_entry(12, 3);  // beyond the clusters: ignored
  EXPECT_EQ(table.entry(5), 6u);
  EXPECT_EQ(table.entry(6), 0u);
  EXPECT_EQ(table.entry(11), 3u);
  EXPECT_EQ(table.entry(12), 0xFFFFFFFFu);
  EXPECT_EQ(table.entry(1000), 0xFFFFFFFFu);
  EXPECT_FALSE(fat_table(kExfatEntries, 8, 0).valid());

  // A FAT16 table of 10 entries over a volume that claims 100 clusters.
  fat_table short_table(kFat16Entries, 100, 20);
  short_table.set_entry(8, 9);
  short_table.set_entry(9, 10);
  EXPECT_EQ(short_table.entry(10), 0xFFF8u);
  EXPECT_EQ(short_table.classify(short_table.entry(10)), fat_link::end);
  std::vector<run> runs;
  short_table.append_runs(8, 100, &runs);
  EXPECT_EQ(runs_text(runs), "8+3 ");
}

TEST(FatTable, FollowsChainsIntoBoundedRuns) {
  struct Case {
    const char* name;
    const fat_entry_format* format;
    std::vector<Link> links;
    uint32_t first;
    uint64_t limit;
    const char* runs;
  } cases[] = {
      {"contiguous chain is one run", &kFat16Entries, {{5, 6}, {6, 7}, {7, 0xFFFF}}, 5, 100, "5+3 "},
      {"fragments become runs in chain order",
       &kFat16Entries,
       {{5, 6}, {6, 20}, {20, 21}, {21, 3}, {3, 0xFFF8}},
       5,
       100,
       "5+2 20+2 3+1 "},
      {"free entry ends after the first cluster (deleted file)", &kFat16Entries, {}, 9, 100, "9+1 "},
      {"bad and reserved entries end the chain", &kFat16Entries, {{5, 6}, {6, 0xFFF7}, {8, 0xFFF0}}, 5, 100, "5+2 "},
      {"link to cluster 1 ends the chain", &kFat16Entries, {{5, 1}}, 5, 100, "5+1 "},
      {"limit cuts a long chain", &kFat16Entries, {{5, 6}, {6, 7}, {7, 8}, {8, 0xFFFF}}, 5, 2, "5+2 "},
      {"self loop stops at the repeat", &kFat16Entries, {{5, 5}}, 5, 100, "5+1 "},
      {"loop back to the start stops before the repeat",
       &kFat16Entries,
       {{5, 6}, {6, 30}, {30, 5}},
       5,
       100,
       "5+2 30+1 "},
      {"loop into the middle stops before the repeat", &kFat16Entries, {{5, 6}, {6, 7}, {7, 6}}, 5, 100, "5+3 "},
      {"link beyond the cluster count ends the chain", &kFat16Entries, {{5, 6}, {6, 0x7F}}, 5, 100, "5+2 "},
      {"first cluster beyond the count gives nothing", &kFat16Entries, {}, 0x70, 100, ""},
      {"first cluster below 2 gives nothing", &kFat16Entries, {}, 1, 100, ""},
      {"FAT32 top four bits are masked off", &kFat32Entries, {{5, 0xF0000014}, {20, 0x0FFFFFFF}}, 5, 100, "5+1 20+1 "},
      {"FAT32 end mark with top bits set", &kFat32Entries, {{5, 6}, {6, 0xFFFFFFF8}}, 5, 100, "5+2 "},
      {"FAT32 bad cluster ends the chain", &kFat32Entries, {{5, 0x0FFFFFF7}}, 5, 100, "5+1 "},
      {"exFAT keeps all 32 bits: a top bit ends the chain", &kExfatEntries, {{5, 0x10000006}}, 5, 100, "5+1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = make_table(*c.format, 0x60, c.links);
    std::vector<run> runs;
    table->append_runs(c.first, c.limit, &runs);
    EXPECT_EQ(runs_text(runs), c.runs);
  }
}

TEST(FatTable, RepeatedWalksOfOneLoopAgree) {
  // The repeat guard is cleared after each walk: a second walk of the same
  // loop, and a walk of a chain through the same clusters, see them afresh.
  auto table = make_table(kFat32Entries, 0x60, {{5, 6}, {6, 7}, {7, 5}, {9, 6}});
  EXPECT_EQ(table->chain_length(5, 1000), 3u);
  EXPECT_EQ(table->chain_length(5, 1000), 3u);
  EXPECT_EQ(table->chain_length(9, 1000), 4u);
  // A lazy walk of that length yields the same clusters run by run.
  uint32_t cursor = 9;
  uint64_t left = 4;
  run r{};
  std::vector<run> runs;
  while (table->next_run(&cursor, &left, &r))
    runs.push_back(r);
  EXPECT_EQ(runs_text(runs), "9+1 6+2 5+1 ");
}

TEST(FatTable, WalksOnSeveralThreadsSeeTheSameChains) {
  // A table may be shared with other threads: the walks' common repeat
  // guard must not let one thread's visit cut another's chain.
  std::vector<Link> links;
  for (uint32_t c = 2; c < 0x200; ++c)
    links.push_back({c, c + 1 < 0x200 ? c + 1 : 2});  // one loop through every cluster
  auto table = make_table(kFat32Entries, 0x1FE, links);
  std::vector<uint64_t> lengths(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < lengths.size(); ++t) {
    threads.emplace_back([&, t] {
      uint64_t total = 0;
      for (uint32_t first = 2; first < 0x200; first += 7)
        total += table->chain_length(first, UINT64_MAX);
      lengths[t] = total;
    });
  }
  for (auto& thread : threads)
    thread.join();
  uint64_t expected = 0;
  for (uint32_t first = 2; first < 0x200; first += 7)
    expected += 0x1FE;
  for (uint64_t length : lengths)
    EXPECT_EQ(length, expected);
}

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;

Runs chain(const fat_table* table, uint32_t first, uint64_t max_clusters = UINT64_MAX) {
  std::vector<run> runs;
  follow_cluster_chain(first, &runs, table, max_clusters);
  Runs out;
  for (const run& r : runs)
    out.emplace_back(r.start, r.count);
  return out;
}

TEST(FollowClusterChain, TurnsLinksIntoRuns) {
  struct Case {
    const char* name;
    std::vector<Link> links;
    uint32_t first;
    uint64_t max_clusters;
    Runs runs;
  } cases[] = {
      {"two runs", {{5, 6}, {6, 7}, {7, 10}, {10, 11}, {11, 0xFFFFFFFF}}, 5, UINT64_MAX, {{5, 3}, {10, 2}}},
      {"free first entry", {}, 9, UINT64_MAX, {{9, 1}}},
      {"exFAT bad mark ends", {{5, 6}, {6, 0xFFFFFFF7}}, 5, UINT64_MAX, {{5, 2}}},
      {"FAT32 bad mark ends", {{5, 6}, {6, 0x0FFFFFF7}}, 5, UINT64_MAX, {{5, 2}}},
      {"reserved value ends", {{5, 0x0FFFFFF3}}, 5, UINT64_MAX, {{5, 1}}},
      {"link to cluster 1 ends", {{5, 6}, {6, 1}}, 5, UINT64_MAX, {{5, 2}}},
      {"backwards link starts a run", {{8, 3}, {3, 4}, {4, 0xFFFFFFFF}}, 8, UINT64_MAX, {{8, 1}, {3, 2}}},
      {"link past the clusters ends", {{5, 6}, {6, 100}}, 5, UINT64_MAX, {{5, 2}}},
      {"jump past the clusters ends", {{5, 9}, {9, 5000}}, 5, UINT64_MAX, {{5, 1}, {9, 1}}},
      {"first cluster past the clusters", {}, 60, UINT64_MAX, {}},
      {"first cluster 0", {}, 0, UINT64_MAX, {}},
      {"first cluster 1", {}, 1, UINT64_MAX, {}},
      {"caller's limit", {{5, 6}, {6, 7}, {7, 8}, {8, 0xFFFFFFFF}}, 5, 2, {{5, 2}}},
      {"a limit of 0 still gives the first cluster", {{5, 6}}, 5, 0, {{5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = make_table(kExfatEntries, 48, c.links);  // clusters 2..49
    EXPECT_EQ(chain(table.get(), c.first, c.max_clusters), c.runs);
  }
}

TEST(FollowClusterChain, LoopsEndBeforeTheFirstRepeatedCluster) {
  struct Case {
    const char* name;
    std::vector<Link> links;
    uint64_t max_clusters;
    uint64_t clusters;
  } cases[] = {
      {"self loop", {{5, 5}}, UINT64_MAX, 1},
      {"two-cluster cycle", {{5, 6}, {6, 5}}, UINT64_MAX, 2},
      {"tail into a cycle", {{5, 6}, {6, 20}, {20, 21}, {21, 6}}, UINT64_MAX, 4},
      {"long cycle", {{5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 40}, {40, 41}, {41, 5}}, UINT64_MAX, 9},
      {"long cycle beyond the caller's limit", {{5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 5}}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = make_table(kExfatEntries, 48, c.links);
    std::set<uint64_t> seen;
    uint64_t total = 0;
    for (auto [start, count] : chain(table.get(), 5, c.max_clusters)) {
      for (uint64_t k = 0; k < count; ++k)
        seen.insert(start + k);
      total += count;
    }
    EXPECT_EQ(total, c.clusters);
    EXPECT_EQ(seen.size(), total);
  }
}

TEST(FollowClusterChain, WithoutATableAChainIsItsFirstCluster) {
  EXPECT_EQ(chain(nullptr, 9), (Runs{{9, 1}}));
  EXPECT_EQ(chain(nullptr, 0), Runs{});
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

// Where a deleted file's clusters lie on a 20-cluster exFAT-style table: one
// set of allocated clusters answers both questions, as on exFAT.
TEST(DeletedFileRuns, FollowAnIntactChainElseSkipClustersInUse) {
  struct Case {
    const char* name;
    std::vector<Link> links;
    std::set<uint64_t> allocated;
    uint32_t first;
    uint64_t clusters;
    bool follow_chain;
    std::string runs;
  } cases[] = {
      {"freed chain around live files", {}, {5, 7}, 4, 3, true, "4+1 6+1 8+1 "},
      {"an intact chain is followed", {{4, 9}, {9, 10}, {10, 0xFFFFFFFF}}, {}, 4, 3, true, "4+1 9+2 "},
      {"a chain is not read when the entry says the clusters are contiguous",
       {{4, 9}, {9, 10}, {10, 0xFFFFFFFF}},
       {},
       4,
       3,
       false,
       "4+3 "},
      {"a chain longer than the size is no intact chain", {{4, 9}, {9, 10}, {10, 11}}, {}, 4, 3, true, "4+3 "},
      {"a chain shorter than the size is no intact chain", {{4, 9}, {9, 0xFFFFFFFF}}, {}, 4, 3, true, "4+3 "},
      {"a chain through a live file's cluster is no intact chain",
       {{4, 9}, {9, 10}, {10, 0xFFFFFFFF}},
       {9},
       4,
       3,
       true,
       "4+3 "},
      {"a first cluster in use leaves nothing", {}, {4}, 4, 3, true, ""},
      {"the volume ends first", {}, {20}, 19, 4, true, "19+1 21+1 "},
      {"no clusters", {}, {}, 4, 0, true, ""},
      {"a first cluster outside the volume", {}, {}, 22, 2, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = make_table(kExfatEntries, 20, c.links);
    auto allocated = [&c](uint64_t cluster) { return c.allocated.count(cluster) > 0; };
    EXPECT_EQ(runs_text(deleted_file_runs(*table, c.first, c.clusters, c.follow_chain, {allocated, allocated})),
              c.runs);
  }
}

}  // namespace
}  // namespace kr
