#include "engine/exfat/exfat_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "engine/core/le.h"
#include "engine/core/recycle_bin.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr::testing {

namespace {

// Each fixture is read once per test process; tests damage copies of it.
const std::vector<uint8_t>& fixture_bytes(const std::string& fixture) {
  static std::map<std::string, std::vector<uint8_t>> cache;
  auto it = cache.find(fixture);
  if (it != cache.end())
    return it->second;
  // Cached only once read: a missing fixture throws here for every test.
  std::ifstream in(fixture_image(fixture), std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.size() < 512)
    throw missing_fixture("fixture " + fixture + " is not an image");
  return cache.emplace(fixture, std::move(bytes)).first->second;
}

}  // namespace

ExfatImage::ExfatImage(const std::string& fixture) : bytes(fixture_bytes(fixture)) {}

uint64_t ExfatImage::sector_bytes() const { return uint64_t{1} << bytes[108]; }
uint64_t ExfatImage::cluster_bytes() const { return sector_bytes() << bytes[109]; }
uint32_t ExfatImage::cluster_count() const { return load_le32(&bytes[92]); }
uint32_t ExfatImage::root_cluster() const { return load_le32(&bytes[96]); }

uint64_t ExfatImage::cluster_offset(uint64_t cluster) const {
  return load_le32(&bytes[88]) * sector_bytes() + (cluster - 2) * cluster_bytes();
}

uint32_t ExfatImage::fat(uint64_t cluster) const {
  return load_le32(&bytes[load_le32(&bytes[80]) * sector_bytes() + 4 * cluster]);
}

void ExfatImage::set_fat(uint64_t cluster, uint32_t value) {
  store_le32(&bytes[load_le32(&bytes[80]) * sector_bytes() + 4 * cluster], value);
}

std::optional<ExfatImage::Set> ExfatImage::find(const std::u16string& path) const {
  std::deque<std::u16string> parts;
  split_path(path, &parts);
  // The fixtures keep every folder in contiguous clusters, the root in one.
  uint64_t dir = cluster_offset(root_cluster());
  uint64_t dir_bytes = cluster_bytes();
  std::optional<Set> found;
  for (const std::u16string& part : parts) {
    found.reset();
    for (uint64_t at = dir; at + 32 <= dir + dir_bytes && bytes[at] != 0; at += 32) {
      if ((bytes[at] & 0x7F) != 0x05)
        continue;
      const uint8_t* stream = &bytes[at + 32];
      std::u16string name;
      for (uint32_t k = 0; k < stream[3]; ++k)
        name.push_back(static_cast<char16_t>(load_le16(&bytes[at + 64 + (k / 15) * 32 + 2 + (k % 15) * 2])));
      if (name == part) {
        found = Set{at, at + 32, load_le32(stream + 20), stream[1], load_le64(stream + 24)};
        break;
      }
    }
    if (!found)
      return std::nullopt;
    dir = cluster_offset(found->first_cluster);
    dir_bytes = found->data_length;
  }
  return found;
}

std::optional<uint64_t> ExfatImage::root_entry(uint8_t type) const {
  uint64_t dir = cluster_offset(root_cluster());
  for (uint64_t at = dir; at < dir + cluster_bytes(); at += 32)
    if (bytes[at] == type)
      return at;
  return std::nullopt;
}

std::string ExfatImage::write() const {
  // Mostly zeros: only the blocks holding data are written, the rest stays a hole.
  std::string path = temp_dir() + "/image.img";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  constexpr size_t kBlock = 65536;
  static const uint8_t zeros[kBlock] = {};
  bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  for (size_t at = 0; ok && at < bytes.size(); at += kBlock) {
    size_t n = std::min(kBlock, bytes.size() - at);
    if (std::memcmp(bytes.data() + at, zeros, n) == 0)
      continue;
    ok = ::pwrite(fd, bytes.data() + at, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
  }
  if (fd >= 0)
    ::close(fd);
  if (!ok)
    ADD_FAILURE() << "cannot write " << path;
  return path;
}

ExfatVolume::ExfatVolume(const std::string& image_path, uint64_t end) {
  host.initialize();
  fd_ = ::open(image_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    ADD_FAILURE() << "cannot open " << image_path;
    return;
  }
  uint64_t start = 0;
  handle = host.api.open_descriptor(fd_, fd_, fd_, &start, end, &scan_controller);
}

ExfatVolume::~ExfatVolume() {
  if (handle)
    host.api.close_volume(handle);
  if (fd_ >= 0)
    ::close(fd_);
}

bool ExfatVolume::scan(const char16_t* path, bool deep) {
  return host.api.start_scan(handle, path, deep, &scan_controller, &recovery_controller);
}

std::u16string ExfatVolume::path_of(void* context) {
  char16_t buffer[1024] = {};
  int needed = host.api.item_path(handle, context, buffer, 1024);
  return needed > 0 && needed <= 1024 ? std::u16string(buffer) : std::u16string();
}

std::map<std::u16string, Record> ExfatVolume::files() {
  std::map<std::u16string, Record> out;
  for (const Record& r : host.records_with(data_insert_file))
    out[path_of(r.context)] = r;
  return out;
}

std::map<std::u16string, Record> ExfatVolume::folders() {
  std::map<std::u16string, Record> out;
  for (const Record& r : host.records_with(data_insert_folder))
    out[r.name] = r;
  return out;
}

std::string ExfatVolume::recover(void* context, const std::string& name) {
  std::string path = temp_dir() + "/" + name;
  std::u16string wide = vq::text::from_utf8(path);
  return host.api.recover_item(handle, context, wide.c_str()) ? path : std::string();
}

}  // namespace kr::testing
