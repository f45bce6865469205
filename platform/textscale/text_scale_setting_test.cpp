#include "platform/textscale/text_scale_setting.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/process/missing_tool_test_support.h"

namespace vq::platform {
namespace {

// GIO's in-memory settings: what the test writes reaches every reader of the
// process, and nothing of the machine's settings changes.
class TextScaleSettingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 1); }

  void SetUp() override {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kTextScaleSchema, TRUE) : nullptr;
    if (!schema)
      VQ_SKIP_MISSING_TOOL() << kTextScaleSchema << " is not installed";
    g_settings_schema_unref(schema);
    writer_ = g_settings_new(kTextScaleSchema);
    g_settings_set_double(writer_, kTextScaleKey, 1.0);
  }
  void TearDown() override {
    if (writer_)
      g_object_unref(writer_);
  }

  // Waits at most 10 s for `count` changes.
  bool WaitForChanges(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return changes_.size() >= count; });
  }
  TextScaleSetting::ChangeCallback Recorder() {
    return [this](double factor) {
      std::lock_guard lock(mutex_);
      changes_.push_back(factor);
      changed_.notify_all();
    };
  }

  GSettings* writer_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<double> changes_;
};

TEST_F(TextScaleSettingTest, ReadsTheFactorAndReportsEachNewValueOnce) {
  g_settings_set_double(writer_, kTextScaleKey, 1.25);
  std::unique_ptr<TextScaleSetting> setting = TextScaleSetting::open(Recorder());
  ASSERT_NE(setting, nullptr);
  EXPECT_DOUBLE_EQ(setting->value(), 1.25);

  g_settings_set_double(writer_, kTextScaleKey, 1.5);
  ASSERT_TRUE(WaitForChanges(1)) << "the change reached the watcher";
  g_settings_set_double(writer_, kTextScaleKey, 1.5);
  g_settings_set_double(writer_, kTextScaleKey, 2.0);
  ASSERT_TRUE(WaitForChanges(2));
  setting.reset();
  EXPECT_EQ(changes_, (std::vector<double>{1.5, 2.0})) << "writing the same value again reports nothing";
}

}  // namespace
}  // namespace vq::platform
