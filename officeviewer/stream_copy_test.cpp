#include "officeviewer/stream_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "officeviewer/testing/previewer_host.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::office {
namespace {

using testing::MemoryStream;

TEST(StreamCopy, CopiesWholeStreamsPrivatelyAndRefusesWhatItCannotCopyWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<uint64_t> claimed_size;
    std::optional<int> failing_read;
    uint64_t limit;
    CopyOutcome outcome;
  };
  const std::string two_pieces((1u << 20) + 5, 'd');  // more than one piece of the copy
  const Case cases[] = {
      {"small", "document bytes", std::nullopt, std::nullopt, 100, CopyOutcome::copied},
      {"empty", "", std::nullopt, std::nullopt, 100, CopyOutcome::copied},
      {"two pieces", two_pieces, std::nullopt, std::nullopt, two_pieces.size(), CopyOutcome::copied},
      {"exactly the limit", "12345", std::nullopt, std::nullopt, 5, CopyOutcome::copied},
      {"its size is above the limit", "12345", 6, std::nullopt, 5, CopyOutcome::too_large},
      {"it holds more than the limit", "123456", 3, std::nullopt, 5, CopyOutcome::too_large},
      {"it holds more than its size says", two_pieces, 10, std::nullopt, 1u << 20, CopyOutcome::too_large},
      {"the first read fails", "abc", std::nullopt, 0, 100, CopyOutcome::read_failed},
      {"a later read fails", two_pieces, std::nullopt, 1, two_pieces.size(), CopyOutcome::read_failed},
  };
  platform::ScopedTempFolder temp;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    if (c.claimed_size)
      stream.claim_size(*c.claimed_size);
    if (c.failing_read)
      stream.fail_reads_from(*c.failing_read);
    const std::string path = temp / ("copy" + std::to_string(n++) + ".docx");
    EXPECT_EQ(copy_stream_to_new_file(stream.stream(), path, c.limit), c.outcome);
    if (c.outcome == CopyOutcome::copied) {
      EXPECT_EQ(platform::read_whole_file(path), c.bytes);
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << "a failed copy is removed";
    }
  }
}

TEST(StreamCopy, NeverWritesOverOrThroughWhatIsThere) {
  platform::ScopedTempFolder temp;
  const std::string existing = temp / "existing.docx", target = temp / "target", link = temp / "link.docx";
  { std::ofstream(existing) << "keep"; }
  { std::ofstream(target) << "keep too"; }
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  for (const std::string& path : {existing, link}) {
    SCOPED_TRACE(path);
    MemoryStream stream("new bytes");
    EXPECT_EQ(copy_stream_to_new_file(stream.stream(), path, 100), CopyOutcome::write_failed);
  }
  EXPECT_EQ(platform::read_whole_file(existing), "keep");
  EXPECT_EQ(platform::read_whole_file(target), "keep too");
  EXPECT_EQ(copy_stream_to_new_file(nullptr, temp / "none", 100), CopyOutcome::read_failed);
}

}  // namespace
}  // namespace vq::office
