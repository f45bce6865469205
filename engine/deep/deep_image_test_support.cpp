#include "engine/deep/deep_image_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "engine/core/le.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr::testing {

std::string sector_of(std::string head, char fill) {
  head.resize(kSector, fill);
  return head;
}
std::string jpg_sector() { return sector_of(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)); }
std::string png_sector() { return sector_of("\x89PNG\r\n\x1A\n"); }
std::string data_sector(char fill) { return std::string(kSector, fill); }
std::string zero_sector() { return std::string(kSector, '\0'); }

std::string aac_sector() {
  std::string s(kSector, '\x11');
  const std::string header("\xFF\xF1\x50\x40\x0C\x80", 6);
  s.replace(0, 6, header);
  s.replace(100, 4, header.substr(0, 4));
  return s;
}

std::string boot_sector() {
  std::string s = sector_of(std::string("\xEB\x52\x90NTFS    ", 11), '\0');
  s[510] = '\x55';
  s[511] = '\xAA';
  return s;
}

std::string file_record_sector() {
  std::string s(kSector, '\0');
  s.replace(0, 4, "FILE");
  s[6] = 3;
  s[0x14] = 0x38;
  s[0x18] = 0x10;
  s[0x1C] = 0x20;
  s[0x38] = 0x10;
  return s;
}

std::string fat_directory_sector(uint32_t cluster) {
  std::string s(kSector, '\0');
  s.replace(0, 11, "README  TXT");
  s[11] = 0x20;
  store_le16(&s[20], static_cast<uint16_t>(cluster >> 16));
  store_le16(&s[26], static_cast<uint16_t>(cluster));
  s[28] = 10;
  return s;
}

std::string mp3_stream(int frames, bool stream_start) {
  constexpr size_t kFrame = 418;  // 128 kbit/s at 44.1 kHz, padded
  std::string s(frames * kFrame, '\x33');
  for (int i = 0; i < frames; ++i)
    s.replace(i * kFrame, 4, "\xFF\xFB\x92\x44");
  if (stream_start)
    s.replace(36, 4, "Info");
  s.resize((s.size() + kSector - 1) / kSector * kSector, '\x33');
  return s;
}

namespace {

std::string le16_bytes(uint64_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32_bytes(uint64_t v) { return le16_bytes(v & 0xFFFF) + le16_bytes(v >> 16); }

}  // namespace

std::string zip_archive(const std::vector<zip_member>& members, const std::string& comment) {
  std::string local, central;
  for (const zip_member& m : members) {
    const std::string sizes = le32_bytes(0) + le32_bytes(m.data.size()) + le32_bytes(m.data.size());
    central += "PK\x01\x02" + le16_bytes(20) + le16_bytes(20) + le32_bytes(0) + le32_bytes(0) + sizes +
               le16_bytes(m.name.size()) + le32_bytes(0) + le32_bytes(0) + le32_bytes(0) + le32_bytes(local.size()) +
               m.name;
    local += "PK\x03\x04" + le16_bytes(20) + le32_bytes(0) + le32_bytes(0) + sizes + le16_bytes(m.name.size()) +
             le16_bytes(0) + m.name + m.data;
  }
  return local + central + "PK\x05\x06" + le32_bytes(0) + le16_bytes(members.size()) + le16_bytes(members.size()) +
         le32_bytes(central.size()) + le32_bytes(local.size()) + le16_bytes(comment.size()) + comment;
}

std::string concat(const std::vector<std::string>& sectors) {
  std::string out;
  for (const std::string& s : sectors)
    out += s;
  return out;
}

RawImage::RawImage(FakeHost& host, const std::string& bytes, uint64_t length) : host_(host) {
  folder_ = temp_dir();
  const std::string path = folder_ + "/image";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const uint64_t size = std::max<uint64_t>(length, bytes.size());
  EXPECT_EQ(::ftruncate(fd_, static_cast<off_t>(size)), 0);
  handle_ = host.api.open_raw(fd_, 0, size);
  host.clear();
}

RawImage::~RawImage() {
  host_.api.close_volume(handle_);
  ::close(fd_);
}

void RawImage::put(uint64_t offset, const std::string& bytes) {
  EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
}

bool RawImage::scan() { return host_.api.start_scan(handle_, nullptr, true, &controller, &controller); }

std::vector<carved> RawImage::found() const {
  std::vector<carved> out;
  for (const Record& r : host_.records_with(data_insert_found_file))
    out.push_back({vq::text::to_utf8(r.name), host_.api.item_size(r.context)});
  return out;
}

std::vector<float> progress_values(const FakeHost& host) {
  std::vector<float> values;
  for (const Event& e : host.events)
    if (e.kind == Event::notify && e.code == scan_progress)
      values.push_back(e.value);
  return values;
}

}  // namespace kr::testing
