// Folders and names that the deep scan rebuilds from stray FAT and exFAT
// directory sectors, end to end through the engine's table: images whose
// boot sectors, FATs and bitmaps were zeroed, scanned as raw regions, and a
// live volume whose deleted folder lost its parent entry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::FakeHost;
using testing::Record;
using testing::TestController;

// A fixture image opened through the engine's table, scanned, its reports
// kept.
class ScannedImage {
 public:
  ScannedImage(FakeHost& host, const std::string& fixture, bool raw) : host_(host) {
    const std::string path = testing::fixture_image(fixture);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd_, &st);
    if (raw) {
      handle_ = host.api.open_raw(fd_, 0, static_cast<uint64_t>(st.st_size));
    } else {
      uint64_t start = 0;
      handle_ = host.api.open_descriptor(fd_, fd_, fd_, &start, 0, &controller_);
    }
    host.clear();
    host.deep_scan_answer = deep_scan_answer_run;
    if (handle_)
      scanned_ = host.api.start_scan(handle_, nullptr, true, &controller_, &controller_);
    for (const Record& r : host.records) {
      if (r.operation == data_insert_folder)
        folders_[r.context] = {r.name, r.parent_context};
    }
  }
  ~ScannedImage() {
    if (handle_)
      host_.api.close_volume(handle_);
    ::close(fd_);
  }

  bool scanned() const { return scanned_; }

  // The path the reports give a record: its folders' names, then its own.
  std::u16string path_of(const Record& r) const {
    std::u16string path = r.name;
    std::set<void*> seen;
    for (void* up = r.parent_context; up && seen.insert(up).second;) {
      auto it = folders_.find(up);
      if (it == folders_.end())
        break;
      path = it->second.first + u"\\" + path;
      up = it->second.second;
    }
    return path;
  }

  // The file reported at `path`, below any lost folder ("Dir..."); null
  // when none.
  const Record* file_at(const std::u16string& path) const {
    for (const Record& r : host_.records) {
      if (r.operation != data_insert_file)
        continue;
      const std::u16string p = path_of(r);
      if (p == path || (p.size() > path.size() && p.ends_with(u"\\" + path) && p.starts_with(u"Dir")))
        return &r;
    }
    return nullptr;
  }

  // The item path the engine gives.
  std::u16string item_path(const Record& r) const {
    std::u16string text(1024, u'\0');
    int need = host_.api.item_path(handle_, r.context, text.data(), static_cast<int>(text.size()));
    return need > 0 ? std::u16string(text.c_str()) : std::u16string();
  }

  // Recovers the record into a fresh file; its sha256, "" when it failed.
  std::string recovered_sha256(const Record& r) const {
    static int count = 0;
    const std::string out = testing::temp_dir() + "/recovered-" + std::to_string(++count);
    if (!host_.api.recover_item(handle_, r.context, vq::text::from_utf8(out).c_str()))
      return "";
    return testing::file_sha256(out);
  }

 private:
  FakeHost& host_;
  TestController controller_;
  int fd_ = -1;
  volume_handle* handle_ = nullptr;
  bool scanned_ = false;
  std::map<void*, std::pair<std::u16string, void*>> folders_;
};

std::map<std::string, std::string> manifest_sha256(const std::string& fixture) {
  std::map<std::string, std::string> out;
  for (const testing::ManifestEntry& e : testing::fixture_manifest(fixture))
    out[e.path] = e.sha256;
  return out;
}

// The FAT32 image with its reserved sectors and FATs zeroed, the same with
// only its boot sectors zeroed, and the FAT16 one: folders under their names
// and nesting with their long names, contiguous files byte-identical, and a
// "$R" file under its former name and path.
TEST(DeepDirectories, WipedFatVolumesComeBackWithTheirFolders) {
  const std::vector<std::string> live = {"Docs\\Report 2019 final version.docx",
                                         "Docs\\Old\\notes.txt",
                                         "Docs\\Old\\Deep\\Deeper\\leaf.bin",
                                         "Photos\\Grüße aus 日本 – Sommer.jpg",
                                         "Straddle\\F005.TXT",
                                         "OldStuff\\More\\deep file.txt",
                                         "readme.txt"};
  for (const char* fixture : {"fat/fat32-wiped", "fat/fat32-noboot", "fat/fat16-wiped"}) {
    SCOPED_TRACE(fixture);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    ScannedImage image(host, fixture, true);
    ASSERT_TRUE(image.scanned());
    std::map<std::string, std::string> sha = manifest_sha256(fixture);
    for (const std::string& path : live) {
      SCOPED_TRACE(path);
      const Record* r = image.file_at(vq::text::from_utf8(path));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->status, directory_status_path_lost);
      EXPECT_EQ(image.recovered_sha256(*r), sha[path]);
    }
    const Record* recycled = image.file_at(u"$RECYCLE.BIN\\$R7X3K2A.txt");
    EXPECT_EQ(recycled, nullptr);
    for (const Record& r : host.records) {
      if (r.name == u"budget 2020.txt") {
        EXPECT_EQ(image.item_path(r), u"C:\\Docs\\Old\\budget 2020.txt");
        EXPECT_EQ(image.recovered_sha256(r), sha["$RECYCLE.BIN\\$R7X3K2A.txt"]);
      }
    }
  }
}

// The exFAT image with its boot regions, FAT and bitmap zeroed: the geometry
// is estimated from the folders found, folder names come back, contiguous
// files recover byte-identical (bytes past the valid length as zeros), and
// the "$R" file regains its former name.
TEST(DeepDirectories, AWipedExfatVolumeComesBackWithItsFolders) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  ScannedImage image(host, "exfat/basic-wiped", true);
  ASSERT_TRUE(image.scanned());
  std::map<std::string, std::string> sha = manifest_sha256("exfat/basic-wiped");
  for (const std::string path : {"Docs\\Reports\\2019\\summary.bin", "Docs\\Reports\\q1.csv", "Docs\\readme.txt",
                                 "photo.jpg", "prealloc.bin", "Отчёт 年度.doc", "OldFolder\\old2.bin"}) {
    SCOPED_TRACE(path);
    const Record* r = image.file_at(vq::text::from_utf8(path));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(image.recovered_sha256(*r), sha[path]);
  }
  const Record* recycled = image.file_at(u"$RECYCLE.BIN\\notes.txt");
  ASSERT_NE(recycled, nullptr);
  EXPECT_EQ(image.item_path(*recycled), u"C:\\Users\\me\\notes.txt");
  EXPECT_EQ(image.recovered_sha256(*recycled), sha["$RECYCLE.BIN\\$RAB12CD.txt"]);
}

// Folder A's entry points at B's cluster and B's at A's: the scan ends,
// every folder and every file is reported once.
TEST(DeepDirectories, FoldersPointingAtEachOtherAreReportedOnce) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  ScannedImage image(host, "exfat/cycle", true);
  ASSERT_TRUE(image.scanned());
  std::map<void*, int> reports;
  std::multiset<std::u16string> files;
  for (const Record& r : host.records) {
    if (r.operation == data_insert_folder || r.operation == data_insert_file)
      ++reports[r.context];
    if (r.operation == data_insert_file)
      files.insert(r.name);
  }
  for (auto& [context, count] : reports)
    EXPECT_EQ(count, 1);
  for (const char16_t* name : {u"summary.bin", u"q1.csv", u"readme.txt", u"photo.jpg"})
    EXPECT_EQ(files.count(name), 1u) << vq::text::to_utf8(name);
}

// On a live volume the deep scan reads the sectors the quick scan left: a
// deleted folder's sectors come back as a lost folder with what they hold
// (on FAT its entry in the root is gone, and its own subfolder comes back
// with it; on exFAT the volume's boot sector places the clusters), and its
// files recover.
TEST(DeepDirectories, ADeletedFolderWithoutItsEntryReappearsAsALostFolder) {
  struct Case {
    const char* fixture;
    const char16_t* below_lost_folder;  // the file's path inside the lost folder
    const char* manifest_path;
  };
  for (const Case& k : {Case{"fat/fat32", u"\\More\\deep file.txt", "OldStuff\\More\\deep file.txt"},
                        Case{"exfat/basic", u"\\old2.bin", "OldFolder\\old2.bin"}}) {
    SCOPED_TRACE(k.fixture);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    ScannedImage image(host, k.fixture, false);
    ASSERT_TRUE(image.scanned());
    std::map<std::string, std::string> sha = manifest_sha256(k.fixture);
    bool found = false;
    for (const Record& r : host.records) {
      if (r.operation != data_insert_file || r.status != directory_status_path_lost)
        continue;
      const std::u16string path = image.path_of(r);
      if (path.starts_with(u"Dir") && path.ends_with(k.below_lost_folder)) {
        found = true;
        EXPECT_EQ(image.recovered_sha256(r), sha[k.manifest_path]);
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace kr
