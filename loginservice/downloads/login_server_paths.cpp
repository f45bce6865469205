#include "loginservice/downloads/login_server_paths.h"

#include "platform/folders/folders.h"
#include "platform/text/utf.h"

std::u16string GetLoginServerDataPath(std::u16string_view relative) {
  const std::string base = vq::platform::xdg_data_home();
  if (base.empty())
    return {};
  const std::string folder = vq::platform::join_path(vq::platform::join_path(base, "NuvLoginServer"), "data");
  if (!vq::platform::ensure_private_folder(folder))
    return {};
  if (relative.empty())
    return vq::text::from_utf8(folder);
  return vq::text::from_utf8(vq::platform::join_path(folder, vq::text::to_utf8(relative)));
}
