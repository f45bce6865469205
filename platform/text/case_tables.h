// The case tables generated from the Unicode data
// (tools/unicode/make_case_tables.py writes case_tables.cpp): pairs sorted by
// their first code point. platform/text/case_fold.h is what reads them.
#pragma once

#include <cstddef>

namespace vq::text::case_tables {

struct CodePair {
  char32_t from;
  char32_t to;
};

extern const CodePair kFolds[];
extern const size_t kFoldsCount;
extern const CodePair kUppers[];
extern const size_t kUppersCount;
extern const CodePair kLowers[];
extern const size_t kLowersCount;

}  // namespace vq::text::case_tables
