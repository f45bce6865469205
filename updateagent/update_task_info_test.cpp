#include "updateagent/update_task_info.h"

#include <gtest/gtest.h>

namespace {

using update_interface_helper::GetTaskName;
using update_interface_helper::NextTaskId;
using update_interface_helper::UpdateTaskInfo;

TEST(UpdateTaskInfo, ANewRecordHoldsTheDefaults) {
  const UpdateTaskInfo task;
  EXPECT_EQ(task.is_force, -1);
  EXPECT_EQ(task.silent, 1);
  EXPECT_EQ(task.last_active, -1);
  EXPECT_EQ(task.silent_type, -1);
  EXPECT_EQ(task.window_position, 9);
  EXPECT_EQ(task.report_timeout_s, 5);
  EXPECT_EQ(task.reg_root, 1);
  EXPECT_EQ(task.ip_index, -1);
  EXPECT_EQ(task.package_kind, 1);
  EXPECT_EQ(task.answer_is_silent, 1);
  EXPECT_FALSE(task.international);
  EXPECT_FALSE(task.caller_window);
  EXPECT_TRUE(task.app_name.empty());
  EXPECT_FALSE(task.event_callback);
}

TEST(UpdateTaskInfo, ACopyKeepsItsOwnCallablesAndLines) {
  int calls = 0;
  UpdateTaskInfo task;
  task.app_name = u"app";
  task.event_callback = [&calls](unsigned int, const char16_t*) { ++calls; };
  task.version_desc = {u"one", u"two"};
  UpdateTaskInfo copy = task;
  task.version_desc.clear();
  task.event_callback = nullptr;
  ASSERT_TRUE(copy.event_callback);
  copy.event_callback(1, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(copy.version_desc.size(), 2u);
  EXPECT_EQ(copy.app_name, u"app");
}

TEST(UpdateTaskInfo, AMoveTakesCallablesAndLinesAndCopiesTheRest) {
  UpdateTaskInfo source;
  source.app_name = u"app";
  source.task_id = 1234;
  source.event_callback = [](unsigned int, const char16_t*) {};
  source.result_callback = [](unsigned int, const char16_t*) {};
  source.version_desc = {u"line"};

  UpdateTaskInfo moved(std::move(source));
  EXPECT_TRUE(moved.event_callback);
  EXPECT_TRUE(moved.result_callback);
  EXPECT_EQ(moved.version_desc.size(), 1u);
  EXPECT_EQ(moved.task_id, 1234u);
  // NOLINTBEGIN(bugprone-use-after-move): the moved-from state is what is tested.
  EXPECT_FALSE(source.event_callback);
  EXPECT_FALSE(source.result_callback);
  EXPECT_TRUE(source.version_desc.empty());
  EXPECT_EQ(source.app_name, u"app");
  EXPECT_EQ(source.task_id, 1234u);

  UpdateTaskInfo assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(assigned.event_callback);
  EXPECT_FALSE(moved.event_callback);
  // NOLINTEND(bugprone-use-after-move)
}

TEST(UpdateTaskInfo, ThePlugNameNamesTheTaskWhenItIsSet) {
  UpdateTaskInfo task;
  task.app_name = u"Vaultiq";
  EXPECT_EQ(GetTaskName(task), u"Vaultiq");
  task.plug_app_name = u"mardel_brz";
  EXPECT_EQ(GetTaskName(task), u"mardel_brz");
}

TEST(UpdateTaskInfo, TaskIdsStartAt1000AndRise) {
  const unsigned int first = NextTaskId();
  const unsigned int second = NextTaskId();
  EXPECT_GE(first, 1000u);
  EXPECT_EQ(second, first + 1);
}

}  // namespace
