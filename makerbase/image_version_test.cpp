#include "makerbase/image_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "makerbase/win32_codes.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/version/file_version.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::text::from_utf8;

std::u16string OwnBinary() {
  return from_utf8(vq::platform::join_path(vq::platform::program_folder(), "vq_login_base_test"));
}

TEST(ImageVersion, StampedBinaryGivesItsVersionBlock) {
  vq::platform::FileVersion version{};
  ASSERT_EQ(vq::platform::read_own_file_version(&version), vq::platform::FileVersionStatus::Ok);
  uint32_t error = 99;
  ASSERT_EQ(GetImageFileVersionInfoSize(OwnBinary(), &error), 92u * 2 + 4);
  EXPECT_EQ(error, 0u);

  std::vector<uint8_t> buffer(188, 0xCC);
  ASSERT_TRUE(GetImageFileVersionInfo(OwnBinary(), 188, buffer.data(), &error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(buffer[0] | buffer[1] << 8, 92);
  EXPECT_EQ(std::memcmp(buffer.data() + 92, "FE2X", 4), 0);
  VS_FIXEDFILEINFO fixed{};
  ASSERT_TRUE(QueryFixedFileInfo(buffer.data(), buffer.size(), &fixed));
  EXPECT_EQ(fixed.dwFileVersionMS, version[0] << 16 | version[1]);
  EXPECT_EQ(fixed.dwFileVersionLS, version[2] << 16 | version[3]);

  VS_FIXEDFILEINFO direct{};
  ASSERT_TRUE(GetImageFixedFileInfo(OwnBinary(), &direct));
  EXPECT_EQ(std::memcmp(&direct, &fixed, sizeof(fixed)), 0);
}

TEST(ImageVersion, SmallBuffersGetACutBlock) {
  struct Case {
    const char* name;
    uint32_t size;
    bool ok;
    uint32_t error;
    size_t copied;  // the length field of the copy
  };
  const Case cases[] = {
      {"one byte", 1, false, maker_error::ERROR_INSUFFICIENT_BUFFER, 0},
      {"too small for the length", 11, false, maker_error::ERROR_INSUFFICIENT_BUFFER, 0},
      {"length only", 12, true, 0, 2},
      {"cut block", 100, true, 0, 46},
      {"one short of whole", 187, true, 0, 89},
      {"whole", 188, true, 0, 92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> buffer(c.size, 0xCC);
    uint32_t error = 99;
    EXPECT_EQ(GetImageFileVersionInfo(OwnBinary(), c.size, buffer.data(), &error), c.ok);
    EXPECT_EQ(error, c.error);
    if (!c.ok)
      continue;
    EXPECT_EQ(size_t(buffer[0] | buffer[1] << 8), c.copied);
    const size_t marker = (c.copied + 3) / 4 * 4;
    EXPECT_EQ(std::memcmp(buffer.data() + marker, "FE2X", 4), 0);
    VS_FIXEDFILEINFO fixed{};
    EXPECT_EQ(QueryFixedFileInfo(buffer.data(), buffer.size(), &fixed), c.copied == 92);
  }
}

TEST(ImageVersion, DamagedAndForeignFilesGiveTheirCodes) {
  ScopedTempFolder temp;
  std::ofstream(temp / "text") << "not an executable";
  // The stamped binary cut in half: its section table lies past the end.
  const std::string whole = vq::platform::read_whole_file(vq::text::to_utf8(OwnBinary()));
  std::ofstream(temp / "cut", std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  struct Case {
    const char* name;
    std::string path;
    uint32_t error;
  };
  const Case cases[] = {
      {"missing", temp / "missing", maker_error::ERROR_FILE_NOT_FOUND},
      {"not an executable", temp / "text", maker_error::ERROR_INVALID_DATA},
      {"cut short", temp / "cut", maker_error::ERROR_INVALID_DATA},
      {"executable without a version", "/bin/true", maker_error::ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t error = 99;
    EXPECT_EQ(GetImageFileVersionInfoSize(from_utf8(c.path), &error), 0u);
    EXPECT_EQ(error, c.error);
    std::vector<uint8_t> buffer(188);
    EXPECT_FALSE(GetImageFileVersionInfo(from_utf8(c.path), 188, buffer.data(), &error));
    EXPECT_EQ(error, c.error == 0 ? maker_error::ERROR_RESOURCE_TYPE_NOT_FOUND : c.error);
    VS_FIXEDFILEINFO fixed{};
    EXPECT_FALSE(GetImageFixedFileInfo(from_utf8(c.path), &fixed));
  }
}

}  // namespace
