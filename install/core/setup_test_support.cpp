#include "install/core/setup_test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/logfile/log_file.h"
#include "platform/window/window_styles.h"
#include "zuruva/testing/internal_messages.h"

namespace setup_testing {

std::string SourceDir() {
  const char* dir = std::getenv("VQ_SOURCE_DIR");
  if (!dir || !*dir) {
    ADD_FAILURE() << "VQ_SOURCE_DIR is not set: ctest sets it to the source tree; set it when running the test "
                     "by hand";
    return {};
  }
  return dir;
}

std::vector<uint8_t> Make7z(const std::vector<FixtureItem>& items, const char* compression) {
  std::vector<uint8_t> buffer(4u << 20);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_7zip(writer);
  archive_write_set_format_option(writer, "7zip", "compression", compression);
  if (archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(writer));
  for (const FixtureItem& item : items) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, item.name.c_str());
    archive_entry_set_mtime(entry, item.modified, 0);
    switch (item.kind) {
      case FixtureItem::Kind::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
        break;
      case FixtureItem::Kind::kFolder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case FixtureItem::Kind::kLink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, item.data.c_str());
        break;
    }
    archive_entry_set_perm(entry, item.mode);
    if (archive_write_header(writer, entry) != ARCHIVE_OK)
      throw std::runtime_error(archive_error_string(writer));
    if (item.kind == FixtureItem::Kind::kFile && !item.data.empty())
      archive_write_data(writer, item.data.data(), item.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  buffer.resize(used);
  return buffer;
}

std::vector<uint8_t> Damaged(std::vector<uint8_t> archive, const std::string& marker) {
  const auto at = std::search(archive.begin(), archive.end(), marker.begin(), marker.end());
  if (at == archive.end())
    throw std::runtime_error("marker not in the archive");
  *at ^= 0x20;
  return archive;
}

std::map<std::string, std::string> FreshHomeEnvironment(const std::string& home, const std::string& runtime,
                                                        const std::string& machine_settings) {
  return {{"HOME", home},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"XDG_CACHE_HOME", home + "/.cache"},
          {"XDG_RUNTIME_DIR", runtime},
          {"VQ_MACHINE_SETTINGS_DIR", machine_settings},
          {"VQ_WINDOW_BACKEND", "headless"},
          {"DISPLAY", ""}};
}

vq::win::RemoteWindow WaitForRemoteWindow(const char16_t* window_class) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (const vq::win::RemoteWindow window = vq::win::find_remote_window(window_class, nullptr))
      return window;
    if (std::chrono::steady_clock::now() > give_up)
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

namespace {

// How often a record ending in `message` stands in the CxLogger file at
// `path`.
int CountLogRecords(const std::string& path, std::u16string_view message) {
  std::ifstream file(path, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string record = vq::platform::utf16le_bytes(std::u16string(message) + u"\r\n");
  int count = 0;
  for (size_t at = log.find(record); at != std::string::npos; at = log.find(record, at + 1))
    ++count;
  return count;
}

}  // namespace

void CheckWindowRunAgainstOtherProcesses(WindowRun run) {
  // Fontconfig keeps its configuration until the process ends; under the
  // sanitizers that would turn the exit code into a leak report.
  std::ofstream(run.leak_suppressions) << "leak:libfontconfig.so\n";
  run.environment["LSAN_OPTIONS"] = "suppressions=" + run.leak_suppressions;
  vq::platform::testing::ChildProcess first(run.program, {}, run.environment);
  ASSERT_TRUE(first.started());
  vq::platform::ScopedEnv runtime;
  runtime.set("XDG_RUNTIME_DIR", run.environment["XDG_RUNTIME_DIR"].c_str());
  const vq::win::RemoteWindow window = WaitForRemoteWindow(run.window_class);
  ASSERT_TRUE(window) << "the window run serves its window";
  for (int twice = 0; twice < 2; ++twice)
    EXPECT_FALSE(vq::win::remote_post_message(window, zuruva::UIM_CAPTIONRECT, 0, vq::win::testing::kWildPointer));
  const std::vector<vq::win::RemoteWindow> windows = vq::win::testing::guess_remote_windows(first.pid());
  EXPECT_GT(windows.size(), 1u) << "the window and the windows around it";
  EXPECT_EQ(vq::win::testing::wild_posts_taken(
                windows, {vq::win::testing::kLayerMessages, zuruva::testing::kFrameworkMessages, kSetupMessages}),
            std::vector<std::string>{});
  ASSERT_TRUE(vq::win::remote_show_window(window, vq::win::SW_MINIMIZE));

  vq::platform::testing::ChildProcess second(run.program, {}, run.environment);
  EXPECT_EQ(second.wait(), 0) << "the second start ends at once";
  const std::optional<vq::win::RemoteWindowState> state = vq::win::remote_window_state(window);
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->iconic) << "restored by the second start";
  EXPECT_FALSE(first.wait_for(std::chrono::milliseconds(0))) << "the first run goes on";
  first.signal(SIGKILL);
  first.wait();

  EXPECT_EQ(CountLogRecords(run.log, u"[RemoteWindows] " + vq::win::testing::refusal_line(zuruva::UIM_CAPTIONRECT,
                                                                                          window, run.window_class)),
            1);
  EXPECT_EQ(CountLogRecords(run.log, run.second_start), 1);
}

}  // namespace setup_testing
