#include "install/core/payload_extractor.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include "install/core/install_manifest.h"
#include "install/core/setup_messages.h"
#include "install/logger/cx_logger.h"
#include "platform/endian/little_endian.h"
#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "platform/folders/beneath.h"
#include "platform/random/random_bytes.h"

namespace {

using vq::platform::UniqueFd;

constexpr char16_t kReaderTag[] = u"Reader - SetupHelper";
constexpr char kUnnamedItem[] = "[Content]";
constexpr size_t kChunk = 1 << 16;
constexpr unsigned kImplicitFolderMode = 0755;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr OpenPayload(std::span<const uint8_t> payload) {
  ArchivePtr reader(archive_read_new());
  if (!reader || archive_read_support_format_7zip(reader.get()) != ARCHIVE_OK ||
      archive_read_open_memory(reader.get(), payload.data(), payload.size()) != ARCHIVE_OK)
    return nullptr;
  return reader;
}

// The item's path without a trailing "/"; nullopt when it is refused.
std::optional<std::string> ItemPath(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  std::string path = name && *name ? name : kUnnamedItem;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (!IsSafeRelativePath(path))
    return std::nullopt;
  return path;
}

void LogWriteError(CxLogger* logger, const std::string& path, int error) {
  if (logger)
    logger->Write(kReaderTag, u"extractFiles write file[%s] error[%d]", path, error);
}

void LogUnzipError(CxLogger* logger, int error) {
  if (logger)
    logger->Write(kReaderTag, u"extractFiles unzip error: %d", error);
}

struct Splits {
  std::string folder;
  std::string name;
};
Splits SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string TemporaryName(const std::string& name) {
  uint8_t bytes[4] = {};
  (void)vq::platform::fill_random_bytes(bytes);  // a clash is caught by the exclusive create
  const uint32_t random = vq::platform::load_le32(bytes);
  static const char kDigits[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 8; ++i)
    suffix.push_back(kDigits[(random >> (4 * i)) & 15]);
  // Appends, not "." + a temporary: g++ 12 warns (-Wrestrict) on that.
  std::string temporary = ".";
  temporary.append(name, 0, 200).append(".vqpart-").append(suffix);
  return temporary;
}

class Extraction {
 public:
  Extraction(archive* reader, int root, CxLogger* logger, uint64_t total, const ExtractProgress& progress)
      : reader_(reader), root_(root), logger_(logger), total_(total), progress_(progress) {}

  int Run();

 private:
  int WriteFolder(const PayloadItem& item);
  int WriteFile(const PayloadItem& item);
  int CopyData(int fd, const PayloadItem& item);
  void Report(uint64_t more);
  int FinishFolders();

  archive* reader_;
  int root_;
  CxLogger* logger_;
  uint64_t total_;
  uint64_t done_ = 0;
  int last_percent_ = -1;
  const ExtractProgress& progress_;
  std::vector<PayloadItem> folders_;
};

void Extraction::Report(uint64_t more) {
  done_ += more;
  if (!progress_)
    return;
  if (more == 0) {
    progress_(0);
    return;
  }
  const int percent = total_ == 0 ? 100 : static_cast<int>(std::min<uint64_t>(done_, total_) * 100 / total_);
  if (percent != last_percent_)
    progress_(percent);
  last_percent_ = percent;
}

int Extraction::WriteFolder(const PayloadItem& item) {
  int error = 0;
  if (!vq::platform::make_folders_beneath(root_, item.path, kImplicitFolderMode | 0700, &error).valid()) {
    LogWriteError(logger_, item.path, error);
    return kResultWriteFailed;
  }
  folders_.push_back(item);
  Report(0);
  return 0;
}

int Extraction::CopyData(int fd, const PayloadItem& item) {
  auto read = [this](char* buffer, size_t size) -> int64_t { return archive_read_data(reader_, buffer, size); };
  auto report = [this](uint64_t count) { Report(count); };
  return CopyItemData(read, fd, item, logger_, report, [this] { return archive_errno(reader_); });
}

int Extraction::WriteFile(const PayloadItem& item) {
  const Splits parts = SplitPath(item.path);
  int error = 0;
  const UniqueFd folder = vq::platform::make_folders_beneath(root_, parts.folder, kImplicitFolderMode, &error);
  const std::string temporary = TemporaryName(parts.name);
  UniqueFd file =
      folder.valid() ? vq::platform::create_file_beneath(folder.get(), temporary, 0700, 0600, &error) : UniqueFd();
  if (!file.valid()) {
    LogWriteError(logger_, item.path, error);
    return kResultWriteFailed;
  }
  int result = CopyData(file.get(), item);
  if (result == 0) {
    vq::platform::Status done = vq::platform::set_mode_and_time(file.get(), item.mode, item.modified);
    if (done && (error = file.close()) != 0)
      done = vq::platform::Error{vq::platform::ErrorKind::io, "close", error};
    if (done)
      done = vq::platform::rename_in_folder(folder.get(), temporary, parts.name);
    if (!done) {
      LogWriteError(logger_, item.path, done.error().os_error);
      result = kResultWriteFailed;
    }
  }
  if (result != 0)
    (void)vq::platform::remove_beneath(folder.get(), temporary, false);
  return result;
}

// Folders get their own modes and times last, deepest first, since writing
// inside a folder changes its time (and a read-only mode would stop it).
int Extraction::FinishFolders() {
  std::stable_sort(folders_.begin(), folders_.end(), [](const PayloadItem& a, const PayloadItem& b) {
    return std::count(a.path.begin(), a.path.end(), '/') > std::count(b.path.begin(), b.path.end(), '/');
  });
  for (const PayloadItem& item : folders_) {
    int error = 0;
    const UniqueFd folder = vq::platform::open_folder_beneath(root_, item.path, &error);
    if (!folder.valid()) {
      LogWriteError(logger_, item.path, error);
      return kResultWriteFailed;
    }
    if (const vq::platform::Status done = vq::platform::set_mode_and_time(folder.get(), item.mode, item.modified);
        !done) {
      LogWriteError(logger_, item.path, done.error().os_error);
      return kResultWriteFailed;
    }
  }
  return 0;
}

PayloadItem ItemOf(archive_entry* entry, std::string path) {
  PayloadItem item;
  item.path = std::move(path);
  item.directory = archive_entry_filetype(entry) == AE_IFDIR;
  item.mode = archive_entry_perm(entry) & 0777;
  if (archive_entry_mtime_is_set(entry))
    item.modified = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
  item.size = item.directory || archive_entry_size(entry) < 0 ? 0 : static_cast<uint64_t>(archive_entry_size(entry));
  return item;
}

int Extraction::Run() {
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader_, &entry);
    if (status == ARCHIVE_EOF)
      break;
    const std::optional<std::string> path = status == ARCHIVE_OK ? ItemPath(entry) : std::nullopt;
    const mode_t type = status == ARCHIVE_OK ? archive_entry_filetype(entry) : 0;
    if (!path || (type != AE_IFREG && type != AE_IFDIR)) {
      LogUnzipError(logger_, archive_errno(reader_));
      return kResultItemFailed;
    }
    const PayloadItem item = ItemOf(entry, *path);
    if (const int result = item.directory ? WriteFolder(item) : WriteFile(item); result != 0)
      return result;
  }
  return FinishFolders();
}

}  // namespace

int CopyItemData(const ItemReader& read, int fd, const PayloadItem& item, CxLogger* logger,
                 const std::function<void(uint64_t)>& written_bytes, const std::function<int()>& read_error) {
  std::vector<char> buffer(kChunk);
  uint64_t written = 0;
  for (;;) {
    const int64_t count = read(buffer.data(), buffer.size());
    if (count == 0)
      break;
    // Any warning here is a failed check of the item's data; bytes beyond
    // the size the header declares are damage too.
    if (count < 0 || static_cast<uint64_t>(count) > item.size - written) {
      LogUnzipError(logger, count < 0 ? read_error() : EFBIG);
      return kResultItemFailed;
    }
    written += static_cast<uint64_t>(count);
    if (const vq::platform::Status done = vq::platform::write_all(fd, buffer.data(), static_cast<size_t>(count));
        !done) {
      LogWriteError(logger, item.path, done.error().os_error);
      return kResultWriteFailed;
    }
    written_bytes(static_cast<uint64_t>(count));
  }
  if (written != item.size) {
    LogUnzipError(logger, EIO);
    return kResultItemFailed;
  }
  return 0;
}

PayloadListing ListPayload(std::span<const uint8_t> payload, CxLogger* logger) {
  PayloadListing listing;
  ArchivePtr reader = OpenPayload(payload);
  if (!reader) {
    listing.result = kResultPayloadEmpty;
    return listing;
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF)
      break;
    const std::optional<std::string> path = status == ARCHIVE_OK ? ItemPath(entry) : std::nullopt;
    const mode_t type = status == ARCHIVE_OK ? archive_entry_filetype(entry) : 0;
    if (!path || (type != AE_IFREG && type != AE_IFDIR) || archive_read_data_skip(reader.get()) != ARCHIVE_OK) {
      LogUnzipError(logger, archive_errno(reader.get()));
      listing.result = kResultItemFailed;
      return listing;
    }
    listing.items.push_back(ItemOf(entry, *path));
    listing.total_bytes += listing.items.back().size;
  }
  return listing;
}

int ExtractPayload(std::span<const uint8_t> payload, const std::string& folder, uint64_t total_bytes, CxLogger* logger,
                   const ExtractProgress& progress) {
  ArchivePtr reader = OpenPayload(payload);
  if (!reader)
    return kResultPayloadEmpty;
  const vq::platform::Result<UniqueFd> root = vq::platform::open_folder(folder, true);
  if (!root) {
    LogWriteError(logger, folder, root.error().os_error);
    return kResultWriteFailed;
  }
  return Extraction(reader.get(), root->get(), logger, total_bytes, progress).Run();
}
