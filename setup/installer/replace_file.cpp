#include "setup/installer/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd/fd_io.h"
#include "platform/fd/unique_fd.h"

bool ReplaceFile(const std::string& path, std::string_view text, unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  vq::platform::UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid())
    return false;
  const bool written = fchmod(fd.get(), mode) == 0 &&
                       vq::platform::write_all(fd.get(), text.data(), text.size()) == 0 && fd.close() == 0 &&
                       rename(temporary.c_str(), path.c_str()) == 0;
  if (!written)
    unlink(temporary.c_str());
  return written;
}
