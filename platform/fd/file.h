// Files opened by path, and what an open file is, for code above the OS
// layer that reads files or hands descriptors to a library that does
// (libmspack). Descriptors are close-on-exec. Any thread; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"
#include "platform/result/result.h"

namespace vq::platform {

enum class FileKind { regular, folder, other };

struct FileFacts {
  FileKind kind = FileKind::other;
  uint64_t size = 0;  // of a regular file
};

// For reading. `nonblocking` where the path may name a FIFO nobody writes
// to, so the open cannot hang. An error of kind not_found when nothing is
// there.
[[nodiscard]] Result<UniqueFd> open_for_reading(const std::string& path, bool nonblocking = false);

[[nodiscard]] Result<FileFacts> file_facts(int fd);

// For appending to a log: the regular file at `path`, made with `mode` when
// missing, never through a symbolic link in its last place and never
// waiting on a FIFO; an error of kind invalid for anything but a regular file.
[[nodiscard]] Result<UniqueFd> open_for_appending(const std::string& path, unsigned mode);

// Sets an open file's or folder's mode and, when given, its modification
// time (the access time stays as it is).
[[nodiscard]] Status set_mode_and_time(int fd, unsigned mode, std::optional<std::timespec> modified);

// Empties an open file and moves its position to the start.
[[nodiscard]] Status empty_file(int fd);

struct UniqueFile {
  UniqueFd fd;  // open for reading and writing
  std::string path;
};
// A new file of mode 0600 named `before`, six random characters and `after`
// ("/run/x/previewXXXXXX", "target.XXXXXX.part"), made exclusively.
[[nodiscard]] Result<UniqueFile> create_unique_file(std::string_view before, std::string_view after);

// A read-only private view of a whole non-empty regular file, unmapped when
// the object goes.
class MappedFile {
 public:
  [[nodiscard]] static Result<MappedFile> map(const std::string& path);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const uint8_t> bytes() const { return {static_cast<const uint8_t*>(view_), size_}; }

 private:
  MappedFile(void* view, size_t size) : view_(view), size_(size) {}
  void* view_ = nullptr;
  size_t size_ = 0;
};

// Moves the file position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END of
// <cstdio>); the new position.
[[nodiscard]] Result<uint64_t> seek_file(int fd, int64_t offset, int whence);

}  // namespace vq::platform
