#include "officeviewer/office_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "officeviewer/page_canvas.h"
#include "officeviewer/viewer_settings.h"
#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

namespace vq::office::testing {

std::string office_fixture(const std::string& name) {
  const char* source = std::getenv("VQ_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tools/fixtures/office/" + name;
}

std::string read_file(const std::string& path) { return platform::read_whole_file(path); }

win::Image crop(const win::Image& screen, const win::Rect& rect) {
  win::Image out;
  out.width = std::max(rect.width(), 0);
  out.height = std::max(rect.height(), 0);
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      const int32_t sx = rect.left + x, sy = rect.top + y;
      if (sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height)
        out.pixels[static_cast<size_t>(y) * out.width + x] = screen.at(sx, sy);
    }
  }
  return out;
}

int dark_pixels(const win::Image& image, const win::Rect& rect) {
  int dark = 0;
  for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, image.height); ++y) {
    for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, image.width); ++x) {
      const uint32_t p = image.at(x, y);
      const uint32_t grey = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
      dark += grey < 128 ? 1 : 0;
    }
  }
  return dark;
}

win::Rect first_page_on_screen(const ViewRect& view, double page_width, double page_height) {
  const PageLayout layout = lay_out_pages({PageSize{page_width, page_height}}, view.right - view.left);
  const int32_t left = view.left + kPageMargin, top = view.top + static_cast<int32_t>(layout.tops[0]);
  return win::Rect{left, top, left + layout.page_width, top + layout.heights[0]};
}

win::Rect heading_area(const win::Rect& page, const double (&box)[4]) {
  auto at = [](int32_t from, int32_t size, double fraction) {
    return from + static_cast<int32_t>(std::lround(size * fraction));
  };
  return win::Rect{at(page.left, page.width(), box[0]), at(page.top, page.height(), box[1]),
                   at(page.left, page.width(), box[2]), at(page.top, page.height(), box[3])};
}

OfficeTest::OfficeTest() {
  env_.set("XDG_CACHE_HOME", (home_ / "cache").c_str());
  env_.set("XDG_CONFIG_HOME", (home_ / "config").c_str());
  env_.set("VQ_MACHINE_SETTINGS_DIR", (home_ / "machine").c_str());
  desk_ = std::make_unique<win::HeadlessDesktop>(win::HeadlessConfig{.manual_clock = false});
}

OfficeTest::~OfficeTest() {
  close_all_views();
  previewer_.reset();
}

void OfficeTest::SetUp() {
  std::string error;
  plugin_ = LoadedPlugin::load(&error);
  ASSERT_TRUE(plugin_) << error;
  previewer_ = std::make_unique<PreviewerWindow>(win::Rect{0, 0, 800, 700}, kNotifyMessage);
  ASSERT_TRUE(previewer_->hwnd());
}

IViewPlugin* OfficeTest::new_view(const ViewRect& rect) {
  IViewPlugin* view = plugin_->create();
  if (view == nullptr)
    return nullptr;
  views_.push_back(view);
  view->table->SetParent(view, previewer_->view_window(), &rect);
  view->table->SetOptions(view, kToken, kNotifyMessage);
  return view;
}

IViewPlugin* OfficeTest::show_path(const std::string& path, const std::u16string& extension) {
  IViewPlugin* view = new_view();
  const std::u16string wide = text::from_utf8(path);
  EXPECT_EQ(view->table->SetFilePath(view, wide.c_str(), 0), S_OK);
  EXPECT_EQ(view->table->SetExtension(view, extension.c_str()), S_OK);
  EXPECT_EQ(view->table->Show(view), S_OK);
  return view;
}

IViewPlugin* OfficeTest::show_stream(MemoryStream& stream, const std::u16string& extension) {
  IViewPlugin* view = new_view();
  EXPECT_EQ(view->table->SetStream(view, stream.stream(), 0), S_OK);
  EXPECT_EQ(view->table->SetExtension(view, extension.c_str()), S_OK);
  EXPECT_EQ(view->table->Show(view), S_OK);
  return view;
}

::testing::AssertionResult OfficeTest::wait_for_notifications(size_t count) {
  if (previewer_->wait_for_notifications(count, kPatience))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << kPatience.count() << " ms for " << count
                                       << " notifications, got " << notifications().size();
}

void OfficeTest::close_all_views() {
  for (IViewPlugin* view : views_) {
    view->table->Close(view);
    view->table->Release(view);
  }
  views_.clear();
  if (plugin_) {
    EXPECT_TRUE(plugin_->wait_until_unloadable(kPatience)) << "workers still running";
  }
}

void OfficeTest::use_fake_converter() {
  const char* source = std::getenv("VQ_SOURCE_DIR");
  set_machine_setting(u"converterPath",
                      std::string(source ? source : ".") + "/officeviewer/testdata/fake-converter.sh");
  fake_log_ = home_ / "fake";
  std::filesystem::create_directories(fake_log_);
  env_.set("VQ_FAKE_LOG", fake_log_.c_str());
}

void OfficeTest::set_machine_setting(const char16_t* name, uint32_t value) {
  ASSERT_EQ(platform::SettingsStore::local_machine().set_dword(kOfficeViewerSettingsKey, name, value),
            platform::SettingsStatus::Ok);
}

void OfficeTest::set_machine_setting(const char16_t* name, const std::string& value) {
  ASSERT_EQ(platform::SettingsStore::local_machine().set_string(kOfficeViewerSettingsKey, name, text::from_utf8(value)),
            platform::SettingsStatus::Ok);
}

std::vector<int> OfficeTest::job_processes() const {
  const std::string mark = "TMPDIR=" + temporary_folder() + "/office-";
  std::vector<int> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0 || pid == ::getpid())
      continue;
    // A zombie's environment reads empty: it runs no more.
    const std::string environment = read_file(entry.path().string() + "/environ");
    for (size_t at = 0; at < environment.size(); at = environment.find('\0', at) + 1) {
      if (environment.compare(at, mark.size(), mark) == 0) {
        pids.push_back(pid);
        break;
      }
      if (environment.find('\0', at) == std::string::npos)
        break;
    }
  }
  return pids;
}

::testing::AssertionResult OfficeTest::wait_until_no_job_process() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<int> left = job_processes();
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = job_processes();
  }
  if (left.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << left.size() << " processes of the job still run, the first " << left[0];
}

std::string OfficeTest::temporary_folder() const { return platform::private_temp_folder(); }

std::vector<std::string> OfficeTest::temporary_entries() const {
  std::vector<std::string> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(temporary_folder(), error))
    entries.push_back(entry.path().filename().string());
  return entries;
}

}  // namespace vq::office::testing
