#include "zuruva/testing/zip_builder.h"

#include <zlib.h>

namespace zuruva::testing {
namespace {

void Append16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(std::vector<uint8_t>& b, uint32_t v) {
  Append16(b, static_cast<uint16_t>(v));
  Append16(b, static_cast<uint16_t>(v >> 16));
}

void AppendText(std::vector<uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

}  // namespace

void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<uint8_t>(value);
  bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  PutLe16(bytes, at, static_cast<uint16_t>(value));
  PutLe16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

ZipLayout BuildStoredZip(const std::vector<ZipItem>& items) {
  ZipLayout zip;
  std::vector<uint32_t> local_offsets;
  std::vector<uint32_t> crcs;
  for (const ZipItem& item : items) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
    local_offsets.push_back(static_cast<uint32_t>(zip.bytes.size()));
    crcs.push_back(crc);
    Append32(zip.bytes, 0x04034b50);
    Append16(zip.bytes, 10);  // version needed
    Append16(zip.bytes, 0);   // flags
    Append16(zip.bytes, 0);   // stored
    Append32(zip.bytes, 0);   // time and date
    Append32(zip.bytes, crc);
    Append32(zip.bytes, static_cast<uint32_t>(item.data.size()));
    Append32(zip.bytes, static_cast<uint32_t>(item.data.size()));
    Append16(zip.bytes, static_cast<uint16_t>(item.name.size()));
    Append16(zip.bytes, 0);
    AppendText(zip.bytes, item.name);
    AppendText(zip.bytes, item.data);
  }
  const uint32_t directory_start = static_cast<uint32_t>(zip.bytes.size());
  for (size_t i = 0; i < items.size(); ++i) {
    zip.central_entries.push_back(zip.bytes.size());
    Append32(zip.bytes, 0x02014b50);
    Append16(zip.bytes, 20);  // made by
    Append16(zip.bytes, 10);  // needed
    Append16(zip.bytes, 0);
    Append16(zip.bytes, 0);
    Append32(zip.bytes, 0);
    Append32(zip.bytes, crcs[i]);
    Append32(zip.bytes, static_cast<uint32_t>(items[i].data.size()));
    Append32(zip.bytes, static_cast<uint32_t>(items[i].data.size()));
    Append16(zip.bytes, static_cast<uint16_t>(items[i].name.size()));
    Append16(zip.bytes, 0);  // extra
    Append16(zip.bytes, 0);  // comment
    Append16(zip.bytes, 0);  // disk
    Append16(zip.bytes, 0);  // internal attributes
    Append32(zip.bytes, 0);  // external attributes
    Append32(zip.bytes, local_offsets[i]);
    AppendText(zip.bytes, items[i].name);
  }
  const uint32_t directory_size = static_cast<uint32_t>(zip.bytes.size()) - directory_start;
  zip.end_record = zip.bytes.size();
  Append32(zip.bytes, 0x06054b50);
  Append16(zip.bytes, 0);
  Append16(zip.bytes, 0);
  Append16(zip.bytes, static_cast<uint16_t>(items.size()));
  Append16(zip.bytes, static_cast<uint16_t>(items.size()));
  Append32(zip.bytes, directory_size);
  Append32(zip.bytes, directory_start);
  Append16(zip.bytes, 0);
  return zip;
}

}  // namespace zuruva::testing
