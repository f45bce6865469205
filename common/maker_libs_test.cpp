#include "common/maker_libs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_net.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::text::from_utf8;

std::u16string ProgramFile(const char* name) {
  return from_utf8(vq::platform::join_path(vq::platform::program_folder(), name));
}

TEST(MakerLibs, FoundOnlyInTheProgramFolder) {
  EXPECT_EQ(FindMakerDll(u"Zelnetbase.dll"), ProgramFile("libZelNetBase.so"));
  EXPECT_EQ(FindMakerDll(u"ZelBase.dll"), ProgramFile("libZelBase.so"));
  EXPECT_EQ(FindMakerDll(u"../ZelBase.dll"), u"");
  EXPECT_TRUE(LoadSystemLibrary(u"ZelBase.dll").loaded());
}

TEST(ZelNetBaseLoader, LoadsTheProjectsLibraryOnce) {
  ZelNetBaseLoader loader;
  EXPECT_EQ(loader.GetState(), ZelNetBaseLoader::kNotTried);
  EXPECT_TRUE(loader.Load(ProgramFile("libZelNetBase.so")));
  EXPECT_EQ(loader.GetState(), ZelNetBaseLoader::kLoaded);
  EXPECT_TRUE(loader.Load(u"/nowhere/libZelNetBase.so"));  // decided already
  EXPECT_EQ(LoadZelNetBase(3), 0);
}

TEST(ZelNetBaseLoader, UnloadingStartsAfresh) {
  ZelNetBaseLoader loader;
  ASSERT_TRUE(loader.Load(ProgramFile("libZelNetBase.so")));
  EXPECT_NE(loader.Table()[zel_net_slot(kZelNetEasyInit)], nullptr);
  loader.Unload();
  EXPECT_EQ(loader.GetState(), ZelNetBaseLoader::kNotTried);
  EXPECT_EQ(loader.Table()[zel_net_slot(kZelNetEasyInit)], nullptr);
  EXPECT_TRUE(loader.Load(ProgramFile("libZelNetBase.so")));
  loader.Unload();
  loader.Unload();  // a second time does nothing
  EXPECT_EQ(loader.GetState(), ZelNetBaseLoader::kNotTried);
}

TEST(ZelNetBaseLoader, FailuresAreFinal) {
  ScopedTempFolder temp;
  std::ofstream(temp / "libZelNetBase.so") << "planted";
  struct Case {
    const char* name;
    const char* mode;
    std::u16string path;
  };
  const Case cases[] = {
      {"InitLibs negative", "negative", ProgramFile("libvq_zel_fixture.so")},
      {"no level check", "no_check", ProgramFile("libvq_zel_fixture.so")},
      {"level check fails", "check_fails", ProgramFile("libvq_zel_fixture.so")},
      {"outside the program folder", "", from_utf8(temp / "libZelNetBase.so")},
      {"missing file", "", ProgramFile("libZelMissing.so")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("VQ_ZEL_FIXTURE", c.mode, 1);
    ZelNetBaseLoader loader;
    EXPECT_FALSE(loader.Load(c.path));
    EXPECT_EQ(loader.GetState(), ZelNetBaseLoader::kFailed);
    setenv("VQ_ZEL_FIXTURE", "good", 1);
    EXPECT_FALSE(loader.Load(ProgramFile("libvq_zel_fixture.so")));  // never tried again
  }
  unsetenv("VQ_ZEL_FIXTURE");
  ZelNetBaseLoader good;
  EXPECT_TRUE(good.Load(ProgramFile("libvq_zel_fixture.so")));
}

TEST(MachineIds, ComeFromZelBaseAndFailQuietly) {
  ScopedTempFolder temp;
  std::ofstream(temp / "machine-id") << "00112233445566778899aabbccddeeff\n";
  setenv("VQ_MACHINE_ID_FILE", (temp / "machine-id").c_str(), 1);
  std::u16string m2 = GetMachineId();
  std::u16string mid = GetMachineId2();
  EXPECT_EQ(m2.size(), 32u);
  EXPECT_EQ(mid.size(), 32u);
  EXPECT_NE(m2, mid);
  EXPECT_EQ(m2, ReadMakerMachineId(u"ZelBase.dll", kZelMachineIdM2, 50));
  EXPECT_EQ(mid, ReadMakerMachineId(u"ZelBase.dll", kZelMachineIdMid, 260));

  EXPECT_EQ(ReadMakerMachineId(u"ZelBase.dll", kZelMachineIdM2, 20), u"");         // too small
  EXPECT_EQ(ReadMakerMachineId(u"vq_zel_fixture.dll", kZelMachineIdM2, 50), u"");  // no export
  EXPECT_EQ(ReadMakerMachineId(u"ZelMissing.dll", kZelMachineIdM2, 50), u"");
  EXPECT_EQ(ReadMakerMachineId(u"ZelUtil.dll", kZelMachineIdM2, 50), u"");  // no such object
  unsetenv("VQ_MACHINE_ID_FILE");
}

}  // namespace
