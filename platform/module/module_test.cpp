#include "platform/module/module.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
      {"DumpSender.exe", "DumpSender"},
      {"DumpSender.EXE", "DumpSender"},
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
  // getpid, not free: the address sanitizer puts its own free in front of the C library's.
  EXPECT_NE(module_path_of(reinterpret_cast<const void*>(&::getpid)).find("libc"), std::string::npos);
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

// An engine folder made in a temporary folder, holding a copy of the fixture
// library under the engine's file name.
class EngineFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_ / "engine";
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    std::filesystem::copy_file(join_path(program_folder(), "libvq_module_fixture.so"),
                               join_path(folder_, "libengine.so"));
    ASSERT_EQ(chmod(join_path(folder_, "libengine.so").c_str(), 0755), 0);
  }

  ScopedTempFolder temp_;
  std::string folder_;
};

TEST_F(EngineFolder, LoadsOnlyFromAFolderNobodyElseCanChange) {
  Module module = Module::load_from_folder(folder_, "engine.dll");
  ASSERT_TRUE(module.loaded()) << module.error();
  auto answer = reinterpret_cast<int (*)()>(module.symbol("vq_module_fixture_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  // A link to a sound folder is followed: the checks hold for what it leads to.
  ASSERT_EQ(symlink(folder_.c_str(), (temp_ / "link").c_str()), 0);
  EXPECT_TRUE(Module::load_from_folder(temp_ / "link", "libengine.so").loaded());
}

TEST_F(EngineFolder, RefusesFoldersAndFilesOthersCouldChange) {
  const std::string file = join_path(folder_, "libengine.so");
  ASSERT_EQ(symlink(file.c_str(), join_path(folder_, "liblinked.so").c_str()), 0);
  ASSERT_EQ(mkdir(join_path(folder_, "libdir.so").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string folder;
    const char* module;
    unsigned folder_mode;
    unsigned file_mode;
  };
  const Case cases[] = {
      {"relative folder", "engine", "engine.dll", 0755, 0755},
      {"missing folder", temp_ / "none", "engine.dll", 0755, 0755},
      {"folder writable by others", folder_, "engine.dll", 0757, 0755},
      {"folder writable by its group", folder_, "engine.dll", 0775, 0755},
      {"file writable by others", folder_, "engine.dll", 0755, 0757},
      {"file writable by its group", folder_, "engine.dll", 0755, 0775},
      {"link in the folder", folder_, "linked.dll", 0755, 0755},
      {"not a file", folder_, "dir.dll", 0755, 0755},
      {"name with a folder", folder_, "../engine/libengine.so", 0755, 0755},
      {"missing file", folder_, "other.dll", 0755, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(folder_.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
    Module module = Module::load_from_folder(c.folder, c.module);
    EXPECT_FALSE(module.loaded());
    EXPECT_NE(module.error().find("refused"), std::string::npos) << module.error();
  }
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(file.c_str(), 0755), 0);
  EXPECT_TRUE(Module::load_from_folder(folder_, "engine.dll").loaded());
}

TEST_F(EngineFolder, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "changing a folder's owner needs root";
  ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
  Module module = Module::load_from_folder(folder_, "engine.dll");
  EXPECT_FALSE(module.loaded());
  EXPECT_NE(module.error().find("another user"), std::string::npos) << module.error();
}

}  // namespace
}  // namespace vq::platform
