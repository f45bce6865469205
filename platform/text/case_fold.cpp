#include "platform/text/case_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/text/case_tables.h"

namespace vq::text {

namespace {

using case_tables::CodePair;

// A map of the basic plane in two stages: a block of 256 units for each high
// byte, the pages without a change sharing one block of zeros (0 maps a
// unit to itself; nothing maps to U+0000). Two loads a unit, about 20 KiB.
class UnitMap {
 public:
  UnitMap(const CodePair* pairs, size_t count) : blocks_(1) {
    for (size_t i = 0; i < count && pairs[i].from < 0x10000; ++i) {
      uint16_t& block = block_of_page_[pairs[i].from >> 8];
      if (block == 0) {
        block = static_cast<uint16_t>(blocks_.size());
        blocks_.emplace_back();
      }
      blocks_[block][pairs[i].from & 0xFF] = static_cast<char16_t>(pairs[i].to);
    }
  }
  char16_t map(char16_t c) const {
    const char16_t to = blocks_[block_of_page_[c >> 8]][c & 0xFF];
    return to != 0 ? to : c;
  }

 private:
  std::array<uint16_t, 256> block_of_page_{};
  std::vector<std::array<char16_t, 256>> blocks_;
};

const UnitMap& folds() {
  static const UnitMap map(case_tables::kFolds, case_tables::kFoldsCount);
  return map;
}

}  // namespace

char16_t fold_case(char16_t c) {
  // ASCII, most names, without the table.
  if (c < 0x80)
    return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
  return folds().map(c);
}

char32_t fold_code_point(char32_t c) {
  if (c < 0x10000)
    return fold_case(static_cast<char16_t>(c));
  const CodePair* end = case_tables::kFolds + case_tables::kFoldsCount;
  const CodePair* found =
      std::lower_bound(case_tables::kFolds, end, c, [](const CodePair& pair, char32_t key) { return pair.from < key; });
  return found != end && found->from == c ? found->to : c;
}

char16_t upper_case(char16_t c) {
  static const UnitMap map(case_tables::kUppers, case_tables::kUppersCount);
  return map.map(c);
}

char16_t lower_case(char16_t c) {
  static const UnitMap map(case_tables::kLowers, case_tables::kLowersCount);
  return map.map(c);
}

}  // namespace vq::text
