// Hand-built FILE records and small volumes for the NTFS unit tests: just
// the fields the scanner reads, laid out as NTFS lays them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/le.h"
#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/ntfs_layout.h"

namespace kr::ntfs::testing {

// The root folder "C:" registered in a collector as a scan sets it up.
inline std::shared_ptr<ntfs_root_folder> register_root(file_node_info& collector) {
  auto root = std::make_shared<ntfs_root_folder>();
  root->ntfs().own = kRootRecord;
  root->name = std::make_shared<std::u16string>(u"C:");
  collector.set_root(kRootRecord);
  collector.register_folder(root);
  collector.set_keeper(root);
  return root;
}

class RecordBuilder {
 public:
  explicit RecordBuilder(uint64_t own, uint16_t flags = kRecordInUse, int16_t links = 1, uint64_t base = 0,
                         uint32_t size = 1024)
      : bytes_(size, 0) {
    store_le32(&bytes_[0], kFileMagic);
    store_le16(&bytes_[4], 0x30);  // update-sequence array
    store_le16(&bytes_[6], static_cast<uint16_t>(size / 512 + 1));
    store_le16(&bytes_[0x12], static_cast<uint16_t>(links));
    store_le16(&bytes_[0x14], kFirst);
    store_le16(&bytes_[0x16], flags);
    store_le32(&bytes_[0x20], static_cast<uint32_t>(base));
    store_le16(&bytes_[0x24], static_cast<uint16_t>(base >> 32));
    store_le32(&bytes_[0x2C], static_cast<uint32_t>(own));
    position_ = kFirst;
  }

  RecordBuilder& standard_information(uint64_t creation, uint32_t attributes = 0x20) {
    std::vector<uint8_t> v(72, 0);
    store_le64(&v[0], creation);
    store_le64(&v[8], creation + 1);
    store_le64(&v[0x18], creation + 2);
    store_le32(&v[0x20], attributes);
    return resident(kStandardInformation, v);
  }

  RecordBuilder& file_name(uint64_t parent, const std::u16string& name, uint8_t name_space = 1, uint32_t flags = 0) {
    std::vector<uint8_t> v(0x42 + 2 * name.size(), 0);
    store_le32(&v[0], static_cast<uint32_t>(parent));
    store_le16(&v[4], static_cast<uint16_t>(parent >> 32));
    store_le32(&v[0x38], flags);
    v[0x40] = static_cast<uint8_t>(name.size());
    v[0x41] = name_space;
    for (size_t i = 0; i < name.size(); ++i)
      store_le16(&v[0x42 + 2 * i], name[i]);
    return resident(kFileName, v);
  }

  // An $ATTRIBUTE_LIST value: {type, record, attribute id, lowest vcn}.
  struct ListEntry {
    uint32_t type;
    uint64_t record;
    uint16_t id;
    uint64_t lowest_vcn = 0;
  };
  RecordBuilder& attribute_list(const std::vector<ListEntry>& entries) {
    std::vector<uint8_t> v;
    for (const ListEntry& e : entries) {
      std::vector<uint8_t> entry(0x20, 0);
      store_le32(&entry[0], e.type);
      store_le16(&entry[4], 0x20);
      store_le64(&entry[8], e.lowest_vcn);
      store_le32(&entry[0x10], static_cast<uint32_t>(e.record));
      store_le16(&entry[0x14], static_cast<uint16_t>(e.record >> 32));
      store_le16(&entry[0x18], e.id);
      v.insert(v.end(), entry.begin(), entry.end());
    }
    return resident(kAttributeList, v);
  }

  RecordBuilder& resident(uint32_t type, const std::vector<uint8_t>& value, const std::u16string& name = u"") {
    uint32_t name_offset = 0x18;
    uint32_t value_offset = static_cast<uint32_t>(align8(name_offset + 2 * name.size()));
    uint32_t length = static_cast<uint32_t>(align8(value_offset + value.size()));
    uint8_t* a = header(type, length, false, name, name_offset);
    store_le32(a + 0x10, static_cast<uint32_t>(value.size()));
    store_le16(a + 0x14, static_cast<uint16_t>(value_offset));
    std::memcpy(a + value_offset, value.data(), value.size());
    position_ += length;
    return *this;
  }

  // A non-resident attribute; `runs` is the encoded run list without its
  // terminating 0.
  RecordBuilder& nonresident(uint32_t type, const std::vector<uint8_t>& runs, uint64_t size, uint64_t lowest_vcn,
                             uint64_t highest_vcn, uint16_t flags = 0, const std::u16string& name = u"",
                             uint8_t compression_unit = 0) {
    uint32_t name_offset = 0x40;
    uint32_t runs_offset = static_cast<uint32_t>(align8(name_offset + 2 * name.size()));
    uint32_t length = static_cast<uint32_t>(align8(runs_offset + runs.size() + 1));
    uint8_t* a = header(type, length, true, name, name_offset);
    store_le16(a + 0x0C, flags);
    store_le64(a + 0x10, lowest_vcn);
    store_le64(a + 0x18, highest_vcn);
    store_le16(a + 0x20, static_cast<uint16_t>(runs_offset));
    store_le16(a + 0x22, compression_unit);
    uint64_t allocated = lowest_vcn == 0 ? (highest_vcn + 1) * 4096 : 0;
    store_le64(a + 0x28, allocated);
    store_le64(a + 0x30, lowest_vcn == 0 ? size : 0);
    store_le64(a + 0x38, lowest_vcn == 0 ? size : 0);
    std::memcpy(a + runs_offset, runs.data(), runs.size());
    position_ += length;
    return *this;
  }

  // The finished record: end marker written, stride ends saved in the
  // update-sequence array (sequence number 0x0101).
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out = bytes_;
    store_le32(&out[position_], kEndOfAttributes);
    uint16_t count = load_le16(&out[6]);
    store_le16(&out[0x30], 0x0101);
    for (uint16_t i = 1; i < count; ++i) {
      std::memcpy(&out[0x30 + 2 * i], &out[i * 512 - 2], 2);
      store_le16(&out[i * 512 - 2], 0x0101);
    }
    return out;
  }

  // Raw access for tests that damage a field.
  std::vector<uint8_t>& raw() { return bytes_; }
  uint32_t position() const { return position_; }

  static constexpr uint16_t kFirst = 0x38;

 private:
  static uint64_t align8(uint64_t v) { return (v + 7) / 8 * 8; }

  uint8_t* header(uint32_t type, uint32_t length, bool non_resident, const std::u16string& name, uint32_t name_offset) {
    uint8_t* a = &bytes_[position_];
    store_le32(a, type);
    store_le32(a + 4, length);
    a[8] = non_resident ? 1 : 0;
    a[9] = static_cast<uint8_t>(name.size());
    store_le16(a + 0x0A, static_cast<uint16_t>(name_offset));
    store_le16(a + 0x0E, static_cast<uint16_t>(next_id_++));
    for (size_t i = 0; i < name.size(); ++i)
      store_le16(a + name_offset + 2 * i, name[i]);
    return a;
  }

  std::vector<uint8_t> bytes_;
  uint32_t position_;
  uint16_t next_id_ = 0;
};

// One run: count clusters at a signed offset from the previous run's start
// (sparse when `sparse`).
inline std::vector<uint8_t> encode_run(uint64_t count, int64_t offset, bool sparse = false) {
  std::vector<uint8_t> out{0};
  unsigned l = 0;
  for (uint64_t c = count; c; c >>= 8, ++l)
    out.push_back(static_cast<uint8_t>(c));
  unsigned o = 0;
  if (!sparse) {
    int64_t v = offset;
    do {
      out.push_back(static_cast<uint8_t>(v));
      ++o;
      bool sign = (v & 0x80) != 0;
      v >>= 8;
      if ((v == 0 && !sign) || (v == -1 && sign))
        break;
    } while (true);
  }
  out[0] = static_cast<uint8_t>(l | (o << 4));
  return out;
}

inline std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace kr::ntfs::testing
