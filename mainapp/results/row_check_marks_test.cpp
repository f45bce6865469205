#include "mainapp/results/row_check_marks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<int, int>>;

// Each step is applied to the marks left by the one before.
TEST(RowCheckMarks, CountsAndOrderFollowEveryChange) {
  struct Step {
    const char* what;
    void (*apply)(RowCheckMarks&);
    Entries expected;
  };
  const Step steps[] = {
      {"mark beyond the end", [](RowCheckMarks& m) { m[5] = 1; }, {{5, 1}}},
      {"mark below it, partly", [](RowCheckMarks& m) { m[2] = 2; }, {{2, 2}, {5, 1}}},
      {"mark again, new state", [](RowCheckMarks& m) { m[5] = 2; }, {{2, 2}, {5, 2}}},
      {"a hint keeps a mark", [](RowCheckMarks& m) { m.emplace_hint(m.end(), 2, 1); }, {{2, 2}, {5, 2}}},
      {"a hint adds a mark", [](RowCheckMarks& m) { m.emplace_hint(m.end(), 7, 1); }, {{2, 2}, {5, 2}, {7, 1}}},
      {"unmark by state 0", [](RowCheckMarks& m) { m[5] = 0; }, {{2, 2}, {7, 1}}},
      {"erase unmarked rows",
       [](RowCheckMarks& m) {
         m.erase(5);
         m.erase(100);
         m.erase(-1);
       },
       {{2, 2}, {7, 1}}},
      {"a negative row is ignored", [](RowCheckMarks& m) { m[-3] = 1; }, {{2, 2}, {7, 1}}},
      {"all of three", [](RowCheckMarks& m) { m.MarkAll(3, 1); }, {{0, 1}, {1, 1}, {2, 1}}},
      {"one out of all", [](RowCheckMarks& m) { m.erase(1); }, {{0, 1}, {2, 1}}},
      {"cleared", [](RowCheckMarks& m) { m.clear(); }, {}},
  };
  RowCheckMarks marks;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.apply(marks);
    EXPECT_EQ(marks.Entries(), step.expected);
    EXPECT_EQ(marks.size(), step.expected.size());
    EXPECT_EQ(marks.empty(), step.expected.empty());
    for (const auto& [row, state] : step.expected) {
      EXPECT_EQ(marks.State(row), state);
      EXPECT_EQ(static_cast<int>(marks[row]), state);
      ASSERT_NE(marks.find(row), marks.end());
      EXPECT_EQ((*marks.find(row)).second, state);
    }
    EXPECT_EQ(marks.find(4), marks.end());
    EXPECT_EQ(marks.count(4), 0u);
  }
}

}  // namespace
