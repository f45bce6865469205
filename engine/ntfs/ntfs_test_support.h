// Test support for the NTFS tests: a scanned fixture image with its records
// indexed by path, through the engine's own tables and a recording host.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/volume_handle.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr::ntfs::testing {

using kr::testing::FakeHost;
using kr::testing::Record;
using kr::testing::TestController;

// Path of a reported record relative to the volume root ("dir\\name"),
// following parent contexts through the reported folders.
inline std::string reported_path(const Record& r, const std::map<void*, const Record*>& folders) {
  std::string path = vq::text::to_utf8(r.name);
  void* parent = r.parent_context;
  for (int depth = 0; parent && depth < 64; ++depth) {
    auto it = folders.find(parent);
    if (it == folders.end())
      break;
    path = vq::text::to_utf8(it->second->name) + "\\" + path;
    parent = it->second->parent_context;
  }
  return path;
}

inline std::map<void*, const Record*> reported_folders(const FakeHost& host) {
  std::map<void*, const Record*> folders;
  for (const Record& f : host.records)
    if (f.operation == data_insert_folder)
      folders.emplace(f.context, &f);
  return folders;
}

// The first record of every path for one operation.
inline std::map<std::string, Record> records_by_path(const FakeHost& host, int operation) {
  const std::map<void*, const Record*> folders = reported_folders(host);
  std::map<std::string, Record> out;
  for (const Record& r : host.records)
    if (r.operation == operation)
      out.emplace(reported_path(r, folders), r);
  return out;
}

// The extents JSON of an item ("" when it has none).
inline std::string read_range(const std::string& image, uint64_t offset, uint64_t length) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string out(length, '\0');
  in.read(out.data(), static_cast<std::streamsize>(length));
  return out;
}

inline std::string extents_json(FakeHost& host, volume_handle* handle, void* context) {
  int needed = host.api.item_extents_json(handle, context, nullptr, 0);
  if (needed <= 0)
    return {};
  std::string text(static_cast<size_t>(needed), '\0');
  EXPECT_EQ(host.api.item_extents_json(handle, context, text.data(), static_cast<uint32_t>(needed)), 0);
  text.resize(static_cast<size_t>(needed - 1));
  return text;
}

// The bytes the extents describe, as a previewer reading the image would get
// them (resident values with their stride ends put back).
inline std::string bytes_of_extents(const std::string& image, const std::string& json) {
  Json::Value root;
  std::istringstream in(json);
  Json::CharReaderBuilder builder;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << json;
  std::string out;
  for (const Json::Value& e : root) {
    uint64_t o = e["o"].asUInt64(), l = e["l"].asUInt64();
    if (e.isMember("sparse")) {
      out.append(l, '\0');
      continue;
    }
    if (!e.isMember("s")) {
      out += read_range(image, o, l);
      continue;
    }
    uint64_t s = e["s"].asUInt64();
    uint64_t u = e["u"].asUInt64();
    std::string record = read_range(image, s, o - s + l);
    for (uint64_t stride = 1; stride * 512 <= record.size(); ++stride)
      record.replace(stride * 512 - 2, 2, read_range(image, s + u - 2 + 2 * stride, 2));
    out += record.substr(o - s);
  }
  return out;
}

// One opened image; the descriptor is the engine's to duplicate.
class OpenedImage {
 public:
  explicit OpenedImage(const std::string& path, uint64_t start = 0, uint64_t end = 0) {
    host.callbacks.waitfor_deep_scan = nullptr;
    host.initialize();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      return;
    this->start = start;
    handle = host.api.open_descriptor(fd_, fd_, fd_, &this->start, end, &controller);
  }
  ~OpenedImage() {
    if (handle)
      host.api.close_volume(handle);
    if (fd_ >= 0)
      ::close(fd_);
  }

  bool scan(const char16_t* path = u"C:", bool deep = false) {
    return host.api.start_scan(handle, path, deep, &controller, &recovery);
  }

  std::string path_of(const Record& r) const { return reported_path(r, reported_folders(host)); }

  std::map<std::string, Record> by_path(int operation) const { return records_by_path(host, operation); }

  FakeHost host;
  TestController controller;
  TestController recovery;
  volume_handle* handle = nullptr;
  uint64_t start = 0;

 private:
  int fd_ = -1;
};

}  // namespace kr::ntfs::testing
