// What the deep scan's items are to the host: carved records, their refined
// kinds, their recovery and extents, raw regions, and the deep stage of
// quick-scanned volumes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/le.h"
#include "engine/core/volume_handle.h"
#include "engine/deep/carved_record.h"
#include "engine/deep/content_kind.h"
#include "engine/deep/deep_image_test_support.h"
#include "engine/deep/scan_sector.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using namespace testing;  // the deep images' sector builders

std::string le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }

// A ZIP archive whose one member "word/document.xml" is streamed (its sizes
// follow its data), so only the central directory tells what the archive is;
// zeros pad the member's data up to `directory_at` when that lies further on.
std::string streamed_docx(uint32_t directory_at = 0) {
  const std::string name = "word/document.xml";
  std::string local = "PK\x03\x04" + le16(20) + le16(8) + le16(0) + le32(0) + le32(0) + le32(0) + le32(0) +
                      le16(static_cast<uint16_t>(name.size())) + le16(0) + name + "<w/>";
  local += "PK\x07\x08" + le32(0x12345678) + le32(4) + le32(4);
  local.resize(std::max<size_t>(directory_at, local.size()), '\0');
  std::string central = "PK\x01\x02" + le16(20) + le16(20) + le16(8) + le16(0) + le32(0) + le32(0x12345678) + le32(4) +
                        le32(4) + le16(static_cast<uint16_t>(name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                        le32(0) + le32(0) + name;
  std::string end = "PK\x05\x06" + le16(0) + le16(0) + le16(1) + le16(1) + le32(static_cast<uint32_t>(central.size())) +
                    le32(static_cast<uint32_t>(local.size())) + le16(0);
  return local + central + end;
}

// The host's name pointers of found files, as the engine handed them over.
std::vector<const char16_t*> g_found_names;
int (*g_forward_data)(int, int, void*) = nullptr;
int keep_found_names(int operation, int status, void* record) {
  if (operation == data_insert_found_file)
    g_found_names.push_back(static_cast<host_fileinfo*>(record)->name);
  return g_forward_data(operation, status, record);
}

TEST(Refinement, AStreamedZipGetsItsKindFromItsCentralDirectory) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  g_found_names.clear();
  g_forward_data = host.callbacks.data;
  host.callbacks.data = keep_found_names;
  RawImage image(host, sector_of(streamed_docx(), '\0'));
  ASSERT_TRUE(image.scan());
  host.callbacks.data = g_forward_data;
  std::vector<Record> found = host.records_with(data_insert_found_file);
  std::vector<Record> updated = host.records_with(data_update_file);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(found[0].name, u"0.zip");
  EXPECT_EQ(updated[0].name, u"0.docx");
  EXPECT_EQ(updated[0].status, directory_status_name_lost);
  EXPECT_EQ(updated[0].context, found[0].context);
  EXPECT_EQ(std::u16string(host.api.item_name(found[0].context)), u"0.docx");
  // The characters the host got first are still there.
  ASSERT_EQ(g_found_names.size(), 1u);
  EXPECT_EQ(std::u16string(g_found_names[0]), u"0.zip");
}

// A stop that comes once the archive is carved: the end pass still gives
// it its kind.
TestController* g_stop_on_found = nullptr;
int stop_when_found(int operation, int status, void* record) {
  if (operation == data_insert_found_file)
    g_stop_on_found->cancel();
  return g_forward_data(operation, status, record);
}

TEST(Refinement, AStoppedScanStillRefinesWhatItCarved) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  RawImage image(host, sector_of(streamed_docx(), '\0'));
  g_stop_on_found = &image.controller;
  g_forward_data = host.callbacks.data;
  host.callbacks.data = stop_when_found;
  image.scan();
  host.callbacks.data = g_forward_data;
  EXPECT_TRUE(image.controller.cancelled);
  std::vector<Record> updated = host.records_with(data_update_file);
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0].name, u"0.docx");
}

TEST(Refinement, LooksAtABoundedPrefix) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  // The same archive, its central directory past the first kRefineLimit
  // bytes: the carved file keeps its plain kind.
  const uint32_t directory_at = static_cast<uint32_t>(scan_sector::kRefineLimit + 4096);
  const std::string archive = streamed_docx(directory_at);
  RawImage image(host, archive.substr(0, 512), directory_at + 1024);
  image.put(directory_at, archive.substr(directory_at));
  ASSERT_TRUE(image.scan());
  ASSERT_EQ(image.found().size(), 1u);
  EXPECT_EQ(image.found()[0].name, "0.zip");
  EXPECT_TRUE(host.records_with(data_update_file).empty());
}

// A compound document whose header is the last sector of one read and whose
// directory comes in the next: identification sees no directory, the
// refinement does.
TEST(Refinement, ACompoundDocumentAcrossTwoReads) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const uint64_t read_sectors = scan_sector::read_buffer_bytes(512) / kSector;
  std::string header(512, '\0');
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), signature, sizeof signature);
  header[26] = 3;
  header[30] = 9;
  header[40] = 1;
  header[48] = 0;  // directory in the sector after the header
  std::string directory(512, '\0');
  const std::u16string name = u"WordDocument";
  for (size_t i = 0; i < name.size(); ++i)
    directory[2 * i] = static_cast<char>(name[i]);
  const uint64_t at = (read_sectors - 1) * kSector;
  RawImage image(host, "", (read_sectors + 2) * kSector);
  image.put(at, header);
  image.put(at + kSector, directory);
  image.put(at + 2 * kSector, data_sector());
  ASSERT_TRUE(image.scan());
  char original[48], refined[48];
  std::snprintf(original, sizeof original, "%llx.$ms-compound-file", static_cast<unsigned long long>(at));
  std::snprintf(refined, sizeof refined, "%llx.doc", static_cast<unsigned long long>(at));
  EXPECT_EQ(image.found(), (std::vector<carved>{{original, 3 * kSector}}));
  ASSERT_EQ(host.records_with(data_update_file).size(), 1u);
  EXPECT_EQ(host.records_with(data_update_file)[0].name, vq::text::from_utf8(refined));
  std::vector<float> progress = progress_values(host);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_LT(progress[0], progress[1]);
  EXPECT_EQ(progress[1], 100.0f);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(CarvedItems, RecoveryAndExtents) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const std::string bytes = concat({data_sector('a'), jpg_sector(), data_sector('b'), png_sector()});
  RawImage image(host, bytes);
  // The host's own position on the descriptor is no business of the engine.
  ASSERT_EQ(::lseek(image.fd(), 1234, SEEK_SET), 1234);
  ASSERT_TRUE(image.scan());
  std::vector<Record> found = host.records_with(data_insert_found_file);
  ASSERT_EQ(found.size(), 2u);
  const Record& jpg = found[0];
  EXPECT_EQ(jpg.name, u"200.jpg");
  EXPECT_EQ(jpg.attributes, 0u);
  EXPECT_FALSE(jpg.deleted);
  EXPECT_EQ(jpg.status, 0);
  EXPECT_EQ(jpg.parent_context, nullptr);
  EXPECT_TRUE(jpg.create_time.empty() && jpg.access_time.empty() && jpg.modify_time.empty());

  const std::string out = image.folder() + "/200.jpg";
  EXPECT_TRUE(host.api.recover_item(image.handle(), jpg.context, vq::text::from_utf8(out).c_str()));
  EXPECT_EQ(read_file(out), bytes.substr(512, 1024));
  char extents[64];
  ASSERT_EQ(host.api.item_extents_json(image.handle(), jpg.context, extents, sizeof extents), 0);
  EXPECT_STREQ(extents, "[{\"o\":512, \"l\":1024}]");

  // An existing destination stays as it was.
  { std::ofstream(image.folder() + "/kept") << "kept"; }
  host.clear();
  const std::u16string kept = vq::text::from_utf8(image.folder() + "/kept");
  EXPECT_FALSE(host.api.recover_item(image.handle(), jpg.context, kept.c_str()));
  EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_destination_exists});
  EXPECT_EQ(read_file(image.folder() + "/kept"), "kept");
  EXPECT_EQ(::lseek(image.fd(), 0, SEEK_CUR), 1234);
}

TEST(CarvedItems, AnEmptyItemRecoversAsAnEmptyFile) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  RawImage image(host, jpg_sector());
  ASSERT_TRUE(image.scan());
  auto empty = std::make_shared<tagUnknownFormatFileInfoEx>();
  *empty->name = u"0.jpg";
  int error = -1;
  const std::string out = image.folder() + "/empty";
  EXPECT_TRUE(image.handle()->volume->recover_file(empty, vq::text::from_utf8(out).c_str(), &error));
  EXPECT_EQ(error, 0);
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  std::string extents;
  image.handle()->volume->item_extents_json(empty, &extents);
  EXPECT_EQ(extents, "[]");
}

TEST(CarvedItems, ACloneSharesTheNameAndHasNoKind) {
  tagUnknownFormatFileInfoEx file;
  *file.name = u"7e00.jpg";
  file.kind = kind_jpg;
  file.runs.push_back({0x7E00, 512});
  file.size = 512;
  std::shared_ptr<tagFileInfo> copy = file.clone();
  auto* carved_copy = dynamic_cast<tagUnknownFormatFileInfoEx*>(copy.get());
  ASSERT_NE(carved_copy, nullptr);
  EXPECT_EQ(copy->name, file.name);
  EXPECT_EQ(carved_copy->kind, 0);
  EXPECT_EQ(copy->origin, kOriginCarved);
  EXPECT_EQ(copy->runs.size(), 1u);
  EXPECT_EQ(copy->size, 512u);
}

TEST(RawRegion, WhatItIs) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  RawImage image(host, jpg_sector());
  EXPECT_EQ(host.api.fs_kind(image.handle()), fs_kind_none);
  recover_impl& raw = *image.handle()->volume;
  EXPECT_EQ(raw.cluster_bytes(), raw.sector_bytes());
  EXPECT_FALSE(raw.verify_root(512));
  EXPECT_FALSE(raw.verify_root(4096));
  // Items are copied and previewed through descriptors of the region's own.
  int recovery = 0, preview = 0;
  EXPECT_GT(host.api.volume_descriptors(image.handle(), &recovery, &preview), 0);
  EXPECT_GT(recovery, 0);
  EXPECT_GT(preview, 0);

  // A region of no sectors: the deep scan starts and completes, finding
  // nothing.
  int fd = ::open((image.folder() + "/image").c_str(), O_RDONLY | O_CLOEXEC);
  volume_handle* empty = host.api.open_raw(fd, 0, 0);
  host.clear();
  TestController ctl;
  EXPECT_TRUE(host.api.start_scan(empty, nullptr, true, &ctl, &ctl));
  EXPECT_EQ(host.notify_codes(), (std::vector<int>{deep_scan_start, deep_scan_complete}));
  EXPECT_TRUE(host.records.empty());
  host.api.close_volume(empty);
  ::close(fd);
}

// The byte ranges of every file a scan reported, from their extents.
std::vector<std::pair<uint64_t, uint64_t>> reported_extents(FakeHost& host, volume_handle* h) {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (const Record& r : host.records_with(data_insert_file)) {
    std::string text(host.api.item_extents_json(h, r.context, nullptr, 0) + 64, '\0');
    if (host.api.item_extents_json(h, r.context, text.data(), static_cast<uint32_t>(text.size())) != 0)
      continue;
    unsigned long long o = 0, l = 0;
    for (const char* at = std::strstr(text.c_str(), "{\"o\":"); at; at = std::strstr(at + 1, "{\"o\":"))
      if (std::sscanf(at, "{\"o\":%llu, \"l\":%llu", &o, &l) == 2)
        ranges.push_back({o, o + l});
  }
  return ranges;
}

bool inside(const std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint64_t offset) {
  return std::any_of(ranges.begin(), ranges.end(), [&](auto r) { return offset >= r.first && offset < r.second; });
}

// The deep stage of a quick scan carves what the quick scan left: a
// signature written into free space of each file system is found, and no
// carved file starts inside a file the quick scan reported.
TEST(DeepStage, QuickScannedVolumesCarveTheirFreeSpace) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const char* fixture : {"ntfs/basic", "fat/fat16", "fat/fat32", "exfat/basic"}) {
    SCOPED_TRACE(fixture);
    std::string bytes = read_file(fixture_image(fixture));
    const std::string copy = temp_dir() + "/volume.img";
    { std::ofstream(copy, std::ios::binary) << bytes; }
    int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t start = 0;
    TestController ctl;
    volume_handle* h = host.api.open_descriptor(fd, fd, fd, &start, 0, &ctl);
    ASSERT_NE(h, nullptr);
    host.clear();
    host.deep_scan_answer = deep_scan_answer_finish;
    EXPECT_TRUE(host.api.start_scan(h, u"C:\\", true, &ctl, &ctl));
    const auto files = reported_extents(host, h);
    // Free space: zero-filled sectors in the last quarter, outside every file.
    uint64_t at = bytes.size() / 4 * 3 / kSector * kSector;
    while (at + 2 * kSector <= bytes.size() &&
           (inside(files, at) || bytes.compare(at, 2 * kSector, std::string(2 * kSector, '\0')) != 0))
      at += kSector;
    ASSERT_LT(at + 2 * kSector, bytes.size());
    ASSERT_EQ(::pwrite(fd, jpg_sector().data(), kSector, static_cast<off_t>(at)), static_cast<ssize_t>(kSector));

    host.clear();
    host.deep_scan_answer = deep_scan_answer_run;
    EXPECT_TRUE(host.api.start_scan(h, u"C:\\", true, &ctl, &ctl));
    EXPECT_EQ(host.notify_codes().back(), deep_scan_complete);
    bool seen = false;
    for (const Record& r : host.records_with(data_insert_found_file)) {
      const auto* item = static_cast<tagFileInfo*>(r.context);
      ASSERT_EQ(item->runs.size(), 1u);
      EXPECT_FALSE(inside(files, item->runs[0].start)) << vq::text::to_utf8(r.name);
      seen |= item->runs[0].start == at && r.name.ends_with(u".jpg");
    }
    EXPECT_TRUE(seen) << "signature at " << at;
    host.api.close_volume(h);
    ::close(fd);
  }
}

}  // namespace
}  // namespace kr
