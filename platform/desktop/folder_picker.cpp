#include "platform/desktop/folder_picker.h"

#include "platform/text/hex_digit.h"

namespace vq::platform {
namespace {

// The portal first; zenity only when no portal could show a chooser, so a
// user who cancelled is not asked twice.
class DesktopFolderPicker final : public FolderPicker {
 public:
  FolderPickResult pick(const FolderPickRequest& request) override {
    FolderPickResult result = make_portal_folder_picker()->pick(request);
    if (result.status != FolderPickStatus::unavailable)
      return result;
    return make_zenity_folder_picker()->pick(request);
  }
};

}  // namespace

std::unique_ptr<FolderPicker> make_desktop_folder_picker() { return std::make_unique<DesktopFolderPicker>(); }

std::string path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme)
    return {};
  uri.remove_prefix(kScheme.size());
  if (uri.substr(0, 9) == "localhost")
    uri.remove_prefix(9);
  if (uri.empty() || uri.front() != '/')
    return {};
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    const int high = i + 2 < uri.size() ? text::hex_digit_value(uri[i + 1]) : -1;
    const int low = i + 2 < uri.size() ? text::hex_digit_value(uri[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0))
      return {};
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

}  // namespace vq::platform
