#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "makerbase/maker_dll_locator.h"
#include "makerbase/maker_dll_table.h"
#include "makerbase/win32_codes.h"
#include "platform/compiler/container_warnings.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_abi.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::text::from_utf8;
using vq::text::to_utf8;

// A library of the program folder that no test loads: a loaded library is
// answered before the hardening file is consulted.
constexpr char kUnloaded[] = "libvq_module_fixture.so";
constexpr char16_t kUnloadedName[] = u"vq_module_fixture.dll";

std::u16string ProgramFile(const char* name) {
  return from_utf8(vq::platform::join_path(vq::platform::program_folder(), name));
}

// A hardening file in its own folder, loaded as the configuration.
HardeningConfig ConfigWith(const ScopedTempFolder& temp, const std::string& ini) {
  std::ofstream(temp / "SZel.ini") << ini;
  return HardeningConfig::Load(from_utf8(temp.path()));
}

// A copy of one of the program folder's libraries somewhere else: a library
// planted outside the program's folder.
void PlantCopy(const ScopedTempFolder& temp, const char* file) {
  std::filesystem::copy_file(to_utf8(ProgramFile(file)), temp / file);
}

struct Located {
  uint32_t code;
  std::u16string path;
};

Located Locate(const HardeningConfig& config, const char16_t* name, size_t capacity = 512) {
  std::u16string buffer(capacity + 1, u'\0');
  uint32_t code = LocateMakerDllWith(config, name, buffer.data(), capacity);
  return {code, code == 0 ? std::u16string(buffer.c_str()) : std::u16string()};
}

TEST(MakerDllLocator, OnlyFilesInTheProgramFolderAreAnswered) {
  ScopedTempFolder temp;
  PlantCopy(temp, kUnloaded);
  const std::string program = vq::platform::program_folder();
  struct Case {
    const char* name;
    std::string ini;
    uint32_t code;
    std::u16string path;
    const char16_t* request = kUnloadedName;
  };
  const Case cases[] = {
      {"program folder as a default folder", "[Runtime\\DefaultDllDirectories]\n" + program + "\n", 0,
       ProgramFile(kUnloaded)},
      {"planted folder first, program folder next", "[Runtime\\DefaultDllDirectories]\n.\n" + program + "\n", 0,
       ProgramFile(kUnloaded)},
      {"only a planted folder", "[Runtime\\DefaultDllDirectories]\n.\n", maker_error::ERROR_FILE_NOT_FOUND, u""},
      {"planted known library, program folder as default",
       "[Runtime\\KnownDLLs]\nvq_module_fixture.dll=libvq_module_fixture.so\n[Runtime\\DefaultDllDirectories]\n" +
           program + "\n",
       0, ProgramFile(kUnloaded)},
      {"known library in the program folder",
       "[Runtime\\KnownDLLs]\nLIBVQ_MODULE_FIXTURE.SO=" + program + "/" + kUnloaded + "\n", 0, ProgramFile(kUnloaded)},
      {"no hardening file entries", "", maker_error::ERROR_FILE_NOT_FOUND, u""},
      {"a known library asked for in other ASCII case",
       "[Runtime\\KnownDLLs]\nDisk.dll=" + program + "/" + kUnloaded + "\n", 0, ProgramFile(kUnloaded), u"DISK.DLL"},
      {"a name that only Unicode folds to a known library's (long s)",
       "[Runtime\\KnownDLLs]\nDisk.dll=" + program + "/" + kUnloaded + "\n", maker_error::ERROR_FILE_NOT_FOUND, u"",
       u"Di\u017Fk.dll"},
      {"a name that only Unicode folds to a known library's (Kelvin sign)",
       "[Runtime\\KnownDLLs]\nDisk.dll=" + program + "/" + kUnloaded + "\n", maker_error::ERROR_FILE_NOT_FOUND, u"",
       u"Dis\u212A.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Located found = Locate(ConfigWith(temp, c.ini), c.request);
    EXPECT_EQ(found.code, c.code);
    EXPECT_EQ(found.path, c.path);
  }
}

TEST(MakerDllLocator, ArgumentsAndBuffers) {
  ScopedTempFolder temp;
  HardeningConfig config =
      ConfigWith(temp, "[Runtime\\DefaultDllDirectories]\n" + vq::platform::program_folder() + "\n");
  char16_t buffer[8] = {};
  EXPECT_EQ(LocateMakerDllWith(config, kUnloadedName, nullptr, 8), maker_error::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LocateMakerDllWith(config, u"", buffer, 8), maker_error::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LocateMakerDllWith(config, nullptr, buffer, 8), maker_error::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LocateMakerDllWith(config, u"folder\\", buffer, 8), maker_error::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LocateMakerDllWith(config, kUnloadedName, buffer, 0), maker_error::ERROR_INSUFFICIENT_BUFFER);
  const std::u16string path = ProgramFile(kUnloaded);
  EXPECT_EQ(Locate(config, kUnloadedName, path.size()).code, maker_error::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Locate(config, kUnloadedName, path.size() + 1).path, path);
}

TEST(MakerDllLocator, ALoadedLibraryIsAnsweredWithItsPath) {
  ScopedTempFolder temp;
  PlantCopy(temp, "libZelNetBase.so");
  vq::platform::Module loaded = vq::platform::Module::load("ZelNetBase.dll");
  ASSERT_TRUE(loaded.loaded()) << loaded.error();
  HardeningConfig config =
      ConfigWith(temp, "[Runtime\\KnownDLLs]\nZelNetBase.dll=" + (temp / "libZelNetBase.so") + "\n");
  EXPECT_EQ(Locate(config, u"Zelnetbase.dll").path, from_utf8(loaded.path()));
}

TEST(MakerDllLocator, SuiteFolderOnlyWhenNothingWasFound) {
  ScopedTempFolder temp;
  HardeningConfig finds =
      ConfigWith(temp, "[Runtime\\DefaultDllDirectories]\n" + vq::platform::program_folder() + "\n");
  HardeningConfig empty;
  struct Case {
    const char* name;
    const HardeningConfig* config;
    std::u16string suite;
    size_t capacity;
    uint32_t code;
    std::u16string path;
  };
  const Case cases[] = {
      {"found in the program folder", &finds, u"/opt/suite", 512, 0, ProgramFile(kUnloaded)},
      {"buffer too small is no reason to fall back", &finds, u"/opt/suite", 10, maker_error::ERROR_INSUFFICIENT_BUFFER,
       u""},
      {"not found: suite folder", &empty, u"/opt/suite", 512, 0, u"/opt/suite/libvq_module_fixture.so"},
      {"not found, suite folder ends in a separator", &empty, u"/opt/suite/", 512, 0,
       u"/opt/suite/libvq_module_fixture.so"},
      {"not found, no suite folder", &empty, u"", 512, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"not found, suite folder does not fit", &empty, u"/opt/suite", 5, maker_error::ERROR_FUNCTION_FAILED, u""},
      {"not found, joined path does not fit", &empty, u"/opt/suite", 20, maker_error::ERROR_INSUFFICIENT_BUFFER, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string buffer(c.capacity + 1, u'\0');
    EXPECT_EQ(LocateWithSuiteFallback(*c.config, c.suite, kUnloadedName, buffer.data(), c.capacity), c.code);
    if (c.code == 0) {
      EXPECT_EQ(std::u16string(buffer.c_str()), c.path);
    }
  }
}

TEST(MakerDllLocator, SuiteFolderFromTheMachineSettings) {
  ScopedTempFolder temp;
  vq::platform::SettingsStore machine(temp / "machine");
  const char16_t kKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Wardline.exe";
  EXPECT_EQ(ReadSuiteFolder(machine), u"");
  EXPECT_EQ(machine.set_string(kKey, u"Path", u"/opt/Suite/./bin//\\"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(ReadSuiteFolder(machine), u"/opt/Suite/bin");
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  EXPECT_EQ(machine.set_string(kKey, u"Path", u"/" + std::u16string(257, u'x')), vq::platform::SettingsStatus::Ok);
  VQ_CONTAINER_WARNINGS_ON
  EXPECT_EQ(ReadSuiteFolder(machine), u"");
  EXPECT_EQ(machine.set_dword(kKey, u"Path", 1), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(ReadSuiteFolder(machine), u"");
}

TEST(MakerDllLocator, JoinPath) {
  struct Case {
    const char* name;
    std::u16string path;
    size_t capacity;
    const char16_t* file;
    uint32_t code;
    std::u16string joined;
  };
  const Case cases[] = {
      {"separator added", u"/a", 16, u"x.so", 0, u"/a/x.so"},
      {"separator kept", u"/a/", 16, u"x.so", 0, u"/a/x.so"},
      {"backslash end kept", u"/a\\", 16, u"x.so", 0, u"/a\\x.so"},
      {"leading separators skipped", u"/a", 16, u"\\/x.so", 0, u"/a/x.so"},
      {"empty path", u"", 16, u"x.so", 0, u"x.so"},
      {"exact fit", u"/a", 8, u"x.so", 0, u"/a/x.so"},
      {"one short", u"/a", 7, u"x.so", maker_error::ERROR_INSUFFICIENT_BUFFER, u"/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string buffer = c.path;
    buffer.resize(c.capacity, u'\0');
    EXPECT_EQ(JoinPath(buffer.data(), c.capacity, c.file), c.code);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.joined);
  }
  char16_t unterminated[4] = {u'a', u'b', u'c', u'd'};
  EXPECT_EQ(JoinPath(unterminated, 4, u"x"), maker_error::ERROR_INVALID_PARAMETER);
}

uint32_t LocateProgramUtil(char16_t* out, size_t capacity) {
  const std::u16string path = ProgramFile("libZelUtil.so");
  if (path.size() + 1 > capacity)
    return maker_error::ERROR_INSUFFICIENT_BUFFER;
  std::copy(path.c_str(), path.c_str() + path.size() + 1, out);
  return 0;
}

std::string g_planted_util;
uint32_t LocatePlantedUtil(char16_t* out, size_t capacity) {
  const std::u16string path = from_utf8(g_planted_util);
  if (path.size() + 1 > capacity)
    return maker_error::ERROR_INSUFFICIENT_BUFFER;
  std::copy(path.c_str(), path.c_str() + path.size() + 1, out);
  return 0;
}

uint32_t LocateNothing(char16_t*, size_t) { return maker_error::ERROR_FILE_NOT_FOUND; }

TEST(MakerDllHelper, LoadsOnlyFromTheProgramFolder) {
  ScopedTempFolder temp;
  PlantCopy(temp, "libZelUtil.so");
  g_planted_util = temp / "libZelUtil.so";

  CZelPublicDLLHelper program({u"ZelUtil.dll", &LocateProgramUtil, nullptr});
  EXPECT_TRUE(program.loaded());
  EXPECT_NE(program.GetExport(CZelPublicDLLHelper::kInitLibs), nullptr);
  EXPECT_NE(program.GetExport(CZelPublicDLLHelper::kCreateObject), nullptr);
  EXPECT_EQ(program.GetExport(2), nullptr);

  CZelPublicDLLHelper planted({u"ZelUtil.dll", &LocatePlantedUtil, nullptr});
  EXPECT_EQ(planted.path(), from_utf8(g_planted_util));
  EXPECT_FALSE(planted.loaded());
  EXPECT_EQ(planted.GetExport(CZelPublicDLLHelper::kInitLibs), nullptr);

  CZelPublicDLLHelper missing({u"ZelUtil.dll", &LocateNothing, &ZelUtilExportTable});
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.GetExport(CZelPublicDLLHelper::kCreateObject), nullptr);
}

int g_cleanups = 0;
void CountCleanup() { ++g_cleanups; }

TEST(MakerDllTable, ExportTableCallbacks) {
  // The process's helpers find the libraries through the hardening file
  // shipped in the program folder.
  for (MakerDll which : {MakerDll::kZelBase, MakerDll::kZelUtil, MakerDll::kZelNetBase}) {
    SCOPED_TRACE(static_cast<int>(which));
    const MakerDllRow& row = GetMakerDllRow(which);
    std::vector<void*> table(kMakerTableEntries + 1, nullptr);
    uint32_t count = kMakerTableEntries;
    EXPECT_EQ(row.export_table(0, table.data(), &count), 0);
    EXPECT_EQ(count, kMakerTableEntries);
    uint32_t none = 0;
    EXPECT_EQ(row.export_table(0, table.data(), &none), -1);
    EXPECT_EQ(row.export_table(2, nullptr, nullptr), 0);
    EXPECT_EQ(row.export_table(4, nullptr, nullptr), -1);
    EXPECT_EQ(GetMakerDllHelper(which).path(),
              ProgramFile(vq::platform::module_file_name(to_utf8(row.file_name)).c_str()));
  }
  EXPECT_EQ(GetMakerDllRow(MakerDll::kZelConf).export_table, nullptr);
  EXPECT_EQ(GetMakerDllHelper(MakerDll::kZelConf).GetTableEntry(0), nullptr);

  // The network library's initialisation sits in entry 23; a short table
  // gets only what fits.
  std::vector<void*> network(30, nullptr);
  uint32_t count = 24;
  ASSERT_EQ(ZelNetBaseExportTable(0, network.data(), &count), 0);
  EXPECT_EQ(count, 24u);
  ASSERT_NE(network[kZelNetInitEntry], nullptr);
  EXPECT_EQ(reinterpret_cast<ZelNetCheckFn>(network[kZelNetInitEntry])(2), 0);
  EXPECT_EQ(network[24], nullptr);
  EXPECT_EQ(GetMakerDllHelper(MakerDll::kZelNetBase).GetTableEntry(kZelNetInitEntry), network[kZelNetInitEntry]);
  EXPECT_EQ(GetMakerDllHelper(MakerDll::kZelNetBase).GetTableEntry(kMakerTableEntries), nullptr);

  network[kZelNetCleanupEntry] = reinterpret_cast<void*>(&CountCleanup);
  EXPECT_EQ(ZelNetBaseExportTable(1, network.data(), &count), 0);
  EXPECT_EQ(ZelNetBaseExportTable(3, network.data(), &count), 0);
  EXPECT_EQ(g_cleanups, 2);
}

}  // namespace
