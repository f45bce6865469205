#include "yybase/base/module_version.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "version_values.h"

namespace YY::Base {
namespace {

constexpr uint64_t kStamped = uint64_t(VQ_VERSION_MAJOR) << 48 | uint64_t(VQ_VERSION_MINOR) << 32 |
                              uint64_t(VQ_VERSION_PATCH) << 16 | uint64_t(VQ_VERSION_TWEAK);

TEST(ModuleVersion, TheRunningProgramCarriesTheProductVersion) {
  uint64_t version = 1;
  EXPECT_EQ(GetModuleVersionNumber(nullptr, &version), S_OK);
  EXPECT_EQ(version, kStamped);
  void* self = ::dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  version = 1;
  EXPECT_EQ(GetModuleVersionNumber(self, &version), S_OK);
  EXPECT_EQ(version, kStamped);
  ::dlclose(self);
  EXPECT_EQ(GetModuleVersionNumber(nullptr, nullptr), E_POINTER);
}

TEST(ModuleVersion, FilesWithoutAVersionFailAndReadZero) {
  vq::platform::ScopedTempFolder folder;
  const std::string text = folder.path() + "/notes.txt";
  std::ofstream(text) << "not a binary";
  struct Case {
    const char* name;
    std::string path;
    HRESULT expected;
  } cases[] = {
      {"no version note", text, static_cast<HRESULT>(0x80070715)},
      {"missing file", folder.path() + "/missing.so", static_cast<HRESULT>(0x80070002)},
      {"empty path", "", static_cast<HRESULT>(0x80070002)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t version = 1;
    EXPECT_EQ(GetFileVersionNumber(vq::text::from_utf8(c.path).c_str(), &version), c.expected);
    EXPECT_EQ(version, 0u);
  }
  // A library the product did not build has no note either.
  void* libc = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  uint64_t version = 1;
  EXPECT_EQ(GetModuleVersionNumber(libc, &version), static_cast<HRESULT>(0x80070715));
  EXPECT_EQ(version, 0u);
  ::dlclose(libc);
}

}  // namespace
}  // namespace YY::Base
