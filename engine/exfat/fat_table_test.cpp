// FAT entries and the chain follower: kinds by the FAT32 limits, runs of
// contiguous clusters, and chains that end where a damaged table would
// otherwise lead them out of the volume or round in circles.
#include "engine/exfat/fat_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace kr {
namespace {

TEST(FatEntryKind, FollowsTheFat32Limits) {
  struct Case {
    uint32_t value;
    int kind;
  } cases[] = {
      {0, fat_entry_free},          {1, fat_entry_invalid},           {2, fat_entry_next},
      {0x0FFFFFEF, fat_entry_next}, {0x0FFFFFF0, fat_entry_reserved}, {0x0FFFFFF6, fat_entry_reserved},
      {0x0FFFFFF7, fat_entry_bad},  {0x0FFFFFF8, fat_entry_end},      {0xFFFFFFF7, fat_entry_end},
      {0xFFFFFFFF, fat_entry_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fat32_entry_kind(c.value), c.kind);
  }
}

TEST(FatTable, EntriesOutsideTheTableOrTheClustersReadAsOutOfRange) {
  fat_table table(64, 12);  // 16 entries, clusters 2..11
  ASSERT_TRUE(table.valid());
  table.set_entry(5, 6);
  table.set_entry(11, 3);
  table.set_entry(12, 3);  // beyond the clusters: ignored
  EXPECT_EQ(table.entry(5), 6u);
  EXPECT_EQ(table.entry(6), 0u);
  EXPECT_EQ(table.entry(11), 3u);
  EXPECT_EQ(table.entry(12), 0xFFFFFFFFu);
  EXPECT_EQ(table.entry(1000), 0xFFFFFFFFu);
  EXPECT_FALSE(fat_table(0, 10).valid());
}

std::vector<std::pair<uint64_t, uint64_t>> chain(const fat_table* table, uint32_t first,
                                                 uint64_t max_clusters = UINT64_MAX) {
  std::vector<run> runs;
  follow_cluster_chain(first, &runs, table, max_clusters);
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const run& r : runs)
    out.emplace_back(r.start, r.count);
  return out;
}

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;

TEST(FollowClusterChain, TurnsLinksIntoRuns) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> links;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fat_table table(4 * 64, 50);  // clusters 2..49
    for (auto [n, v] : c.links)
      table.set_entry(n, v);
    EXPECT_EQ(chain(&table, c.first, c.max_clusters), c.runs);
  }
}

TEST(FollowClusterChain, LoopsEndBeforeTheFirstRepeatedCluster) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> links;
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
    fat_table table(4 * 64, 50);  // 48 clusters
    for (auto [n, v] : c.links)
      table.set_entry(n, v);
    std::set<uint64_t> seen;
    uint64_t total = 0;
    for (auto [start, count] : chain(&table, 5, c.max_clusters)) {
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
