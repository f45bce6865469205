#include "remover/uninstall_reasons.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <utility>

const std::vector<UninstallReason>& InitUninstallReasons() {
  static const std::vector<UninstallReason> reasons = {
      {"Restored", u"STRID_UnnstReason_Restored"},
      {"HighPrice", u"STRID_UnnstReason_HighPrice"},
      {"LowSuccessRate", u"STRID_UnnstReason_LowSuccessRate"},
      {"NotEasyToUse", u"STRID_UnnstReason_NotEasyToUse"},
      {"FindBetter", u"STRID_UnnstReason_FindBetter"},
  };
  return reasons;
}

std::vector<int> ShuffledIndices(int n, std::mt19937& engine) {
  std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  for (int i = 1; i < n; ++i) {
    std::uniform_int_distribution<int> pick(0, i);
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(pick(engine))]);
  }
  return order;
}

std::vector<int> ShuffledIndices(int n) {
  static std::mutex mu;
  static std::mt19937 engine{std::random_device{}()};
  std::lock_guard held(mu);
  return ShuffledIndices(n, engine);
}
