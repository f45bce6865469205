// A file (in a memory file) as the version reader takes it: the ELF header,
// the section table and the notes of each note section. Whatever the file
// claims, the answer is one of the statuses, and Ok comes with our note's
// numbers as the file holds them.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/version/file_version.h"
#include "platform/version/version_note.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vq::platform::FileVersionStatus;
  static const int fd = memfd_create("binary", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    abort();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  vq::platform::FileVersion version{};
  switch (vq::platform::read_file_version(path, &version)) {
    case FileVersionStatus::Ok: {
      // The numbers stand somewhere in the file, each after the note's name.
      const uint8_t* name = data;
      const uint8_t* end = data + size;
      for (;; ++name) {
        name = static_cast<const uint8_t*>(memmem(name, static_cast<size_t>(end - name), vq::platform::kVersionNoteName,
                                                  sizeof vq::platform::kVersionNoteName));
        if (!name)
          abort();
        if (end - name >= 24 && std::memcmp(name + 8, version.data(), 16) == 0)
          break;
      }
      break;
    }
    case FileVersionStatus::NoVersion:
    case FileVersionStatus::Damaged: break;
    case FileVersionStatus::NoFile: abort();
  }
  return 0;
}
