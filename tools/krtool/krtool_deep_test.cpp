// krtool's deep scan end to end: a medium whose file system is gone, and
// carved packages that archive tools open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/deep/sample_corpus_test_support.h"
#include "engine/testing/fixtures.h"
#include "platform/process/missing_tool_test_support.h"
#include "tools/krtool/krtool_run_test_support.h"

namespace krtool {
namespace {

using kr::testing::file_sha256;
using kr::testing::fixture_image;
using kr::testing::temp_dir;

constexpr const char* kWholeMedium = "no file system found: searching the whole medium by content";

// Every file below `folder`: its path relative to it and its sha256.
std::map<std::string, std::string> files_below(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), folder).string()] = file_sha256(e.path().string());
  }
  return files;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A FAT32 image whose boot sectors and FATs were zeroed has no file system
// for the quick scan: with --deep, scan and recover search it whole by
// content, say so, and give what --raw gives; without --deep they say what
// is missing.
TEST(KrtoolDeep, AMediumWithoutAFileSystemIsSearchedWhole) {
  const std::string image = fixture_image("fat/fat32-wiped");
  const std::string out = temp_dir();
  int deep_status = -1, raw_status = -1;
  const std::string deep = run("recover '" + image + "' --deep --out '" + out + "/deep'", &deep_status);
  const std::string raw = run("recover '" + image + "' --raw --out '" + out + "/raw'", &raw_status);
  EXPECT_EQ(deep_status, 0) << deep;
  EXPECT_EQ(raw_status, 0) << raw;
  EXPECT_NE(deep.find(kWholeMedium), std::string::npos) << deep;
  EXPECT_EQ(raw.find(kWholeMedium), std::string::npos) << raw;
  const std::map<std::string, std::string> found = files_below(out + "/deep");
  EXPECT_GT(found.size(), 3u);
  EXPECT_EQ(found, files_below(out + "/raw"));

  int status = -1;
  const std::string scanned = run("scan '" + image + "' --deep", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(scanned.find(kWholeMedium), std::string::npos);
  EXPECT_EQ(json_lines(scanned).back()["files"].asUInt64(), found.size());

  const std::string quick = run("scan '" + image + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(quick.find("krtool: no file system found (--deep searches the medium by content)"), std::string::npos)
      << quick;
}

// A ZIP archive, a document and a workbook carved from a medium, each
// followed by zeros or by the bytes of a file of no known kind, come back
// byte for byte: they end with their end record, so archive tools open them.
TEST(KrtoolDeep, CarvedPackagesEndWithTheirEndRecord) {
  std::map<std::string, std::string> samples;
  for (const auto& s : kr::testing::corpus_samples())
    samples[s.name] = s.bytes;
  struct Placed {
    const char* sample;
    const char* extension;
    std::string after;
    uint64_t offset = 0;
  };
  std::vector<Placed> placed = {
      {"plain.zip", "zip", std::string(64 * 512, '\0')},
      {"letter.docx", "docx", std::string(8 * 512, 'U')},
      {"sheet.xlsx", "xlsx", std::string(3 * 512, 'x') + std::string(4 * 512, '\0')},
  };
  std::string image(4 * 512, 'U');  // old data before the first
  for (Placed& p : placed) {
    p.offset = image.size();
    image += samples[p.sample];
    image.resize((image.size() + 511) / 512 * 512, 'U');
    image += p.after;
  }
  const std::string dir = temp_dir();
  std::ofstream(dir + "/wiped.img", std::ios::binary) << image;

  int status = -1;
  const std::string printed = run("recover '" + dir + "/wiped.img' --raw --out '" + dir + "/out'", &status);
  EXPECT_EQ(status, 0) << printed;
  const bool can_test = std::system("command -v unzip >/dev/null 2>&1") == 0;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.sample);
    char name[64];
    std::snprintf(name, sizeof name, "%llx.%s", static_cast<unsigned long long>(p.offset), p.extension);
    const std::string carved = dir + "/out/carved/" + name;
    EXPECT_EQ(read_file(carved), samples[p.sample]);
    if (can_test) {
      EXPECT_EQ(std::system(("timeout 60 unzip -tqq '" + carved + "' >/dev/null 2>&1").c_str()), 0);
    }
  }
  if (!can_test)
    VQ_SKIP_MISSING_TOOL()
        << "unzip is missing (tools/install-deps.sh installs it): the archives were not tested with it";
}

}  // namespace
}  // namespace krtool
