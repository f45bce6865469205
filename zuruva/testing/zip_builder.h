// Builds small ZIP archives in memory for tests: stored (uncompressed)
// items with their local headers, the central directory and its end record,
// with hooks to damage chosen fields afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuruva::testing {

struct ZipItem {
  std::string name;
  std::string data;
};

struct ZipLayout {
  std::vector<uint8_t> bytes;
  std::vector<size_t> central_entries;  // offset of each central directory entry
  size_t end_record = 0;                // offset of the end of central directory record
};

ZipLayout BuildStoredZip(const std::vector<ZipItem>& items);

void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// Field offsets inside a local header, a central directory entry and the
// end record.
inline constexpr size_t kLocalUncompressedSize = 22;
inline constexpr size_t kCentralCompressedSize = 20;
inline constexpr size_t kCentralUncompressedSize = 24;
inline constexpr size_t kCentralNameLength = 28;
inline constexpr size_t kCentralLocalOffset = 42;
inline constexpr size_t kEndEntriesOnDisk = 8;
inline constexpr size_t kEndEntries = 10;
inline constexpr size_t kEndDirectorySize = 12;
inline constexpr size_t kEndDirectoryOffset = 16;

}  // namespace zuruva::testing
