#include "install/core/payload_extractor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "install/core/setup_messages.h"
#include "install/core/setup_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using setup_testing::Damaged;
using setup_testing::FixtureItem;
using setup_testing::Make7z;
using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;
using Kind = FixtureItem::Kind;
namespace fs = std::filesystem;

struct FileFacts {
  unsigned mode = 0;
  time_t modified = 0;
  long modified_nsec = 0;
};

FileFacts Facts(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {static_cast<unsigned>(st.st_mode & 07777), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Every name below the folder, relative, sorted.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Some kilobytes that compress to a long stream.
std::string Noise(size_t size) {
  std::string bytes;
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    bytes.push_back(static_cast<char>(state >> 16));
  }
  return bytes;
}

class PayloadExtractorTest : public ::testing::Test {
 protected:
  int Extract(const std::vector<uint8_t>& payload) {
    const PayloadListing listing = ListPayload(payload, nullptr);
    if (listing.result != 0)
      return listing.result;
    return ExtractPayload(payload, folder(), listing.total_bytes, nullptr,
                          [this](int percent) { progress_.push_back(percent); });
  }
  std::string folder() const { return temp_ / "install"; }
  std::string path(const std::string& name) const { return folder() + "/" + name; }

  void SetUp() override { fs::create_directory(folder()); }

  ScopedTempFolder temp_;
  std::vector<int> progress_;
};

TEST_F(PayloadExtractorTest, FilesAndFoldersKeepTheirModesAndTimes) {
  const std::vector<uint8_t> payload = Make7z({{"bin", "", 0750, 1400000000, Kind::kFolder},
                                               {"bin/tool", "#!/bin/sh\n", 0755, 1400000100},
                                               {"readme", "hello\n", 0640, 1300000000},
                                               {"deep/er/file.bin", Noise(5000), 0600, 1200000000}},
                                              "lzma2");
  ASSERT_EQ(Extract(payload), 0);
  EXPECT_EQ(Tree(folder()),
            (std::vector<std::string>{"bin", "bin/tool", "deep", "deep/er", "deep/er/file.bin", "readme"}));
  struct Case {
    const char* name;
    unsigned mode;
    time_t modified;
  };
  const Case cases[] = {{"bin", 0750, 1400000000},
                        {"bin/tool", 0755, 1400000100},
                        {"readme", 0640, 1300000000},
                        {"deep/er/file.bin", 0600, 1200000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileFacts facts = Facts(path(c.name));
    EXPECT_EQ(facts.mode, c.mode);
    EXPECT_EQ(facts.modified, c.modified);
  }
  EXPECT_EQ(read_whole_file(path("deep/er/file.bin")), Noise(5000));
  EXPECT_EQ(Facts(path("deep")).mode, 0755u) << "folders the archive does not list";
  // Percentages rise to 100; zeros only mark steps without bytes.
  std::vector<int> percentages;
  std::copy_if(progress_.begin(), progress_.end(), std::back_inserter(percentages), [](int p) { return p > 0; });
  ASSERT_FALSE(percentages.empty());
  EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
  EXPECT_EQ(percentages.back(), 100);
}

TEST_F(PayloadExtractorTest, TheBuildsSolidBcj2PayloadUnpacks) {
  const std::string bytes = read_whole_file(VQ_SETUP_TEST_PAYLOAD);
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(Extract(std::vector<uint8_t>(bytes.begin(), bytes.end())), 0);
  EXPECT_EQ(Tree(folder()), (std::vector<std::string>{"Remover", "Utils", "Utils/cef", "Utils/cef/notes.txt",
                                                      "VaultiqMain", "data", "data/private.bin", "readme.txt"}));
  EXPECT_EQ(Facts(path("readme.txt")).modified, 981173106);
  EXPECT_EQ(Facts(path("Utils/cef")).mode, 0700u);
}

TEST_F(PayloadExtractorTest, UnsafeItemsRefuseThePayloadBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    FixtureItem item;
  };
  const Case cases[] = {
      {"a parent piece", {"../escape.txt", "x"}},
      {"a parent piece inside", {"a/../../escape.txt", "x"}},
      {"an absolute path", {(temp_ / "absolute.txt"), "x"}},
      {"a control character", {"line\nbreak", "x"}},
      {"a symbolic link", {"link", "/etc/passwd", 0777, 0, Kind::kLink}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> payload = Make7z({{"first.txt", "fine"}, c.item});
    EXPECT_EQ(ListPayload(payload, nullptr).result, kResultItemFailed);
    EXPECT_EQ(ExtractPayload(payload, folder(), 0, nullptr, {}), kResultItemFailed);
    EXPECT_FALSE(fs::exists(temp_ / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp_ / "absolute.txt"));
    fs::remove_all(folder());
    fs::create_directory(folder());
  }
}

TEST_F(PayloadExtractorTest, AnItemWithoutANameIsWrittenAsContent) {
  // 7-Zip's archive of its standard input: one item without a name.
  const std::string source = setup_testing::SourceDir();
  ASSERT_FALSE(source.empty());
  const std::string bytes = read_whole_file(source + "/install/testdata/nameless_item.7z");
  ASSERT_EQ(Extract(std::vector<uint8_t>(bytes.begin(), bytes.end())), 0);
  EXPECT_EQ(read_whole_file(path("[Content]")), "anonymous");
}

TEST_F(PayloadExtractorTest, ADamagedItemFailsTheRunAndLeavesNoHalfFile) {
  std::ofstream(path("second.txt")) << "the earlier version";
  const std::vector<uint8_t> payload =
      Damaged(Make7z({{"first.txt", "fine bytes"}, {"second.txt", "DAMAGED-HERE bytes"}}), "DAMAGED-HERE");
  EXPECT_EQ(Extract(payload), kResultItemFailed);
  EXPECT_EQ(read_whole_file(path("first.txt")), "fine bytes");
  EXPECT_EQ(read_whole_file(path("second.txt")), "the earlier version");
  EXPECT_EQ(Tree(folder()), (std::vector<std::string>{"first.txt", "second.txt"})) << "no temporary file left";
}

TEST_F(PayloadExtractorTest, DamagedOrMissingArchivesFail) {
  std::vector<uint8_t> stream = Make7z({{"big.bin", Noise(20000)}}, "lzma2");
  stream[200] ^= 0x55;
  EXPECT_EQ(Extract(stream), kResultItemFailed);
  EXPECT_FALSE(fs::exists(path("big.bin")));

  const std::vector<uint8_t> not_an_archive{'n', 'o', 't', ' ', '7', 'z'};
  EXPECT_EQ(ListPayload(not_an_archive, nullptr).result, kResultPayloadEmpty);
  EXPECT_EQ(ExtractPayload(not_an_archive, folder(), 0, nullptr, {}), kResultPayloadEmpty);
  EXPECT_EQ(ListPayload({}, nullptr).result, kResultPayloadEmpty);
}

TEST_F(PayloadExtractorTest, WritesNeverFollowLinksOrPassAFileInTheWay) {
  fs::create_directory(temp_ / "outside");
  fs::create_directory_symlink(temp_ / "outside", path("Utils"));
  EXPECT_EQ(Extract(Make7z({{"Utils/cef/host", "x"}})), kResultWriteFailed);
  EXPECT_TRUE(fs::is_empty(temp_ / "outside"));

  std::ofstream(path("data")) << "a file where a folder goes";
  EXPECT_EQ(Extract(Make7z({{"data/inner.txt", "x"}})), kResultWriteFailed);
  EXPECT_EQ(Extract(Make7z({{"data", "", 0755, 0, Kind::kFolder}})), kResultWriteFailed);
}

TEST_F(PayloadExtractorTest, AFileInUseIsReplacedWithoutDisturbingItsReader) {
  std::ofstream(path("VaultiqMain")) << "old program";
  const int reader = open(path("VaultiqMain").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(Extract(Make7z({{"VaultiqMain", "new program", 0755}})), 0);
  EXPECT_EQ(read_whole_file(path("VaultiqMain")), "new program");
  char old[32] = {};
  EXPECT_EQ(pread(reader, old, sizeof(old), 0), 11);
  EXPECT_STREQ(old, "old program");
  close(reader);
}

// An item's bytes are counted against the size its header declares: bytes
// beyond it, or too few by the end, fail the item like damaged data.
TEST_F(PayloadExtractorTest, AnItemDeliversExactlyItsDeclaredSize) {
  struct Case {
    const char* label;
    uint64_t declared;
    std::vector<std::string> pieces;  // what the archive hands over, in order; "!" a damaged read
    int result;
    std::string written;
  };
  const Case cases[] = {
      {"exactly the size", 10, {"0123", "456789"}, 0, "0123456789"},
      {"nothing for an empty item", 0, {}, 0, ""},
      {"one byte more", 10, {"0123", "4567890"}, kResultItemFailed, "0123"},
      {"bytes for an empty item", 0, {"x"}, kResultItemFailed, ""},
      {"one byte less", 10, {"0123", "45678"}, kResultItemFailed, "012345678"},
      {"a damaged read", 10, {"0123", "!"}, kResultItemFailed, "0123"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const std::string target = path(std::string("item-") + std::to_string(&k - cases));
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    size_t next = 0;
    auto read = [&](char* buffer, size_t size) -> int64_t {
      if (next == k.pieces.size())
        return 0;
      const std::string& piece = k.pieces[next++];
      if (piece == "!")
        return -1;
      EXPECT_LE(piece.size(), size);
      std::copy(piece.begin(), piece.end(), buffer);
      return static_cast<int64_t>(piece.size());
    };
    PayloadItem item;
    item.path = "item";
    item.size = k.declared;
    auto written = [](uint64_t) {};
    auto read_error = [] { return EIO; };
    EXPECT_EQ(CopyItemData(read, fd, item, nullptr, written, read_error), k.result);
    close(fd);
    EXPECT_EQ(read_whole_file(target), k.written);
  }
}

}  // namespace
