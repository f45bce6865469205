#include "platform/module/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

TEST(Module, WindowsNamesMapToLinuxFileNames) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"Kr.dll", "libKr.so"},
      {"Zelnetbase.dll", "libZelNetBase.so"},
      {"ZelBase.dll", "libZelBase.so"},
      {"ZELUTIL.DLL", "libZelUtil.so"},
      {"Telemetry", "libTelemetry.so"},
      {"UpdateAgent.dll", "libUpdateAgent.so"},
      {"OfficeViewer.dll", "libOfficeViewer.so"},
      {"Custom.dll", "libCustom.so"},
      {"libvq_module_fixture.so", "libvq_module_fixture.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(module_file_name(c.name), c.file);
  }
}

TEST(Module, LoadsFromTheProgramFolderAndFindsExports) {
  Module module = Module::load("libvq_module_fixture.so");
  ASSERT_TRUE(module.loaded()) << module.error();
  EXPECT_EQ(module.path(), join_path(program_folder(), "libvq_module_fixture.so"));
  auto answer = reinterpret_cast<int (*)()>(module.symbol("vq_module_fixture_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(module.symbol("no_such_export"), nullptr);
  Module moved = std::move(module);
  EXPECT_FALSE(module.loaded());
  EXPECT_TRUE(moved.loaded());
}

TEST(Module, AnAddressNamesTheFileThatHoldsIt) {
  EXPECT_EQ(module_path_of(reinterpret_cast<const void*>(&module_path_of)), program_path())
      << "the test links the layer statically";
  EXPECT_NE(module_path_of(reinterpret_cast<const void*>(&::free)).find("libc"), std::string::npos);
  EXPECT_EQ(module_path_of(nullptr), "");
}

TEST(Module, RefusesEverythingOutsideTheProgramFolder) {
  ScopedTempFolder temp;
  std::string planted = temp / "libvq_module_fixture.so";
  std::ofstream(planted) << "not loaded";
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"other folder", planted},
      {"relative", "libvq_module_fixture.so"},
      {"dot-dot out of the folder", join_path(program_folder(), "../bin2/libx.so")},
      {"folder itself", program_folder() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module module = Module::load_path(c.path);
    EXPECT_FALSE(module.loaded());
    EXPECT_FALSE(module.error().empty());
  }
  EXPECT_FALSE(Module::load("../libvq_module_fixture.so").loaded());
  EXPECT_FALSE(Module::load("").loaded());
  EXPECT_FALSE(Module::load("libmissing.so").loaded());
}

}  // namespace
}  // namespace vq::platform
