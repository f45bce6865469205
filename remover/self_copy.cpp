#include "remover/self_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/fd/fd_io.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/folders.h"
#include "platform/privilege/spawn.h"
#include "platform/text/utf.h"

namespace {

bool CopyProgram(const std::string& from, const std::string& to) {
  const vq::platform::UniqueFd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid())
    return false;
  const std::string part = to + ".part";
  unlink(part.c_str());
  vq::platform::UniqueFd target(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!target.valid())
    return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = read(source.get(), buffer, sizeof(buffer));
    if (count == 0)
      break;
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0 || vq::platform::write_all(target.get(), buffer, static_cast<size_t>(count)) != 0) {
      unlink(part.c_str());
      return false;
    }
  }
  target.reset();
  if (rename(part.c_str(), to.c_str()) != 0) {
    unlink(part.c_str());
    return false;
  }
  return true;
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
