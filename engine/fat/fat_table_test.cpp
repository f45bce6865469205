// Following cluster chains through an in-memory FAT: runs, ends, and the
// bounds that keep damaged tables from looping or leaving the volume.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/le.h"
#include "engine/fat/fat_table.h"
#include "engine/kr_api.h"

namespace kr {
namespace {

struct Link {
  uint32_t cluster, value;
};

fat_chain_table make_table(int kind, uint64_t cluster_count, const std::vector<Link>& links) {
  uint64_t entry_bytes = kind == fs_kind_fat32 ? 4 : 2;
  uint64_t size = (cluster_count + 2) * entry_bytes;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]());
  for (const Link& l : links) {
    if (kind == fs_kind_fat32)
      store_le32(bytes.get() + 4 * l.cluster, l.value);
    else
      store_le16(bytes.get() + 2 * l.cluster, static_cast<uint16_t>(l.value));
  }
  return fat_chain_table(kind, cluster_count, std::move(bytes), size);
}

std::string runs_text(const std::vector<run>& runs) {
  std::string s;
  for (const run& r : runs)
    s += std::to_string(r.start) + "+" + std::to_string(r.count) + " ";
  return s;
}

TEST(FatChainTable, FollowsChainsIntoBoundedRuns) {
  struct Case {
    const char* name;
    int kind;
    std::vector<Link> links;
    uint32_t first;
    uint64_t limit;
    const char* runs;
  } cases[] = {
      {"contiguous chain is one run", fs_kind_fat16, {{5, 6}, {6, 7}, {7, 0xFFFF}}, 5, 100, "5+3 "},
      {"fragments become runs in chain order",
       fs_kind_fat16,
       {{5, 6}, {6, 20}, {20, 21}, {21, 3}, {3, 0xFFF8}},
       5,
       100,
       "5+2 20+2 3+1 "},
      {"free entry ends after the first cluster (deleted file)", fs_kind_fat16, {}, 9, 100, "9+1 "},
      {"bad and reserved entries end the chain", fs_kind_fat16, {{5, 6}, {6, 0xFFF7}, {8, 0xFFF0}}, 5, 100, "5+2 "},
      {"link to cluster 1 ends the chain", fs_kind_fat16, {{5, 1}}, 5, 100, "5+1 "},
      {"limit cuts a long chain", fs_kind_fat16, {{5, 6}, {6, 7}, {7, 8}, {8, 0xFFFF}}, 5, 2, "5+2 "},
      {"self loop stops at the repeat", fs_kind_fat16, {{5, 5}}, 5, 100, "5+1 "},
      {"loop back to the start stops before the repeat",
       fs_kind_fat16,
       {{5, 6}, {6, 30}, {30, 5}},
       5,
       100,
       "5+2 30+1 "},
      {"loop into the middle stops before the repeat", fs_kind_fat16, {{5, 6}, {6, 7}, {7, 6}}, 5, 100, "5+3 "},
      {"link beyond the cluster count ends the chain", fs_kind_fat16, {{5, 6}, {6, 0x7F}}, 5, 100, "5+2 "},
      {"first cluster beyond the count gives nothing", fs_kind_fat16, {}, 0x70, 100, ""},
      {"first cluster below 2 gives nothing", fs_kind_fat16, {}, 1, 100, ""},
      {"FAT32 top four bits are masked off", fs_kind_fat32, {{5, 0xF0000014}, {20, 0x0FFFFFFF}}, 5, 100, "5+1 20+1 "},
      {"FAT32 end mark with top bits set", fs_kind_fat32, {{5, 6}, {6, 0xFFFFFFF8}}, 5, 100, "5+2 "},
      {"FAT32 bad cluster ends the chain", fs_kind_fat32, {{5, 0x0FFFFFF7}}, 5, 100, "5+1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fat_chain_table table = make_table(c.kind, 0x60, c.links);
    std::vector<run> runs;
    table.append_runs(c.first, c.limit, &runs);
    EXPECT_EQ(runs_text(runs), c.runs);
  }
}

TEST(FatChainTable, EntriesBeyondTheTableReadAsEndOfChain) {
  // A FAT of 10 entries over a volume that claims 100 clusters.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[20]());
  store_le16(bytes.get() + 2 * 8, 9);
  store_le16(bytes.get() + 2 * 9, 10);
  fat_chain_table table(fs_kind_fat16, 100, std::move(bytes), 20);
  EXPECT_EQ(table.entry(10), 0xFFF8u);
  EXPECT_EQ(table.classify(table.entry(10)), fat_link::end);
  std::vector<run> runs;
  table.append_runs(8, 100, &runs);
  EXPECT_EQ(runs_text(runs), "8+3 ");
}

TEST(FatChainTable, RepeatedWalksOfOneLoopAgree) {
  // The repeat guard is cleared after each walk: a second walk of the same
  // loop, and a walk of a chain through the same clusters, see them afresh.
  fat_chain_table table = make_table(fs_kind_fat32, 0x60, {{5, 6}, {6, 7}, {7, 5}, {9, 6}});
  EXPECT_EQ(table.chain_length(5, 1000), 3u);
  EXPECT_EQ(table.chain_length(5, 1000), 3u);
  EXPECT_EQ(table.chain_length(9, 1000), 4u);
  // A lazy walk of that length yields the same clusters run by run.
  uint32_t cursor = 9;
  uint64_t left = 4;
  run r{};
  std::vector<run> runs;
  while (table.next_run(&cursor, &left, &r))
    runs.push_back(r);
  EXPECT_EQ(runs_text(runs), "9+1 6+2 5+1 ");
}

}  // namespace
}  // namespace kr
