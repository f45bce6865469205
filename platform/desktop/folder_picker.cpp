#include "platform/desktop/folder_picker.h"

#include <utility>

#include "platform/text/percent_decode.h"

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
  // A path never holds a zero byte.
  text::PercentDecoded path = text::percent_decode(uri);
  if (!path.well_formed || path.bytes.find('\0') != std::string::npos)
    return {};
  return std::move(path.bytes);
}

}  // namespace vq::platform
