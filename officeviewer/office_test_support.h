// Test support of the plug-in's tests: a fixture that loads
// libOfficeViewer.so into a previewer on the headless desktop (real clock),
// with private temporary, configuration and machine-settings folders, and the
// helpers the tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "officeviewer/testing/previewer_host.h"
#include "officeviewer/view_plugin.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/window/headless_desktop.h"

namespace vq::office::testing {

inline constexpr uint32_t kNotifyMessage = 0x8000 + 0x321;
inline constexpr uint64_t kToken = 0x1234'5678'9ABC'DEF0;
// Every wait for the plug-in ends by then; a conversion takes seconds.
inline constexpr std::chrono::milliseconds kPatience{120'000};

// A file of tools/fixtures/office.
std::string office_fixture(const std::string& name);
std::string read_file(const std::string& path);

// The screen's pixels inside `rect` (screen coordinates).
win::Image crop(const win::Image& screen, const win::Rect& rect);
// Pixels of `image` inside `rect` whose grey value is below 128.
int dark_pixels(const win::Image& image, const win::Rect& rect);

// The first page's rectangle on the screen when a view at `view` (in the
// previewer window at the screen's origin) shows pages of this size.
win::Rect first_page_on_screen(const ViewRect& view, double page_width, double page_height);
// The part of `page` the fractions (left, top, right, bottom) of a manifest's
// heading box cover.
win::Rect heading_area(const win::Rect& page, const double (&box)[4]);

class OfficeTest : public ::testing::Test {
 protected:
  OfficeTest();
  ~OfficeTest() override;
  void SetUp() override;

  // A view with parent, rectangle and options set.
  IViewPlugin* new_view(const ViewRect& rect = kViewRect);
  // Shows `path` or the stream (with `extension`) in a new view; S_OK expected.
  IViewPlugin* show_path(const std::string& path, const std::u16string& extension);
  IViewPlugin* show_stream(MemoryStream& stream, const std::u16string& extension);
  // The notifications so far.
  const std::vector<Notification>& notifications() const { return previewer_->notifications(); }
  ::testing::AssertionResult wait_for_notifications(size_t count);
  // Closes and releases every view, then waits until the library may go.
  void close_all_views();

  // The converter is tools/…/fake-converter.sh, logging into fake_log().
  void use_fake_converter();
  std::string fake_log(const std::string& name) const { return read_file(fake_log_ + "/" + name); }
  void set_machine_setting(const char16_t* name, uint32_t value);
  void set_machine_setting(const char16_t* name, const std::string& value);

  // Processes other than this one that run with a job folder as their
  // temporary folder: the converter and whatever it started.
  std::vector<int> job_processes() const;
  ::testing::AssertionResult wait_until_no_job_process();

  // Files and folders left in the user's temporary folder.
  std::vector<std::string> temporary_entries() const;
  std::string temporary_folder() const;

  static constexpr ViewRect kViewRect{20, 30, 620, 630};
  platform::ScopedTempFolder home_;
  platform::ScopedEnv env_;
  std::unique_ptr<win::HeadlessDesktop> desk_;
  std::optional<LoadedPlugin> plugin_;
  std::unique_ptr<PreviewerWindow> previewer_;
  std::vector<IViewPlugin*> views_;

 private:
  std::string fake_log_;
};

}  // namespace vq::office::testing
