// The reasons the uninstall survey offers, and the order it shows them in.
// The answers are only shown: nothing reads, stores or sends them.
#pragma once

#include <random>
#include <vector>

struct UninstallReason {
  const char* key;
  const char16_t* text_id;
};

// "Restored", "HighPrice", "LowSuccessRate", "NotEasyToUse", "FindBetter",
// in this order ("Other" has a check box of its own, always last).
const std::vector<UninstallReason>& InitUninstallReasons();

// 0 ... n-1 shuffled uniformly with `engine`: each position from the second
// on swaps with a uniformly chosen position up to and including it.
std::vector<int> ShuffledIndices(int n, std::mt19937& engine);
// The same with one engine per process, seeded once from the system's
// random device. Any thread.
std::vector<int> ShuffledIndices(int n);
