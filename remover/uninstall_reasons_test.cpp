#include "remover/uninstall_reasons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

TEST(UninstallReasonsTest, TheTableHoldsTheFiveReasonsInTheirOrder) {
  std::vector<std::string> keys;
  for (const UninstallReason& reason : InitUninstallReasons()) {
    keys.push_back(reason.key);
    EXPECT_EQ(std::u16string(reason.text_id),
              u"STRID_UnnstReason_" + std::u16string(keys.back().begin(), keys.back().end()));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Restored", "HighPrice", "LowSuccessRate", "NotEasyToUse", "FindBetter"}));
}

TEST(UninstallReasonsTest, AShuffleIsAPermutationThatFollowsItsEngine) {
  std::mt19937 empty_engine(1);
  EXPECT_TRUE(ShuffledIndices(0, empty_engine).empty());
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    std::mt19937 engine(7);
    std::vector<int> order = ShuffledIndices(n, engine);
    std::sort(order.begin(), order.end());
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      all[static_cast<size_t>(i)] = i;
    EXPECT_EQ(order, all);
  }
  std::mt19937 a(11);
  std::mt19937 b(11);
  EXPECT_EQ(ShuffledIndices(5, a), ShuffledIndices(5, b)) << "one seed, one order";
  const std::vector<int> process = ShuffledIndices(5);
  EXPECT_EQ(process.size(), 5u);
}

// Each order of three comes about as often as the others.
TEST(UninstallReasonsTest, EveryOrderIsAboutEquallyLikely) {
  std::mt19937 engine(2024);
  std::map<std::vector<int>, int> seen;
  constexpr int kShuffles = 6000;
  for (int i = 0; i < kShuffles; ++i)
    ++seen[ShuffledIndices(3, engine)];
  ASSERT_EQ(seen.size(), 6u) << "all six orders occur";
  for (const auto& [order, times] : seen) {
    EXPECT_GT(times, kShuffles / 6 - 150);
    EXPECT_LT(times, kShuffles / 6 + 150);
  }
}

}  // namespace
