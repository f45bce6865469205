#include "engine/testing/test_volume.h"

#include <fstream>

#include "engine/core/volume_io.h"
#include "engine/testing/fixtures.h"
#include "platform/fd/fd_io.h"

namespace kr::testing {

std::shared_ptr<PlainFile> plain_file(const std::u16string& name, uint64_t size, bool deleted) {
  auto f = std::make_shared<PlainFile>();
  *f->name = name;
  f->size = size;
  f->deleted = deleted;
  return f;
}

std::shared_ptr<PlainFolder> plain_folder(const std::u16string& name, bool deleted) {
  auto f = std::make_shared<PlainFolder>();
  f->name = std::make_shared<std::u16string>(name);
  f->deleted = deleted;
  return f;
}

void link(const std::shared_ptr<tagFolderInfo>& parent, const std::shared_ptr<tagFileInfo>& file) {
  file->parent = parent;
  parent->files.emplace(file->name, file);
}

void link(const std::shared_ptr<tagFolderInfo>& parent, const std::shared_ptr<tagFolderInfo>& folder) {
  folder->parent = parent;
  parent->folders.emplace(folder->name, folder);
}

bool reaches_top(std::shared_ptr<tagFolderInfo> folder, size_t limit) {
  for (size_t step = 0; folder; ++step) {
    if (step > limit)
      return false;
    folder = folder->parent.lock();
  }
  return true;
}

TestVolume::TestVolume(int fd, uint64_t start, uint32_t cluster_bytes, uint16_t sector_bytes, uint64_t volume_bytes,
                       int kind)
    : recover_impl(fd, nullptr, start, false),
      cluster_bytes_(cluster_bytes),
      sector_bytes_(sector_bytes),
      volume_bytes_(volume_bytes),
      kind_(kind) {
  adopt_recovery_fd(vq::platform::duplicate_fd(fd));
  adopt_preview_fd(vq::platform::duplicate_fd(fd));
}

void TestVolume::get_geometry(int* fd, uint64_t* start, uint64_t* count) const {
  if (fd)
    *fd = scan_fd();
  if (start)
    *start = start_;
  if (count)
    *count = total_sectors();
}

std::string write_temp_file(const std::string& name, const std::string& bytes) {
  std::string path = temp_dir() + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace kr::testing
