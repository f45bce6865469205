// Images for deep-scan tests, built sector by sector (signature sectors of a
// few kinds, filler, metadata sectors), and a raw region over one of them
// scanned through the engine's table.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/kr_api.h"
#include "engine/testing/fake_host.h"

namespace kr::testing {

inline constexpr uint64_t kSector = 512;

// `head` filled up to a sector with `fill`.
std::string sector_of(std::string head, char fill = 'U');
std::string jpg_sector();
std::string png_sector();
std::string data_sector(char fill = 'U');
std::string zero_sector();
// Two ADTS frame headers 100 bytes apart.
std::string aac_sector();
// A boot sector the detection takes for NTFS.
std::string boot_sector();
// An NTFS FILE record header whose first attribute is $STANDARD_INFORMATION.
std::string file_record_sector();
// A FAT directory sector of one file entry whose first cluster is `cluster`.
std::string fat_directory_sector(uint32_t cluster = 2);
// An MPEG-1 layer III stream of `frames` frames of 418 bytes, filled up to
// whole sectors; the first frame of an encoder's stream carries an Info
// header. Every 256th frame starts a sector.
std::string mp3_stream(int frames, bool stream_start);
std::string concat(const std::vector<std::string>& sectors);

// A ZIP archive of stored members (no checksums), its end record carrying
// `comment`.
struct zip_member {
  std::string name;
  std::string data;
};
std::string zip_archive(const std::vector<zip_member>& members, const std::string& comment = "");

struct carved {
  std::string name;
  uint64_t size;
  bool operator==(const carved&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const carved& c) { return out << c.name << " " << c.size; }

// One image file in a private folder, opened as a raw region.
class RawImage {
 public:
  // The image is `bytes`, then zeros up to `length` bytes when that is more.
  RawImage(FakeHost& host, const std::string& bytes, uint64_t length = 0);
  ~RawImage();
  RawImage(const RawImage&) = delete;
  RawImage& operator=(const RawImage&) = delete;

  void put(uint64_t offset, const std::string& bytes);
  bool scan();
  // The carved files reported, in order, with their sizes now.
  std::vector<carved> found() const;
  volume_handle* handle() const { return handle_; }
  int fd() const { return fd_; }
  const std::string& folder() const { return folder_; }
  TestController controller;

 private:
  FakeHost& host_;
  std::string folder_;
  int fd_ = -1;
  volume_handle* handle_ = nullptr;
};

std::vector<float> progress_values(const FakeHost& host);

}  // namespace kr::testing
