// An NTFS journal ($LogFile) from the medium: its restart pages give the log
// page size, its log pages are walked for records, and every record found
// goes through the journal analysis into the folder-tree collector of a
// whole-volume scan, which is then finished. Nothing is read from a device:
// the FILE records the analysis asks for are never there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/logfile_journal.h"

namespace {

class NoRecords : public kr::ntfs::ntfs_file_data {
 public:
  bool record_data_runs(int, const kr::tagNtfsFileInfoEx&, std::vector<kr::run>*, uint64_t*, controllerimpl*) override {
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The walk repairs pages in place: a copy of exactly the input's length.
  std::vector<uint8_t> journal(data, data + size);
  kr::ntfs::file_node_info collector(true);
  collector.set_root(kr::ntfs::kRootRecord);
  kr::ntfs::volume_io io;
  io.fd = -1;
  io.geometry.cluster_bytes = 4096;
  io.geometry.total_clusters = 1 << 20;
  io.geometry.volume_bytes = uint64_t{4096} << 20;
  NoRecords reader;
  kr::ntfs::logfile_journal analysis(0, nullptr);
  analysis.analyse(journal, &collector, io, &reader);
  analysis.emit_all_folder_versions(collector, true);
  collector.resolve_pending();
  std::shared_ptr<kr::tagFolderInfo> root;
  collector.finish(&root);
  return 0;
}
