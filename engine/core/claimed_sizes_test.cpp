// Boot sectors that claim more sectors than their device holds (one changed
// field): the volume is read up to the device's end, and it lists and
// recovers what it did before the change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/le.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

// What a whole-volume scan of an image lists, and the sha256 of each live
// file recovered from it, by name.
struct Listing {
  std::set<std::tuple<std::u16string, uint64_t, bool>> files;
  std::map<std::u16string, std::string> recovered;
};

Listing scan_and_recover(const std::string& image) {
  Listing listing;
  testing::ScannedImage scanned(image);
  const std::string out = testing::temp_dir();
  int n = 0;
  for (const testing::Record& r : scanned.host.records_with(data_insert_file)) {
    listing.files.emplace(r.name, scanned.host.api.item_size(r.context), r.deleted);
    if (r.deleted)
      continue;
    const std::string destination = out + "/" + std::to_string(n++);
    if (scanned.host.api.recover_item(scanned.handle, r.context, vq::text::from_utf8(destination).c_str()))
      listing.recovered[r.name] = testing::file_sha256(destination);
  }
  return listing;
}

TEST(ClaimedVolumeSize, BeyondTheDeviceIsReadUpToItsEnd) {
  struct Case {
    const char* name;
    const char* fixture;
    uint64_t field;  // the 64-bit sector count in the boot sector
  } cases[] = {
      {"NTFS total sectors 2^34", "ntfs/rec4k", 0x28},
      {"exFAT VolumeLength 2^34", "exfat/basic", 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = testing::fixture_image(c.fixture);
    const std::string claimed = testing::temp_dir() + "/claimed.img";
    ASSERT_EQ(std::system(("cp '" + original + "' '" + claimed + "'").c_str()), 0);
    int fd = ::open(claimed.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint8_t count[8];
    store_le64(count, uint64_t{1} << 34);
    ASSERT_EQ(::pwrite(fd, count, sizeof count, static_cast<off_t>(c.field)), 8);
    ::close(fd);
    Listing before = scan_and_recover(original);
    Listing after = scan_and_recover(claimed);
    EXPECT_FALSE(before.files.empty());
    EXPECT_EQ(after.files, before.files);
    EXPECT_EQ(after.recovered, before.recovered);
    // The deep scan reads the sectors the device holds, not the claim.
    testing::ScannedImage deep(claimed, deep_scan_answer_run);
    EXPECT_TRUE(deep.scanned);
    EXPECT_EQ(deep.host.notify_codes().back(), deep_scan_complete);
  }
}

}  // namespace
}  // namespace kr
