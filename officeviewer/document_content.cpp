#include "officeviewer/document_content.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "platform/fd/file.h"

namespace vq::office {

namespace {

constexpr std::array<uint8_t, 4> kZipLocalHeader = {'P', 'K', 3, 4};
constexpr std::array<uint8_t, 8> kCompoundSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Compound file header fields.
constexpr uint64_t kHeaderBytes = 512;
constexpr uint64_t kSectorShift = 0x1E;
constexpr uint64_t kFatSectorCount = 0x2C;
constexpr uint64_t kFirstDirectorySector = 0x30;
constexpr uint64_t kFirstDifatSector = 0x44;
constexpr uint64_t kDifatSectorCount = 0x48;
constexpr uint64_t kHeaderDifat = 0x4C;
constexpr uint32_t kHeaderDifatEntries = 109;
// Sector numbers above this one are markers (end of chain, free, ...).
constexpr uint32_t kLastRegularSector = 0xFFFFFFF9;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// Directory entries.
constexpr uint64_t kEntryBytes = 128;
constexpr uint64_t kNameLength = 0x40;
constexpr uint64_t kObjectType = 0x42;
constexpr uint64_t kLeftSibling = 0x44;
constexpr uint64_t kRightSibling = 0x48;
constexpr uint64_t kChild = 0x4C;
constexpr uint8_t kStreamObject = 2;
constexpr uint8_t kRootObject = 5;
// Real documents have a few sectors of directory; a longer chain is read no
// further.
constexpr uint64_t kMaxDirectorySectors = 65536;

// The streams the binary formats keep their document in (Word 6 and later,
// Excel 97 and later, Excel 5, PowerPoint 97 and later).
constexpr std::u16string_view kDocumentStreams[] = {u"WordDocument", u"Workbook", u"Book", u"PowerPoint Document"};

bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Names in a compound file compare without case (ASCII letters here).
bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

class CompoundFile {
 public:
  explicit CompoundFile(std::span<const uint8_t> bytes) : reader_(bytes) {}

  // Reads the header and the table of FAT sectors; false when either is
  // unusable.
  bool open() {
    const uint16_t shift = reader_.u16(kSectorShift);
    if (!reader_.ok() || (shift != 9 && shift != 12))
      return false;
    sector_bytes_ = uint64_t{1} << shift;
    // Sector 0 follows the header's sector (512 or 4096 bytes).
    sectors_ = reader_.size() >= sector_bytes_ ? (reader_.size() - sector_bytes_) / sector_bytes_ : 0;
    return read_fat_sectors();
  }

  // Whether the root storage holds one of the documents' streams.
  bool has_document_stream() {
    std::vector<uint64_t> directory;  // offsets of the directory's sectors
    for (uint32_t sector = reader_.u32(kFirstDirectorySector);
         sector <= kLastRegularSector && directory.size() < std::min(sectors_, kMaxDirectorySectors);
         sector = next_sector(sector)) {
      if (sector >= sectors_)
        return false;
      directory.push_back(offset_of(sector));
    }
    const uint64_t per_sector = sector_bytes_ / kEntryBytes;
    const uint64_t entries = directory.size() * per_sector;
    const auto entry = [&](uint64_t id) { return directory[id / per_sector] + (id % per_sector) * kEntryBytes; };
    if (entries == 0 || reader_.u8(entry(0) + kObjectType) != kRootObject)
      return false;
    // The root's children form a tree by their siblings; each entry is
    // visited once, so a cycle ends the walk.
    std::vector<bool> seen(entries);
    std::vector<uint32_t> pending{reader_.u32(entry(0) + kChild)};
    while (!pending.empty()) {
      const uint32_t id = pending.back();
      pending.pop_back();
      if (id == kNoStream || id >= entries || seen[id])
        continue;
      seen[id] = true;
      if (is_document_stream(entry(id)))
        return true;
      pending.push_back(reader_.u32(entry(id) + kLeftSibling));
      pending.push_back(reader_.u32(entry(id) + kRightSibling));
    }
    return false;
  }

 private:
  uint64_t offset_of(uint32_t sector) const { return (uint64_t{sector} + 1) * sector_bytes_; }

  // The FAT's sectors: the header's list, then the DIFAT chain, no more than
  // the header counts and the file holds.
  bool read_fat_sectors() {
    const uint64_t count = std::min<uint64_t>(reader_.u32(kFatSectorCount), sectors_);
    for (uint64_t i = 0; i < kHeaderDifatEntries && fat_sectors_.size() < count; ++i)
      fat_sectors_.push_back(reader_.u32(kHeaderDifat + 4 * i));
    const uint64_t per_difat = sector_bytes_ / 4 - 1;
    uint32_t difat = reader_.u32(kFirstDifatSector);
    for (uint64_t walked = 0; fat_sectors_.size() < count && walked < reader_.u32(kDifatSectorCount) &&
                              walked < sectors_ && difat < sectors_;
         ++walked) {
      for (uint64_t i = 0; i < per_difat && fat_sectors_.size() < count; ++i)
        fat_sectors_.push_back(reader_.u32(offset_of(difat) + 4 * i));
      difat = reader_.u32(offset_of(difat) + 4 * per_difat);
    }
    return reader_.ok();
  }

  // The sector after `sector` in its chain; a marker when the table has no
  // usable entry for it.
  uint32_t next_sector(uint32_t sector) {
    const uint64_t per_fat = sector_bytes_ / 4;
    const uint64_t index = sector / per_fat;
    if (index >= fat_sectors_.size() || fat_sectors_[index] >= sectors_)
      return kNoStream;
    const uint32_t next = reader_.u32(offset_of(fat_sectors_[index]) + 4 * (sector % per_fat));
    return reader_.ok() ? next : kNoStream;
  }

  bool is_document_stream(uint64_t entry) {
    const uint16_t name_bytes = reader_.u16(entry + kNameLength);
    if (reader_.u8(entry + kObjectType) != kStreamObject || name_bytes < 2 || name_bytes > 64 || name_bytes % 2 != 0)
      return false;
    std::u16string name;
    if (!reader_.utf16(entry, name_bytes / 2 - 1, &name))
      return false;
    for (std::u16string_view stream : kDocumentStreams) {
      if (same_name(name, stream))
        return true;
    }
    return false;
  }

  platform::ByteReader reader_;
  uint64_t sector_bytes_ = 0;
  uint64_t sectors_ = 0;  // whole sectors after the header's
  std::vector<uint32_t> fat_sectors_;
};

}  // namespace

DocumentContent document_content(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, kZipLocalHeader))
    return DocumentContent::zip_package;
  if (!starts_with(bytes, kCompoundSignature) || bytes.size() < kHeaderBytes)
    return DocumentContent::other;
  CompoundFile file(bytes);
  return file.open() && file.has_document_stream() ? DocumentContent::compound_document : DocumentContent::other;
}

DocumentContent file_document_content(const std::string& path) {
  platform::Result<platform::MappedFile> mapped = platform::MappedFile::map(path);
  if (!mapped)
    return DocumentContent::other;
  return document_content(mapped->bytes());
}

}  // namespace vq::office
