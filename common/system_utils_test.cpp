#include "common/system_utils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using vq::platform::ScopedTempFolder;

class SharedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  ScopedTempFolder temp_;
};

TEST_F(SharedMemoryTest, AnEmptySizeOrNameKeepsTheEarlierBlock) {
  SharedMemory memory;
  EXPECT_EQ(memory.Map(), nullptr);  // nothing created yet
  ASSERT_TRUE(memory.Create(4, u"VaultiqMainThumbRenderIpcFM"));
  std::memcpy(memory.Map(), "json", 4);
  EXPECT_FALSE(memory.Create(0, u"other"));
  EXPECT_FALSE(memory.Create(8, u""));
  EXPECT_EQ(memory.GetSize(), 4u);
  EXPECT_EQ(memory.GetName(), u"VaultiqMainThumbRenderIpcFM");
  EXPECT_EQ(std::memcmp(memory.Map(), "json", 4), 0);

  SharedMemory reader;
  EXPECT_FALSE(reader.Open(u"VaultiqMainThumbRenderIpcFM", 3));  // larger than the reader takes
  ASSERT_TRUE(reader.Open(u"VaultiqMainThumbRenderIpcFM", 4));
  EXPECT_EQ(std::memcmp(reader.Map(), "json", 4), 0);
}

TEST(CopyStringToBuffer, TheTextAndOneZeroMore) {
  uint32_t length = 0;
  std::unique_ptr<char[]> buffer = CopyStringToBuffer("abc", &length);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(buffer.get(), "abc", 4), 0);
  buffer = CopyStringToBuffer("", &length);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(RunProcessAndWait, ExitCodesAndAProgramThatOutlivesTheWait) {
  uint32_t exit_code = 77;
  EXPECT_EQ(RunProcessAndWait(u"/bin/sh", {u"-c", u"exit 3"}, 0, kWaitInfinite, &exit_code), 1);
  EXPECT_EQ(exit_code, 3u);
  exit_code = 77;
  EXPECT_EQ(RunProcessAndWait(u"/nonexistent/tool", {}, 0, 1000, &exit_code), 1);
  EXPECT_EQ(exit_code, 77u);  // nothing ran

  ScopedTempFolder temp;
  const std::string gate = temp / "gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  // Blocks opening the gate until the test opens it.
  EXPECT_EQ(RunProcessAndWait(u"/bin/sh", {u"-c", u"cat \"$0\"", vq::text::from_utf8(gate)}, 0, 0, &exit_code), 1);
  EXPECT_EQ(exit_code, kStillActive);
  const int in = ::open(gate.c_str(), O_WRONLY);  // the program is still there to open the other end
  ASSERT_GE(in, 0);
  ::close(in);
}

TEST(WindowUtilities, ForceForegroundRestoresShowsAndActivates) {
  vq::win::HeadlessDesktop desktop;
  using namespace vq::win;
  register_class(WndClass{0, def_window_proc, {}, u"ForegroundTest"});
  const Hwnd a = create_window_ex(0, u"ForegroundTest", u"a", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, Hwnd{}, 0, nullptr);
  const Hwnd b = create_window_ex(0, u"ForegroundTest", u"b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, Hwnd{},
                                  0, nullptr);
  show_window(a, SW_MINIMIZE);
  show_window(b, SW_SHOW);
  ASSERT_TRUE(is_iconic(a));
  ASSERT_EQ(get_active_window(), b);

  ForceForegroundWindow(a);
  EXPECT_FALSE(is_iconic(a));
  EXPECT_TRUE(is_window_visible(a));
  EXPECT_EQ(get_foreground_window(), a);
  EXPECT_EQ(get_active_window(), a);
  EXPECT_EQ(window_from_point(Point{50, 50}), a);  // on top of b
  ForceForegroundWindow(Hwnd{});                   // nothing to do

  EXPECT_TRUE(SetWindowAppUserModelId(a, u"14ACA47A-E964-4403-92B5-3647474C17D3"));
  destroy_window(a);
  EXPECT_FALSE(SetWindowAppUserModelId(a, u"14ACA47A-E964-4403-92B5-3647474C17D3"));
}

TEST(SystemFacts, DiskNumbersAndThe64BitTest) {
  ScopedTempFolder temp;
  std::ofstream(temp / "disk.img") << "d";
  setenv("VQ_DEVICE_MAP", ("PhysicalDrive2=" + (temp / "disk.img") + ";E=" + (temp / "disk.img")).c_str(), 1);
  EXPECT_EQ(GetStorageDeviceNumber(u"\\\\.\\E:"), 2);
  EXPECT_EQ(GetStorageDeviceNumber(u"\\\\.\\F:"), -1);
  unsetenv("VQ_DEVICE_MAP");
  EXPECT_TRUE(IsNative64BitProcess());
}

}  // namespace
