// The engine boundary: initialize's codes, the entry points' failure results
// and buffer protocols, and the library loaded by path as a host loads it.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/volume_handle.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"

#include "engine/core/exports.h"

namespace kr {
namespace {

using testing::FakeHost;

TEST(Boundary, InitializeChecksTheTableBeforeUsingIt) {
  struct Case {
    const char* name;
    void (*damage)(HostCallbacks&);
    bool null_api;
    int expected;
  } cases[] = {
      {"complete", [](HostCallbacks&) {}, false, 1},
      {"no deep-scan question is fine", [](HostCallbacks& h) { h.waitfor_deep_scan = nullptr; }, false, 1},
      {"no log", [](HostCallbacks& h) { h.log = nullptr; }, false, -1},
      {"no data", [](HostCallbacks& h) { h.data = nullptr; }, false, -1},
      {"no free", [](HostCallbacks& h) { h.free = nullptr; }, false, -1},
      {"no host_error", [](HostCallbacks& h) { h.host_error = nullptr; }, false, -1},
      {"no api", [](HostCallbacks&) {}, true, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    c.damage(host.callbacks);
    EngineApi* api = c.null_api ? nullptr : &host.api;
    EXPECT_EQ(initialize(&host.callbacks, api), c.expected);
    if (c.expected == 1) {
      EXPECT_NE(host.api.open_volume, nullptr);
      EXPECT_NE(host.api.deep_scan_enabled, nullptr);
    } else if (api) {
      EXPECT_EQ(host.api.open_volume, nullptr);  // nothing filled
    }
  }
  EXPECT_EQ(initialize(nullptr, nullptr), 0);
}

TEST(Boundary, AFailedInitializeKeepsTheEarlierHost) {
  FakeHost good;
  ASSERT_EQ(good.initialize(), 1);
  HostCallbacks broken = good.callbacks;
  broken.log = nullptr;
  EngineApi api{};
  EXPECT_EQ(initialize(&broken, &api), -1);
  // The engine still reports to the complete table.
  good.api.recover_item(nullptr, nullptr, u"x");
  EXPECT_EQ(good.notify_codes(), (std::vector<int>{recovery_begin, recovery_abort}));
}

TEST(Boundary, NullArgumentsGiveTheFailureResults) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  EngineApi& a = host.api;
  testing::TestController ctl;
  EXPECT_FALSE(a.start_scan(nullptr, u"C:", false, &ctl, nullptr));
  EXPECT_EQ(a.item_size(nullptr), 0u);
  EXPECT_EQ(a.fs_kind(nullptr), 0);
  EXPECT_EQ(a.volume_descriptors(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(a.volume_start(nullptr), 0u);
  EXPECT_EQ(a.open_raw(0, 0, 4096), nullptr);
  EXPECT_EQ(a.item_name(nullptr), nullptr);
  char buf[8];
  EXPECT_EQ(a.item_extents_json(nullptr, nullptr, buf, sizeof buf), -1);
  char16_t wbuf[8];
  EXPECT_EQ(a.item_path(nullptr, nullptr, wbuf, 8), 0);
  EXPECT_FALSE(a.deep_scan_enabled(nullptr));
  a.close_volume(nullptr);
  EXPECT_FALSE(a.recover_item(nullptr, nullptr, u"/tmp/x"));
  EXPECT_EQ(host.notify_codes(), (std::vector<int>{recovery_begin, recovery_abort}));
}

// A handle over a test volume whose one file has the given runs.
struct Fixture {
  FakeHost host;
  int fd = -1;
  volume_handle* handle = nullptr;
  std::shared_ptr<testing::PlainFile> file;

  explicit Fixture(uint64_t size) {
    EXPECT_EQ(host.initialize(), 1);
    std::string image = testing::write_temp_file("vol.img", std::string(64 * 1024, 'v'));
    fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    handle = new volume_handle();
    auto vol = std::make_unique<testing::TestVolume>(fd, 0, 4096, 512, 64 * 1024);
    vol->root = testing::plain_folder(u"C:");
    file = testing::plain_file(u"report.docx", size);
    file->runs = {{2, 1}, {5, 1}};
    testing::link(vol->root, file);
    handle->volume = std::move(vol);
    testing::TestController ctl;
    EXPECT_TRUE(host.api.start_scan(handle, u"C:", false, &ctl, nullptr));
  }
  ~Fixture() {
    host.api.close_volume(handle);
    close(fd);
  }
};

TEST(Boundary, ExtentsBufferProtocol) {
  Fixture f(5000);
  const std::string expected = "[{\"o\":8192, \"l\":4096},{\"o\":20480, \"l\":904}]";
  const uint32_t n = static_cast<uint32_t>(expected.size());
  std::string buf(n + 8, '#');
  EXPECT_EQ(f.host.api.item_extents_json(f.handle, f.file.get(), buf.data(), 0), static_cast<int>(n + 1));
  EXPECT_EQ(f.host.api.item_extents_json(f.handle, f.file.get(), buf.data(), n), 1);
  EXPECT_EQ(buf[0], '#');  // untouched
  EXPECT_EQ(f.host.api.item_extents_json(f.handle, f.file.get(), buf.data(), n + 1), 0);
  EXPECT_EQ(std::string(buf.c_str()), expected);
}

TEST(Boundary, PathCountProtocol) {
  Fixture f(10);
  const std::u16string expected = u"C:\\report.docx";
  int needed = static_cast<int>(expected.size() + 1);
  std::u16string buf(needed, u'#');
  EXPECT_EQ(f.host.api.item_path(f.handle, f.file.get(), buf.data(), needed - 1), needed);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(f.host.api.item_path(f.handle, f.file.get(), buf.data(), needed), needed);
  EXPECT_EQ(std::u16string(buf.c_str()), expected);
  EXPECT_EQ(f.host.api.item_size(f.file.get()), 10u);
  EXPECT_EQ(std::u16string(f.host.api.item_name(f.file.get())), u"report.docx");
}

TEST(Boundary, RecoveryEventsAndExclusiveDestination) {
  Fixture f(5000);
  std::string dest = testing::temp_dir() + "/out.bin";
  std::u16string wdest(dest.begin(), dest.end());
  EXPECT_TRUE(f.host.api.recover_item(f.handle, f.file.get(), wdest.c_str()));
  EXPECT_EQ(f.host.notify_codes(), (std::vector<int>{recovery_begin, recovery_complete}));
  f.host.clear();
  EXPECT_FALSE(f.host.api.recover_item(f.handle, f.file.get(), wdest.c_str()));
  EXPECT_EQ(f.host.host_errors(), std::vector<int>{host_error_destination_exists});
  ASSERT_EQ(f.host.events.back().kind, testing::Event::notify);
  EXPECT_EQ(f.host.events.back().code, recovery_complete);
  EXPECT_EQ(f.host.events.back().value, 17.0f);  // EEXIST
}

TEST(Boundary, AfterShutDownNothingIsReported) {
  Fixture f(10);
  shut_down();
  f.host.clear();
  EXPECT_FALSE(f.host.api.recover_item(f.handle, nullptr, u"x"));
  EXPECT_TRUE(f.host.events.empty());
  EXPECT_EQ(f.host.api.item_size(f.file.get()), 10u);  // entry points still work
}

TEST(Boundary, TheSharedLibraryExportsExactlyTheTwoEntries) {
  // Tests and the library share the build's one output folder.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string path = std::string(exe);
  path = path.substr(0, path.rfind('/') + 1) + "libKr.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto init = reinterpret_cast<kr_initialize_fn>(dlsym(lib, "initialize"));
  auto shut = reinterpret_cast<kr_shut_down_fn>(dlsym(lib, "shut_down"));
  ASSERT_NE(init, nullptr);
  ASSERT_NE(shut, nullptr);
  EXPECT_EQ(dlsym(lib, "_ZN2kr9detect_fsEPKh"), nullptr);  // internals stay hidden
  FakeHost host;
  EXPECT_EQ(init(&host.callbacks, &host.api), 1);
  testing::TestController ctl;
  EXPECT_EQ(host.api.open_volume(u'Q', &ctl), nullptr);
  EXPECT_TRUE(host.logged(u"打开失败"));
  shut();
  dlclose(lib);
}

}  // namespace
}  // namespace kr
