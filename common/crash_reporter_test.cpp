#include "common/crash_reporter.h"

#include <gtest/gtest.h>

#include "platform/folders/folders.h"
#include "platform/module/module.h"

namespace {

using vq::platform::program_folder;

TEST(CrashReporter, ItHearsTheStartAndTheEnd) {
  const std::string path = program_folder() + "/libFaultReportFake.so";
  CrashReporter reporter(path);
  vq::platform::Module view = vq::platform::Module::load_path(path);  // the same loaded library
  using Count = int (*)();
  auto initialized = reinterpret_cast<Count>(view.symbol("fault_report_fake_initialized"));
  auto exited = reinterpret_cast<Count>(view.symbol("fault_report_fake_exited"));
  ASSERT_TRUE(initialized && exited);
  const int before = initialized();
  reporter.Initialize();
  EXPECT_EQ(initialized(), before + 1);
  EXPECT_EQ(exited(), 0);
  reporter.OnExiting();
  EXPECT_EQ(exited(), 1);
}

TEST(CrashReporter, AMissingReporterOrExportIsSkipped) {
  for (const char* file : {"/libFaultReport.so", "/libFaultReportMissing.so", "/libvq_zel_fixture.so"}) {
    SCOPED_TRACE(file);
    CrashReporter reporter(program_folder() + file);
    reporter.Initialize();
    reporter.OnExiting();
  }
  CrashReporter from_the_program_folder;
  from_the_program_folder.Initialize();
}

}  // namespace
