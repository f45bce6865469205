#include "platform/disks/mount_table.h"

#include <libmount/libmount.h>
#include <sys/statvfs.h>

#include <memory>

namespace vq::disks {

namespace {

struct TableDeleter {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

std::vector<MountEntry> read_mount_table(const std::string& mountinfo_path) {
  std::vector<MountEntry> mounts;
  std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
  std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!table || !iter || mnt_table_parse_file(table.get(), mountinfo_path.c_str()) != 0)
    return mounts;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
    MountEntry entry;
    entry.device = mnt_fs_get_devno(fs);
    entry.root = text(mnt_fs_get_root(fs));
    entry.target = text(mnt_fs_get_target(fs));
    entry.fs_type = text(mnt_fs_get_fstype(fs));
    // The per-mount and the file system's own options: "discard" is among
    // the latter.
    const std::string vfs = text(mnt_fs_get_vfs_options(fs)), own = text(mnt_fs_get_fs_options(fs));
    entry.options = vfs;
    if (!vfs.empty() && !own.empty())
      entry.options += ',';
    entry.options += own;
    if (entry.root.empty())
      entry.root.push_back('/');
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

bool has_mount_option(const std::string& options, const std::string& option) {
  size_t start = 0;
  while (start <= options.size()) {
    const size_t end = std::min(options.find(',', start), options.size());
    const std::string item = options.substr(start, end - start);
    if (item == option || item.rfind(option + "=", 0) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

std::optional<FileSystemSpace> file_system_space(const std::string& target) {
  struct statvfs st {};
  if (target.empty() || ::statvfs(target.c_str(), &st) != 0 || st.f_frsize == 0 || st.f_frsize > UINT32_MAX)
    return std::nullopt;
  return FileSystemSpace{st.f_blocks, st.f_bfree, static_cast<uint32_t>(st.f_frsize)};
}

}  // namespace vq::disks
