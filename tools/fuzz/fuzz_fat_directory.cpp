// FAT directories from the medium: a FAT16 volume whose root directory, FAT
// and first data clusters come from the input is scanned whole and by a
// folder path, as the quick scan does (entries, long names, chains, folders
// leading into each other).
//
// Input: 2 KiB of root directory (64 entries), 2 KiB of FAT (1024 entries),
// then data clusters of 2 KiB from cluster 2 on. The volume is 16 MiB of 512-byte
// sectors, 4 per cluster, one reserved sector and two FATs of 32 sectors.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/boot_sector.h"
#include "engine/core/fs_factory.h"
#include "engine/core/le.h"
#include "engine/kr_api.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kFatSectors = 32;
constexpr uint32_t kRootEntries = 64;
constexpr uint32_t kTotalSectors = 32768;
constexpr uint64_t kFatOffset = kSectorBytes;  // after the boot sector
constexpr uint64_t kRootOffset = kFatOffset + 2 * kFatSectors * kSectorBytes;
constexpr uint64_t kDataOffset = kRootOffset + kRootEntries * 32;
constexpr size_t kRootBytes = kRootEntries * 32;
constexpr size_t kFatInputBytes = 2048;

class never_stop : public controllerimpl {
 public:
  bool is_cancelled() override { return false; }
  void notify() override {}
  void cancel() override {}
};

std::shared_ptr<kr::_boot_sector> boot_sector() {
  auto boot = std::make_shared<kr::_boot_sector>();
  uint8_t* b = boot->bytes;
  kr::store_le16(b + 11, kSectorBytes);
  b[13] = 4;
  kr::store_le16(b + 14, 1);
  b[16] = 2;
  kr::store_le16(b + 17, kRootEntries);
  kr::store_le16(b + 19, kTotalSectors);
  kr::store_le16(b + 22, kFatSectors);
  kr::store_le16(b + 510, 0xAA55);
  return boot;
}

void put(int fd, const uint8_t* data, size_t size, uint64_t offset) {
  if (size > 0 && pwrite(fd, data, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("fat16", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t{kTotalSectors} * kSectorBytes) != 0)
    abort();
  std::shared_ptr<kr::_boot_sector> boot = boot_sector();
  put(fd, boot->bytes, sizeof boot->bytes, 0);
  size_t root = std::min(size, kRootBytes);
  put(fd, data, root, kRootOffset);
  size_t fat = std::min(size - root, kFatInputBytes);
  put(fd, data + root, fat, kFatOffset);
  size_t rest = std::min<size_t>(size - root - fat, (uint64_t{kTotalSectors} * kSectorBytes) - kDataOffset);
  put(fd, data + root + fat, rest, kDataOffset);

  never_stop controller;
  for (const char16_t* path : {static_cast<const char16_t*>(nullptr), u"C:\\A\\B", u"C:\\$RECYCLE.BIN"}) {
    std::unique_ptr<kr::recover_impl> volume = kr::make_fat_volume(fs_kind_fat16, fd, boot, 0, false);
    volume->set_controllers(&controller, &controller);
    std::shared_ptr<kr::tagFolderInfo> tree;
    static_cast<void>(volume->scan(&tree, path));
  }
  close(fd);
  return 0;
}
