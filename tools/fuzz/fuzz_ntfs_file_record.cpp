// A FILE record from the medium, parsed into the folder-tree collector of a
// whole-volume scan (as the MFT walk does), then the collector finished.
// Records of 1024 and 4096 bytes; nothing is read from a device.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/parse_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t record_size = size > 1024 ? 4096 : 1024;
  std::vector<uint8_t> record(record_size, 0);
  std::copy_n(data, std::min(size, record_size), record.begin());
  kr::ntfs::file_node_info collector(true);
  collector.set_root(kr::ntfs::kRootRecord);
  kr::ntfs::parse_context context;
  context.collector = &collector;
  context.io.fd = -1;
  context.io.geometry.cluster_bytes = 4096;
  context.io.geometry.total_clusters = 1 << 20;
  context.io.geometry.volume_bytes = uint64_t{4096} << 20;
  context.io.geometry.record_size = static_cast<uint32_t>(record_size);
  std::shared_ptr<kr::tagNtfsFileInfoEx> file;
  std::shared_ptr<kr::tagNtfsFolderInfoEx> folder;
  static_cast<void>(kr::ntfs::parse_file_record(record, &file, &folder, context));
  collector.resolve_pending();
  std::shared_ptr<kr::tagFolderInfo> root;
  collector.finish(&root);
  return 0;
}
