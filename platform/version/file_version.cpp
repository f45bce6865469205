#include "platform/version/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/version/version_note.h"

namespace vq::platform {

namespace {

constexpr size_t kElfHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint32_t kSectionTypeNote = 7;
// Notes are tiny; a larger "note" section is not one of ours.
constexpr uint64_t kMaxNoteSection = 1 << 20;

uint64_t le(const uint8_t* p, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = bytes; i-- > 0;)
    value = value << 8 | p[i];
  return value;
}

// Reads [offset, offset + size) of the file; false when any of it lies
// outside the file.
bool read_range(int fd, uint64_t file_size, uint64_t offset, uint64_t size, std::vector<uint8_t>* out) {
  if (offset > file_size || size > file_size - offset)
    return false;
  out->resize(size);
  return pread(fd, out->data(), size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Looks for our note among `notes`: Ok with the numbers, NoVersion when it
// is not there, Damaged when a note runs past the section or ours has the
// wrong data size.
FileVersionStatus find_note(const std::vector<uint8_t>& notes, FileVersion* out) {
  const uint64_t size = notes.size();
  uint64_t pos = 0;
  while (size - pos >= 12) {
    const uint8_t* header = notes.data() + pos;
    uint64_t name_size = le(header, 4), data_size = le(header + 4, 4), type = le(header + 8, 4);
    uint64_t name_at = pos + 12;
    uint64_t data_at = name_at + align4(name_size);
    if (data_at > size || data_size > size - data_at)
      return FileVersionStatus::Damaged;
    if (type == kVersionNoteType && name_size == sizeof(kVersionNoteName) &&
        std::memcmp(notes.data() + name_at, kVersionNoteName, sizeof(kVersionNoteName)) == 0) {
      if (data_size != 16)
        return FileVersionStatus::Damaged;
      for (size_t i = 0; i < 4; ++i)
        (*out)[i] = static_cast<uint32_t>(le(notes.data() + data_at + 4 * i, 4));
      return FileVersionStatus::Ok;
    }
    pos = data_at + align4(data_size);
    if (pos > size)
      return FileVersionStatus::Damaged;
  }
  return FileVersionStatus::NoVersion;
}

}  // namespace

FileVersionStatus read_file_version(const std::string& path, FileVersion* out) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return FileVersionStatus::NoFile;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return FileVersionStatus::NoVersion;
  const uint64_t file_size = static_cast<uint64_t>(st.st_size);

  std::vector<uint8_t> header;
  if (!read_range(fd.get(), file_size, 0, kElfHeaderSize, &header) ||
      std::memcmp(header.data(),
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      header[4] != 2 /* 64-bit */ || header[5] != 1 /* little-endian */)
    return FileVersionStatus::Damaged;
  const uint64_t table_offset = le(&header[40], 8);
  const uint64_t entry_size = le(&header[58], 2);
  const uint64_t count = le(&header[60], 2);
  std::vector<uint8_t> table;
  if (count != 0 && entry_size != kSectionHeaderSize)
    return FileVersionStatus::Damaged;
  if (!read_range(fd.get(), file_size, table_offset, count * kSectionHeaderSize, &table))
    return FileVersionStatus::Damaged;

  std::vector<uint8_t> notes;
  FileVersionStatus status = FileVersionStatus::NoVersion;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* section = table.data() + i * kSectionHeaderSize;
    if (le(section + 4, 4) != kSectionTypeNote)
      continue;
    const uint64_t offset = le(section + 24, 8), size = le(section + 32, 8);
    if (size > kMaxNoteSection)
      continue;
    if (!read_range(fd.get(), file_size, offset, size, &notes)) {
      status = FileVersionStatus::Damaged;
      continue;
    }
    FileVersion found{};
    FileVersionStatus in_section = find_note(notes, &found);
    if (in_section == FileVersionStatus::Ok) {
      if (out)
        *out = found;
      return FileVersionStatus::Ok;
    }
    if (in_section == FileVersionStatus::Damaged)
      status = FileVersionStatus::Damaged;
  }
  return status;
}

FileVersionStatus read_own_file_version(FileVersion* out) { return read_file_version("/proc/self/exe", out); }

}  // namespace vq::platform
