#include "remover/self_copy.h"

#include "platform/fd/small_file.h"
#include "platform/folders/folders.h"
#include "platform/privilege/spawn.h"
#include "platform/text/utf.h"

namespace {

bool CopyProgram(const std::string& from, const std::string& to) {
  return vq::platform::copy_file_whole(from, to, 0700).ok();
}

}  // namespace

bool RunFromTemporaryCopy(const std::string& running, const std::string& temp_folder,
                          const std::vector<std::string>& arguments) {
  if (running.empty() || temp_folder.empty())
    return false;
  const std::string target = vq::platform::join_path(temp_folder, kRemoverCopyName);
  if (vq::text::equals_ignore_case(vq::text::from_utf8(running), vq::text::from_utf8(target)))
    return false;
  if (!CopyProgram(running, target))
    return false;
  return vq::platform::spawn_detached({.program = target, .arguments = arguments}).pid != 0;
}
