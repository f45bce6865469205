// Asking the user for a folder, in place of the shell's folder dialog.
//
// A FolderPicker shows the desktop's own folder chooser and blocks its
// thread until the user chose a folder or cancelled it; window code calls
// it from a helper thread while its own loop keeps running. The desktop
// picker asks the desktop portal (org.freedesktop.portal.FileChooser on the
// session bus) and, when no portal answers, zenity; tests put their own
// picker in its place. Pickers hold no state between calls; any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vq::platform {

struct FolderPickRequest {
  std::string title;         // UTF-8, in the user's language
  std::string start_folder;  // shown first; empty: the chooser's own choice
  // The owner as the portal names windows ("x11:<hex id>"); empty: none.
  std::string parent_window;
};

enum class FolderPickStatus {
  chosen,       // `folder` holds the absolute path
  cancelled,    // the user closed the chooser without a folder
  unavailable,  // no chooser could be shown (no portal, no zenity, a failure)
};

struct FolderPickResult {
  FolderPickStatus status = FolderPickStatus::unavailable;
  std::string folder;
};

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  virtual FolderPickResult pick(const FolderPickRequest& request) = 0;
};

// The portal on the bus at `bus_address` (empty: the session bus of the
// environment).
std::unique_ptr<FolderPicker> make_portal_folder_picker(std::string bus_address = {});
// zenity's folder selection; `program` is a path or a name searched in PATH.
// It runs with a UTF-8 character set whatever the locale's, and a zenity
// that cannot open the display is unavailable, not cancelled.
std::unique_ptr<FolderPicker> make_zenity_folder_picker(std::string program = "zenity");
// The portal, then zenity when the portal is unavailable.
std::unique_ptr<FolderPicker> make_desktop_folder_picker();

// The local path of a "file://" URI with its %XX escapes decoded; empty for
// any other URI, a host other than "localhost", an escape that is not two
// hexadecimal digits, or a path holding a NUL.
std::string path_from_file_uri(std::string_view uri);

}  // namespace vq::platform
