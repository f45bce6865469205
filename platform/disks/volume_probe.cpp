#include "platform/disks/volume_probe.h"

#include <blkid/blkid.h>

#include <memory>

namespace vq::disks {

namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

std::string value_of(blkid_probe probe, const char* name) {
  const char* data = nullptr;
  size_t size = 0;
  if (blkid_probe_lookup_value(probe, name, &data, &size) != 0 || data == nullptr)
    return {};
  // Values come with their terminating zero.
  std::string text(data, size);
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  return text;
}

}  // namespace

ProbedVolume probe_volume(int fd, uint64_t offset, uint64_t length) {
  ProbedVolume found;
  std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(blkid_new_probe());
  if (!probe || offset > INT64_MAX || length > INT64_MAX ||
      blkid_probe_set_device(probe.get(), fd, static_cast<blkid_loff_t>(offset), static_cast<blkid_loff_t>(length)) !=
          0)
    return found;
  blkid_probe_enable_partitions(probe.get(), 0);
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE |
                                                     BLKID_SUBLKS_USAGE | BLKID_SUBLKS_VERSION);
  if (blkid_do_safeprobe(probe.get()) != 0)
    return found;
  found.type = value_of(probe.get(), "TYPE");
  found.usage = value_of(probe.get(), "USAGE");
  found.uuid = value_of(probe.get(), "UUID");
  found.label = value_of(probe.get(), "LABEL");
  // FAT keeps the label in its root folder; a volume whose root folder
  // holds none still has the copy in its boot sector.
  if (found.label.empty())
    found.label = value_of(probe.get(), "LABEL_FATBOOT");
  found.version = value_of(probe.get(), "VERSION");
  return found;
}

}  // namespace vq::disks
