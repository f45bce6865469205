#include "engine/deep/compound_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/deep/content_kind.h"
#include "engine/deep/signature_bytes.h"

namespace kr {

namespace {

constexpr uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint64_t kHeaderBytes = 512;
constexpr uint64_t kEntryBytes = 128;
// Sectors of 512 bytes up to the largest size a positive 32-bit number holds.
constexpr int kSmallestShift = 9;
constexpr int kLargestShift = 30;
// Without a count of directory sectors, at most this many entries are read.
constexpr uint64_t kEntriesWithoutCount = 20;

// The entry's UTF-16LE name starts with `name` (ASCII letters compared
// without case).
bool entry_name_starts_with(const signature_bytes& b, uint64_t entry, std::string_view name) {
  if (!b.has(entry, name.size() * 2))
    return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const uint16_t unit = b.le16(entry + 2 * i);
    if (unit > 0x7F || ascii_lower(static_cast<uint8_t>(unit)) != ascii_lower(static_cast<uint8_t>(name[i])))
      return false;
  }
  return true;
}

int32_t entry_kind(const signature_bytes& b, uint64_t entry) {
  if (entry_name_starts_with(b, entry, "WordDocument"))
    return kind_doc;
  if (entry_name_starts_with(b, entry, "Workbook"))
    return kind_xls;
  if (entry_name_starts_with(b, entry, "PowerPoint Document"))
    return kind_ppt;
  if (entry_name_starts_with(b, entry, "__nameid_version1.0"))
    return kind_msg;
  return kind_none;
}

}  // namespace

void classify_compound_file(const uint8_t* buffer, uint64_t length, compound_probe* probe) {
  if (!probe || !buffer || length < kHeaderBytes)
    return;
  const signature_bytes b(buffer, length);
  if (!b.equals(0, kCompoundSignature)) {
    probe->kind = kind_none;
    return;
  }
  std::memcpy(probe->header, buffer, kHeaderBytes);
  probe->first_call = 0;
  const auto shift = static_cast<int16_t>(b.le16(30));
  if (shift < kSmallestShift || shift > kLargestShift)
    return;
  const uint64_t sector = uint64_t{1} << shift;
  const uint64_t sectors = (length - kHeaderBytes) / sector;
  probe->last_sector = static_cast<int64_t>(sectors) - 1;
  const uint64_t first = b.le32(48);
  if (sectors == 0 || first >= sectors)
    return;
  probe->buffer = buffer;
  probe->length = length;
  probe->sector_bytes = sector;
  probe->entry = kHeaderBytes + first * sector;
  scan_compound_directory(probe);
}

void scan_compound_directory(compound_probe* probe) {
  if (!probe || !probe->entry || probe->sector_bytes == 0)
    return;
  const signature_bytes header(probe->header, kHeaderBytes);
  const signature_bytes b(probe->buffer, probe->length);
  const uint64_t sector = probe->sector_bytes;
  const uint64_t per_sector = sector / kEntryBytes;
  if (static_cast<int16_t>(header.le16(26)) < 3)
    return;
  // The first directory sector lies inside the buffer, so it is at most the
  // last sector; directory sectors are taken as consecutive.
  const uint64_t first = header.le32(48);
  const uint64_t last = static_cast<uint64_t>(std::max<int64_t>(probe->last_sector, 0));
  const uint64_t directory_sectors = header.le32(40);
  uint64_t count = per_sector;
  if (directory_sectors != 0) {
    const uint64_t spanned = std::min(first + directory_sectors, last) - std::min(first, last);
    if (spanned > 1)
      count = per_sector * spanned;
  } else {
    // Capping the sector count first keeps the product small.
    const uint64_t sectors_after = std::min(last - std::min(first, last), kEntriesWithoutCount);
    const uint64_t readable = std::min(sectors_after * sector / kEntryBytes, kEntriesWithoutCount);
    count = std::max(per_sector, readable);
  }
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = *probe->entry + i * kEntryBytes;
    if (!b.has(entry, kEntryBytes))
      break;
    if (int32_t kind = entry_kind(b, entry)) {
      probe->kind = kind;
      return;
    }
  }
  probe->kind = kind_compound;
}

}  // namespace kr
