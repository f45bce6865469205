// krtool end to end: the built tool run on the committed fixture images.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kr_api.h"
#include "engine/testing/fixtures.h"

namespace krtool {
namespace {

using kr::testing::file_sha256;
using kr::testing::fixture_image;
using kr::testing::fixture_manifest;
using kr::testing::temp_dir;

std::string tool_path() {
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
    return "krtool";
  std::string path(exe);
  return path.substr(0, path.rfind('/') + 1) + "krtool";
}

// Runs krtool with the arguments, after the command prefix (such as "env
// X=1 "), and returns what it printed on stdout and stderr; `exit_status`
// receives its exit status.
std::string run_with(const std::string& prefix, const std::string& arguments, int* exit_status = nullptr) {
  std::string command = prefix + tool_path() + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, n);
  int status = pclose(pipe);
  if (exit_status)
    *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string run(const std::string& arguments, int* exit_status = nullptr) {
  return run_with("", arguments, exit_status);
}

// The JSON objects among the printed lines.
std::vector<Json::Value> json_lines(const std::string& output) {
  std::vector<Json::Value> lines;
  std::istringstream in(output);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::string text; std::getline(in, text);) {
    Json::Value value;
    if (!text.empty() && text[0] == '{' && reader->parse(text.data(), text.data() + text.size(), &value, nullptr))
      lines.push_back(value);
  }
  return lines;
}

TEST(KrtoolRun, DetectNamesEachFileSystem) {
  std::string zeros = temp_dir() + "/zeros.img";
  { std::ofstream(zeros, std::ios::binary) << std::string(1 << 20, '\0'); }
  struct Case {
    const char* name;
    std::string image;
    std::string expected;
  } cases[] = {
      {"mkntfs", fixture_image("ntfs/basic"), "4 NTFS\n"},
      {"mkfs.fat -F 16", fixture_image("fat/fat16"), "2 FAT16\n"},
      {"mkfs.fat -F 32", fixture_image("fat/fat32"), "3 FAT32\n"},
      {"mkfs.exfat", fixture_image("exfat/basic"), "5 exFAT\n"},
      {"all zeros", zeros, "6 none\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run("detect '" + c.image + "'"), c.expected);
  }
}

TEST(KrtoolRun, UsageErrorsAreRefused) {
  EXPECT_NE(run("scan").find("usage:"), std::string::npos);
  EXPECT_NE(run("recover x.img").find("usage:"), std::string::npos);  // no --out
  EXPECT_NE(run("scan x.img --disk --raw").find("usage:"), std::string::npos);
}

// Every live file of the image comes back byte for byte under its path; a
// second run into the same folder changes nothing, fails every item and says
// so in its exit status and on stderr.
TEST(KrtoolRun, RecoversLiveFilesAndNeverReplacesExistingOnes) {
  std::string image = fixture_image("exfat/basic");
  std::string out = temp_dir() + "/recovered";
  int status = -1;
  std::string first = run("recover '" + image + "' --out '" + out + "'", &status);
  EXPECT_NE(first.find("\"failed\":0}"), std::string::npos) << first;
  EXPECT_EQ(status, 0);
  int checked = 0;
  for (const auto& e : fixture_manifest("exfat/basic")) {
    // Recycled items come back under their former names, tested elsewhere.
    if (e.folder || e.deleted || e.path.find("$R") != std::string::npos)
      continue;
    std::string path = out + "/" + e.path;
    for (char& c : path)
      if (c == '\\')
        c = '/';
    EXPECT_EQ(file_sha256(path), e.sha256) << e.path;
    ++checked;
  }
  EXPECT_GT(checked, 0);
  std::string second = run("recover '" + image + "' --out '" + out + "'", &status);
  EXPECT_NE(second.find("{\"recovered\":0,"), std::string::npos) << second;
  EXPECT_EQ(status, 1);
  EXPECT_NE(second.find("items could not be recovered"), std::string::npos) << second;
}

// Folders carry their full path as files do, and the demo's listing prints a
// deleted folder with its drive like every other path.
TEST(KrtoolRun, FoldersArePrintedWithTheirFullPath) {
  std::string image = fixture_image("fat/fat32");
  std::set<std::string> folder_paths;
  for (const Json::Value& line : json_lines(run("scan '" + image + "'"))) {
    if (line["op"].asInt() == data_insert_folder)
      folder_paths.insert(line["path"].asString());
  }
  for (const auto& e : fixture_manifest("fat/fat32")) {
    if (e.folder && e.path.find('$') == std::string::npos) {
      EXPECT_TRUE(folder_paths.count("C:\\" + e.path)) << e.path;
    }
  }
  std::string listing =
      run("scan '" + image + "' | python3 '" + kr::testing::source_dir() + "/tools/demo/listing.py'");
  EXPECT_NE(listing.find("[deleted] C:\\OldStuff\\  (folder)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("[deleted] C:\\OldStuff\\More\\  (folder)\n"), std::string::npos) << listing;
}

// Short names decode in the code page of the user's locale unless
// VQ_CODEPAGE names another; the fixture's were written in code page 850.
TEST(KrtoolRun, ShortNamesFollowTheLocaleOrVqCodepage) {
  struct Case {
    const char* name;
    std::string environment;
    std::string expected;
  } cases[] = {
      {"German locale", "LANG=de_DE.UTF-8", "C:\\na\xC3\xAFve681.mp3"},
      {"US locale", "LANG=en_US.UTF-8", "C:\\na\xE2\x95\xAAve681.mp3"},
      {"US locale, VQ_CODEPAGE", "LANG=en_US.UTF-8 VQ_CODEPAGE=850", "C:\\na\xC3\xAFve681.mp3"},
      {"LC_ALL before LANG", "LC_ALL=ru_RU.UTF-8 LANG=de_DE.UTF-8", "C:\\na\xE2\x95\xAAve681.mp3"},
  };
  std::string image = fixture_image("fat/oem850");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string env = "env -u VQ_CODEPAGE -u LC_ALL -u LC_CTYPE -u LANG XDG_CONFIG_HOME='" + temp_dir() + "' " +
                      c.environment + " ";
    std::set<std::string> paths;
    for (const Json::Value& line : json_lines(run_with(env, "scan '" + image + "'")))
      paths.insert(line["path"].asString());
    EXPECT_TRUE(paths.count(c.expected)) << c.expected;
  }
}

}  // namespace
}  // namespace krtool
