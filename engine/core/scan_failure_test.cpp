// How scans end when memory runs out, on every file system: each failure
// becomes host_error 3 and the abort event of the stage it happened in, and
// the deep stage is the same for every file system.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/allocation.h"
#include "engine/core/volume_handle.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

// A fixture image opened whole through the engine's table, as a host opens it.
class OpenedImage {
 public:
  OpenedImage(testing::FakeHost& host, const std::string& fixture) : host_(host) {
    fd_ = ::open(testing::fixture_image(fixture).c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t start = 0;
    testing::TestController open_ctl;
    handle_ = host.api.open_descriptor(fd_, fd_, fd_, &start, 0, &open_ctl);
    host.clear();
  }
  ~OpenedImage() {
    host_.api.close_volume(handle_);
    ::close(fd_);
  }
  volume_handle* handle() const { return handle_; }

 private:
  testing::FakeHost& host_;
  int fd_ = -1;
  volume_handle* handle_ = nullptr;
};

const char* const kFixtures[] = {"ntfs/basic", "fat/fat16", "fat/fat32", "exfat/basic"};

TEST(OutOfMemory, AQuickScanEndsWithHostError3AndItsAbortOnEveryFileSystem) {
  struct Case {
    const char* fixture;
    allocation_site site;
    bool scan_result;  // FAT answers true once the path is split
  } cases[] = {
      {"ntfs/basic", allocation_site::collector, false},     {"ntfs/basic", allocation_site::root_folder, false},
      {"ntfs/basic", allocation_site::sector_bitmap, false}, {"fat/fat16", allocation_site::fat, true},
      {"fat/fat16", allocation_site::sector_bitmap, true},   {"fat/fat32", allocation_site::root_folder, true},
      {"exfat/basic", allocation_site::fat, false},          {"exfat/basic", allocation_site::sector_bitmap, false},
      {"exfat/basic", allocation_site::root_folder, false},
  };
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": the " + allocation_site_name(c.site));
    OpenedImage image(host, c.fixture);
    ASSERT_NE(image.handle(), nullptr);
    testing::TestController ctl;
    refuse_allocations_for_testing refuse(c.site);
    EXPECT_EQ(host.api.start_scan(image.handle(), u"C:\\", true, &ctl, &ctl), c.scan_result);
    EXPECT_EQ(host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_abort}));
    EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_no_memory});
    EXPECT_TRUE(host.records.empty());
  }
}

TEST(OutOfMemory, AThrowingAllocationInAScanIsReportedAtTheBoundary) {
  // Memory that runs out where no scan step tests for it still reaches the
  // host as host_error 3 and smart_scan_abort, never as a silent failure.
  class ThrowingVolume : public testing::TestVolume {
   public:
    ThrowingVolume() : TestVolume(0, 0, 4096, 512, 1 << 20) {}
    bool scan(std::shared_ptr<tagFolderInfo>*, const char16_t*) override { throw std::bad_alloc(); }
  };
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  volume_handle handle;
  handle.volume = std::make_unique<ThrowingVolume>();
  testing::TestController ctl;
  EXPECT_FALSE(host.api.start_scan(&handle, nullptr, false, &ctl, &ctl));
  EXPECT_EQ(host.notify_codes(), std::vector<int>{smart_scan_abort});
  EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_no_memory});
}

TEST(DeepStage, EveryFileSystemFollowsTheSameSteps) {
  struct Case {
    const char* name;
    int answer;
    std::optional<allocation_site> refused;
    std::vector<int> events;
    std::vector<int> host_errors;
    int cancels;
  } cases[] = {
      {"run",
       deep_scan_answer_run,
       std::nullopt,
       {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_complete},
       {},
       0},
      {"run without a driver: abort, then complete",
       deep_scan_answer_run,
       allocation_site::deep_scan_driver,
       {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_abort, deep_scan_complete},
       {host_error_no_memory},
       0},
      {"run without a read buffer: abort, then complete",
       deep_scan_answer_run,
       allocation_site::deep_scan_buffer,
       {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_abort, deep_scan_complete},
       {host_error_no_memory},
       0},
      {"stop", deep_scan_answer_stop, std::nullopt, {smart_scan_start, smart_scan_complete}, {}, 1},
      {"finish", deep_scan_answer_finish, std::nullopt, {smart_scan_start, smart_scan_complete}, {}, 0},
  };
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const char* fixture : kFixtures) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fixture) + ": " + c.name);
      OpenedImage image(host, fixture);
      ASSERT_NE(image.handle(), nullptr);
      host.deep_scan_answer = c.answer;
      testing::TestController ctl;
      std::optional<refuse_allocations_for_testing> refuse;
      if (c.refused)
        refuse.emplace(*c.refused);
      EXPECT_TRUE(host.api.start_scan(image.handle(), u"C:\\", true, &ctl, &ctl));
      EXPECT_EQ(host.stage_events(), c.events);
      EXPECT_EQ(host.host_errors(), c.host_errors);
      EXPECT_EQ(ctl.cancel_calls, c.cancels);
    }
  }
}

TEST(DeepStage, ARawRegionWithoutADriverOrBufferEndsItsScan) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  int fd = ::open(testing::fixture_image("fat/fat16").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  volume_handle* raw = host.api.open_raw(fd, 0, 1 << 20);
  ASSERT_NE(raw, nullptr);
  testing::TestController ctl;
  for (allocation_site site : {allocation_site::deep_scan_driver, allocation_site::deep_scan_buffer}) {
    SCOPED_TRACE(allocation_site_name(site));
    host.clear();
    {
      refuse_allocations_for_testing refuse(site);
      EXPECT_FALSE(host.api.start_scan(raw, nullptr, true, &ctl, &ctl));
    }
    EXPECT_EQ(host.notify_codes(), (std::vector<int>{deep_scan_start, deep_scan_abort}));
    EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_no_memory});
  }
  host.clear();
  EXPECT_TRUE(host.api.start_scan(raw, nullptr, true, &ctl, &ctl));
  EXPECT_EQ(host.stage_events(), (std::vector<int>{deep_scan_start, deep_scan_complete}));
  host.api.close_volume(raw);
  ::close(fd);
}

}  // namespace
}  // namespace kr
