// krtool end to end: the built tool run on the committed fixture images.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/deep/classify_container.h"
#include "engine/deep/sample_corpus_test_support.h"
#include "engine/kr_api.h"
#include "engine/testing/fixtures.h"
#include "platform/compiler/container_warnings.h"
#include "platform/device/partition_table_test_util.h"
#include "tools/krtool/krtool_run_test_support.h"

namespace krtool {
namespace {

using kr::testing::file_sha256;
using kr::testing::fixture_image;
using kr::testing::fixture_manifest;
using kr::testing::temp_dir;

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
  EXPECT_NE(run("recover x.img --out d --summary").find("usage:"), std::string::npos);
}

// --summary leaves out the line per record and keeps the full run's totals.
TEST(KrtoolRun, SummaryLeavesOutRecordsAndKeepsTheTotals) {
  auto totals = [](const std::string& line) { return line.substr(0, line.find(",\"seconds\"")); };
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  const std::string image = "'" + fixture_image("fat/fat32") + "'";
  VQ_CONTAINER_WARNINGS_ON
  const std::string full = run("scan " + image);
  const std::string summary = run("scan " + image + " --summary");
  ASSERT_GE(full.size(), 2u);
  ASSERT_GE(summary.size(), 2u);
  const size_t last = full.rfind('\n', full.size() - 2) + 1;
  const size_t summary_last = summary.rfind('\n', summary.size() - 2) + 1;
  EXPECT_NE(full.find("{\"op\":"), std::string::npos);
  EXPECT_EQ(summary.find("{\"op\":"), std::string::npos) << summary;
  EXPECT_EQ(totals(summary.substr(summary_last)), totals(full.substr(last))) << summary;
  EXPECT_EQ(summary.compare(summary_last, 9, "{\"files\":"), 0) << summary;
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

// Every recovered file lands inside --out and nowhere else. Items whose
// folder is lost go under "Lost files", inside their lost folder when it has
// a name: on ntfs/lost a deleted folder's record was taken by a new file; on
// FAT and exFAT the deep scan finds a deleted folder's sectors, whose entry
// is gone, and names the folder after its place ("Dir515").
TEST(KrtoolRun, EveryRecoveredFileLandsInsideTheOutputFolder) {
  struct Case {
    const char* fixture;
    const char* options;
    const char* inside_lost_folder;  // a file's path inside a deep scan's lost folder
    const char* manifest_path;       // the same file's path on the volume
  } cases[] = {
      {"ntfs/lost", "", nullptr, nullptr},
      {"fat/fat32", " --deep", "More/deep file.txt", "OldStuff\\More\\deep file.txt"},
      {"exfat/basic", " --deep", "old2.bin", "OldFolder\\old2.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string parent = temp_dir();
    const std::string out = parent + "/out";
    int status = -1;
    std::string printed = run("recover '" + fixture_image(c.fixture) + "' --out '" + out + "'" + c.options, &status);
    EXPECT_EQ(status, 0) << printed;
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(parent))
      beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"out"});
    for (const auto& e : fixture_manifest(c.fixture)) {
      if (!e.folder && e.listed_as) {
        std::string path = out + "/Lost files/" + *e.listed_as;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(file_sha256(path), e.sha256) << e.path;
      }
      if (c.manifest_path && e.path == c.manifest_path) {
        std::set<std::string> found;
        for (const auto& folder : std::filesystem::directory_iterator(out + "/Lost files")) {
          const std::filesystem::path file = folder.path() / c.inside_lost_folder;
          if (std::filesystem::exists(file))
            found.insert(file_sha256(file.string()));
        }
        EXPECT_EQ(found, std::set<std::string>{e.sha256});
      }
    }
  }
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
  std::string listing = run("scan '" + image + "' | python3 '" + kr::testing::source_dir() + "/tools/demo/listing.py'");
  EXPECT_NE(listing.find("[deleted] C:\\OldStuff\\  (folder)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("[deleted] C:\\OldStuff\\More\\  (folder)\n"), std::string::npos) << listing;
}

constexpr uint64_t kMiB = 1 << 20;

// A part of a committed image placed on a disk image.
struct Piece {
  std::string fixture;
  uint64_t fixture_offset = 0, length = 0, disk_offset = 0;
};

// A disk image of `bytes` bytes holding the pieces in order (a later one
// overwrites an earlier one where they meet) and then the partition table.
std::string build_disk(const std::string& name, uint64_t bytes, const std::vector<Piece>& pieces,
                       const std::function<bool(const std::string&)>& write_table) {
  std::string path = temp_dir() + "/" + name;
  int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(out, 0);
  EXPECT_EQ(::ftruncate(out, static_cast<off_t>(bytes)), 0);
  for (const Piece& piece : pieces) {
    int in = ::open(fixture_image(piece.fixture).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(in, 0) << piece.fixture;
    std::vector<char> data(piece.length);
    EXPECT_EQ(::pread(in, data.data(), data.size(), static_cast<off_t>(piece.fixture_offset)),
              static_cast<ssize_t>(data.size()));
    EXPECT_EQ(::pwrite(out, data.data(), data.size(), static_cast<off_t>(piece.disk_offset)),
              static_cast<ssize_t>(data.size()));
    ::close(in);
  }
  ::close(out);
  EXPECT_TRUE(write_table(path));
  return path;
}

struct FoundVolume {
  int fs_kind;
  uint64_t start;
  int partition;
  bool operator==(const FoundVolume&) const = default;
};
void PrintTo(const FoundVolume& v, std::ostream* os) {
  *os << "{kind " << v.fs_kind << ", at " << v.start << ", partition " << v.partition << "}";
}

std::vector<FoundVolume> found_volumes(const std::string& output) {
  std::vector<FoundVolume> volumes;
  for (const Json::Value& line : json_lines(output)) {
    if (line.isMember("volume"))
      volumes.push_back({line["fs_kind"].asInt(), line["start"].asUInt64(), line["partition"].asInt()});
  }
  return volumes;
}

// --disk looks at each partition of the table on its own and at the space
// between partitions; a volume that claims more than its partition holds
// hides nothing after it. Without a table the disk is searched from volume to
// volume.
TEST(KrtoolRun, DisksAreWalkedByTheirPartitionTable) {
  using vq::device::testing::write_gpt;
  using vq::device::testing::write_mbr;
  const int none = fs_kind_none;
  struct Case {
    const char* name;
    uint64_t bytes;
    std::vector<Piece> pieces;
    std::function<bool(const std::string&)> table;
    std::string options;
    std::vector<FoundVolume> expected;
  } cases[] = {
      {"MBR: exFAT claiming more than its partition, NTFS inside that claim",
       20 * kMiB,
       {{"exfat/basic", 0, 8 * kMiB, kMiB}, {"ntfs/disk", kMiB, 12 * kMiB, 7 * kMiB}},
       [](const std::string& p) {
         return write_mbr(p, 512, {{2048, 12288}, {14336, 24576}});
       },
       "",
       {{none, 0, 0}, {fs_kind_exfat, kMiB, 1}, {fs_kind_ntfs, 7 * kMiB, 2}, {none, 19 * kMiB, 0}}},
      {"MBR: extended partition with two logical ones",
       40 * kMiB,
       {{"fat/fat16", 0, 16 * kMiB, kMiB},
        {"exfat/basic", 0, 8 * kMiB, 18 * kMiB},
        {"ntfs/disk", kMiB, 12 * kMiB, 27 * kMiB}},
       [](const std::string& p) {
         return write_mbr(p, 512, {{2048, 32768, 0x06}}, {34816, 45056}, {{36864, 16384}, {55296, 24576}});
       },
       "",
       {{none, 0, 0},
        {fs_kind_fat16, kMiB, 1},
        {none, 17 * kMiB, 0},
        {fs_kind_exfat, 18 * kMiB, 5},
        {none, 26 * kMiB, 0},
        {fs_kind_ntfs, 27 * kMiB, 6},
        {none, 39 * kMiB, 0}}},
      {"GPT with space between partitions",
       32 * kMiB,
       {{"exfat/basic", 0, 8 * kMiB, kMiB}, {"fat/fat16", 0, 16 * kMiB, 13 * kMiB}},
       [](const std::string& p) {
         return write_gpt(p, 512, 65536, {{2048, 16384}, {26624, 32768}});
       },
       "",
       {{none, 0, 0},
        {fs_kind_exfat, kMiB, 1},
        {none, 9 * kMiB, 0},
        {fs_kind_fat16, 13 * kMiB, 2},
        {none, 29 * kMiB, 0}}},
      {"GPT with 4096-byte sectors",
       42 * kMiB,
       {{"fat/fat32-4k", 0, 40 * kMiB, kMiB}},
       [](const std::string& p) {
         return write_gpt(p, 4096, 10752, {{256, 10240}});
       },
       "--sector-size 4096",
       {{none, 0, 0}, {fs_kind_fat32, kMiB, 1}, {none, 41 * kMiB, 0}}},
      {"no table",
       25 * kMiB,
       {{"fat/fat16", 0, 16 * kMiB, kMiB}, {"exfat/basic", 0, 8 * kMiB, 17 * kMiB}},
       [](const std::string&) { return true; },
       "",
       {{fs_kind_fat16, kMiB, 0}, {fs_kind_exfat, 17 * kMiB, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string disk = build_disk("disk.img", c.bytes, c.pieces, c.table);
    EXPECT_EQ(found_volumes(run("scan '" + disk + "' --disk " + c.options)), c.expected);
  }
}

// Both volumes of the reported disk come back whole: the exFAT volume whose
// boot sector claims more than its partition, and the NTFS volume that
// starts inside that claim.
TEST(KrtoolRun, RecoversEveryPartitionOfADisk) {
  std::string disk = build_disk("overclaim.img", 20 * kMiB,
                                {{"exfat/basic", 0, 8 * kMiB, kMiB}, {"ntfs/disk", kMiB, 12 * kMiB, 7 * kMiB}},
                                [](const std::string& p) {
                                  return vq::device::testing::write_mbr(p, 512, {{2048, 12288}, {14336, 24576}});
                                });
  std::string out = temp_dir() + "/disk-recovered";
  int status = -1;
  std::string printed = run("recover '" + disk + "' --disk --out '" + out + "'", &status);
  EXPECT_EQ(status, 0) << printed;
  Json::Value ntfs_volume;
  {
    std::ifstream in(kr::testing::source_dir() + "/tools/fixtures/ntfs/disk.manifest.json");
    Json::CharReaderBuilder builder;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &ntfs_volume, nullptr));
    ntfs_volume = ntfs_volume["volumes"][0]["files"];
  }
  std::vector<std::pair<std::string, std::string>> expected;  // path under --out, sha256
  for (const auto& e : fixture_manifest("exfat/basic")) {
    if (!e.folder && !e.deleted && e.path.find("$R") == std::string::npos)
      expected.emplace_back("volume1/" + e.path, e.sha256);
  }
  for (const Json::Value& f : ntfs_volume) {
    if (!f["folder"].asBool() && !f["deleted"].asBool())
      expected.emplace_back("volume2/" + f["path"].asString(), f["sha256"].asString());
  }
  ASSERT_FALSE(expected.empty());
  for (auto& [path, sha256] : expected) {
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_EQ(file_sha256(out + "/" + path), sha256) << path;
  }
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
    std::string env =
        "env -u VQ_CODEPAGE -u LC_ALL -u LC_CTYPE -u LANG XDG_CONFIG_HOME='" + temp_dir() + "' " + c.environment + " ";
    std::set<std::string> paths;
    for (const Json::Value& line : json_lines(run_with(env, "scan '" + image + "'")))
      paths.insert(line["path"].asString());
    EXPECT_TRUE(paths.count(c.expected)) << c.expected;
  }
}

// Links standing in the output folder where the image has a folder or a
// file lead nowhere: those items fail, the rest come back, and nothing is
// written where the links point.
TEST(KrtoolRun, LinksInTheOutputFolderAreNeverFollowed) {
  const std::string image = fixture_image("exfat/basic");
  const std::string outside = temp_dir() + "/outside";
  const std::string out = temp_dir() + "/linked_out";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  { std::ofstream(outside + "/target.jpg") << "keep"; }
  ASSERT_EQ(symlink(outside.c_str(), (out + "/Docs").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/target.jpg").c_str(), (out + "/photo.jpg").c_str()), 0);

  std::string printed = run("recover '" + image + "' --out '" + out + "'");
  for (const char* item : {"Docs\\\\readme.txt", "Docs\\\\Reports\\\\q1.csv", "photo.jpg"}) {
    EXPECT_NE(printed.find(std::string("\"failed_item\":\"C:\\\\") + item + "\""), std::string::npos) << item << "\n"
                                                                                                      << printed;
  }
  for (const auto& e : fixture_manifest("exfat/basic")) {
    if (e.path == "a" || e.path == "empty.txt") {
      EXPECT_EQ(file_sha256(out + "/" + e.path), e.sha256) << e.path;
    }
  }
  std::vector<std::string> outside_names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(outside))
    outside_names.push_back(entry.path().filename().string());
  EXPECT_EQ(outside_names, std::vector<std::string>{"target.jpg"});
  std::stringstream kept;
  kept << std::ifstream(outside + "/target.jpg").rdbuf();
  EXPECT_EQ(kept.str(), "keep");
}

// A raw region holding one sample of every kind at sector-aligned offsets,
// separated by filler: one carved file per sample, named by its offset and
// kind; each recovers as the sample followed by what lies before the next,
// but a ZIP package, which ends with its end record.
TEST(KrtoolRun, CarvesEverySampleOfARawRegion) {
  const std::string image = kr::testing::carving_image();
  const std::vector<kr::testing::carved_sample> layout = kr::testing::carving_layout();
  ASSERT_FALSE(layout.empty());
  std::set<std::string> names;
  for (const Json::Value& line : json_lines(run("scan '" + image + "' --raw")))
    if (line["op"].asInt() == data_insert_found_file)
      names.insert(line["name"].asString());
  std::set<std::string> expected;
  char name[64];
  for (const auto& s : layout) {
    std::snprintf(name, sizeof name, "%llx.%s", static_cast<unsigned long long>(s.offset), s.extension.c_str());
    expected.insert(name);
  }
  EXPECT_EQ(names, expected);

  const std::string out = temp_dir() + "/carved";
  int status = -1;
  std::string printed = run("recover '" + image + "' --raw --out '" + out + "'", &status);
  EXPECT_EQ(status, 0) << printed;
  std::ifstream in(image, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> samples;
  for (const auto& s : kr::testing::corpus_samples())
    samples[s.name] = s.bytes;
  for (size_t i = 0; i < layout.size(); ++i) {
    SCOPED_TRACE(layout[i].name);
    std::snprintf(name, sizeof name, "%llx.%s", static_cast<unsigned long long>(layout[i].offset),
                  layout[i].extension.c_str());
    std::ifstream file(out + "/carved/" + name, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.substr(0, samples[layout[i].name].size()), samples[layout[i].name]);
    if (kr::package_result_kind(layout[i].kind) == layout[i].kind) {
      EXPECT_EQ(got.size(), samples[layout[i].name].size());
    }
    // The extent runs to the next sample, the filler before it included.
    const uint64_t end = i + 1 < layout.size() ? layout[i + 1].offset : bytes.size();
    EXPECT_EQ(got, bytes.substr(layout[i].offset, end - layout[i].offset).substr(0, got.size()));
    EXPECT_GE(got.size(), samples[layout[i].name].size());
    EXPECT_LE(got.size(), end - layout[i].offset);
  }
}

// Folders the deep scan rebuilds from directory sectors come back inside
// --out and nowhere else, whatever their entries name: a wiped FAT32 image,
// and a raw region whose lost folder holds files with the long names ".."
// and "." (its clusters placed by two folders' "." entries).
TEST(KrtoolRun, RebuiltFoldersAreRecoveredInsideTheOutputFolder) {
  auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  auto entry = [&](const std::string& name, uint8_t attributes, uint16_t cluster, uint32_t size) {
    std::string e = name;
    e.resize(11, ' ');
    return e + static_cast<char>(attributes) + std::string(14, '\0') + le16(cluster) + le16(size & 0xFFFF) +
           le16(size >> 16);
  };
  // One long-name entry holding all of `name`, for the 8.3 entry `short_name`.
  auto long_name = [&](const std::u16string& name, std::string short_name) {
    short_name.resize(11, ' ');
    uint8_t sum = 0;
    for (char c : short_name)
      sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
    std::u16string chars = name + u'\0';
    chars.resize(13, u'\xFFFF');
    std::string e(1, '\x41');
    for (int i = 0; i < 5; ++i)
      e += le16(chars[i]);
    e += std::string("\x0F\0", 2) + static_cast<char>(sum);
    for (int i = 5; i < 11; ++i)
      e += le16(chars[i]);
    return e + le16(0) + le16(chars[11]) + le16(chars[12]);
  };
  std::string image(0x10000, '\0');
  std::string first = entry(".", 0x10, 10, 0) + entry("..", 0x10, 0, 0) + long_name(u"..", "DOTDOT~1") +
                      entry("DOTDOT~1", 0x20, 14, 5) + long_name(u".", "DOT~1") + entry("DOT~1", 0x20, 15, 5);
  image.replace(0x1000, first.size(), first);
  std::string second = entry(".", 0x10, 12, 0) + entry("..", 0x10, 0, 0);
  image.replace(0x2000, second.size(), second);
  image.replace(0x3000, 5, "upper");
  image.replace(0x3800, 5, "lower");
  const std::string hostile = temp_dir() + "/hostile.img";
  std::ofstream(hostile, std::ios::binary) << image;

  for (const std::string& source : {fixture_image("fat/fat32-wiped"), hostile}) {
    SCOPED_TRACE(source);
    const std::string parent = temp_dir();
    const std::string out = parent + "/out";
    run("recover '" + source + "' --raw --out '" + out + "'");
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(parent))
      beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"out"});
    std::multiset<std::string> contents, small_files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
      if (!e.is_regular_file())
        continue;
      contents.insert(file_sha256(e.path().string()));
      std::ifstream in(e.path(), std::ios::binary);
      small_files.insert(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    if (source == hostile) {
      EXPECT_EQ(small_files.count("upper"), 1u);
      EXPECT_EQ(small_files.count("lower"), 1u);
    } else {
      // Rebuilt folders keep their names and nesting below --out, where
      // items whose place on the volume is lost go: "Lost files".
      for (const auto& e : fixture_manifest("fat/fat32-wiped")) {
        if (e.path == "Docs\\Old\\notes.txt" || e.path == "Photos\\Grüße aus 日本 – Sommer.jpg") {
          EXPECT_EQ(contents.count(e.sha256), 1u) << e.path;
          std::string relative = e.path;
          std::replace(relative.begin(), relative.end(), '\\', '/');
          EXPECT_EQ(file_sha256(out + "/Lost files/" + relative), e.sha256) << e.path;
        }
      }
    }
  }
}

}  // namespace
}  // namespace krtool
