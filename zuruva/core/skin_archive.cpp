#include "zuruva/core/skin_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace zuruva {

// minizip reads through these callbacks; the stream only ever reads.
struct SkinArchive::MemoryStream {
  std::span<const uint8_t> bytes;
  uint64_t position = 0;
  bool failed = false;
};

namespace {

using Stream = SkinArchive::MemoryStream;

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<Stream*>(stream);
  if (s->position >= s->bytes.size())
    return 0;
  const uint64_t count = std::min<uint64_t>(size, s->bytes.size() - s->position);
  std::memcpy(buf, s->bytes.data() + s->position, static_cast<size_t>(count));
  s->position += count;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void*, uLong) {
  static_cast<Stream*>(stream)->failed = true;
  return 0;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return static_cast<Stream*>(stream)->position; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<Stream*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->bytes.size(); break;
    default: return -1;
  }
  // Offsets come from the archive itself: refuse any that wrap or leave it.
  if (offset > s->bytes.size() || base > s->bytes.size() - offset)
    return -1;
  s->position = base + offset;
  return 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf) { return 0; }
int ZCALLBACK StreamError(voidpf, voidpf stream) { return static_cast<Stream*>(stream)->failed ? 1 : 0; }

}  // namespace

std::unique_ptr<SkinArchive> SkinArchive::Open(std::span<const uint8_t> bytes, std::string password) {
  std::unique_ptr<SkinArchive> archive(new SkinArchive());
  archive->stream_ = std::make_unique<MemoryStream>();
  archive->stream_->bytes = bytes;
  archive->password_ = std::move(password);
  zlib_filefunc64_def io{};
  io.zopen64_file = &OpenStream;
  io.zread_file = &ReadStream;
  io.zwrite_file = &WriteStream;
  io.ztell64_file = &TellStream;
  io.zseek64_file = &SeekStream;
  io.zclose_file = &CloseStream;
  io.zerror_file = &StreamError;
  io.opaque = archive->stream_.get();
  archive->unz_ = unzOpen2_64("skin", &io);
  if (archive->unz_ == nullptr || !archive->BuildIndex())
    return nullptr;
  return archive;
}

SkinArchive::~SkinArchive() {
  if (unz_ != nullptr)
    unzClose(unz_);
}

bool SkinArchive::BuildIndex() {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(unz_, &global) != UNZ_OK || global.number_entry > kMaxItems)
    return false;
  if (global.number_entry == 0)
    return true;
  int status = unzGoToFirstFile(unz_);
  for (uint64_t n = 0; n < global.number_entry && status == UNZ_OK; ++n) {
    unz_file_info64 info{};
    char name[257] = {};
    if (unzGetCurrentFileInfo64(unz_, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    unz64_file_pos pos{};
    if (unzGetFilePos64(unz_, &pos) != UNZ_OK)
      return false;
    // Names of 256 bytes or more are never looked up; minizip cut them short.
    if (info.size_filename < sizeof(name) - 1)
      index_.try_emplace(FoldName(std::string_view(name, info.size_filename)),
                         Item{pos.pos_in_zip_directory, pos.num_of_file, info.uncompressed_size});
    status = unzGoToNextFile(unz_);
  }
  return status == UNZ_OK || status == UNZ_END_OF_LIST_OF_FILE;
}

std::vector<std::string> SkinArchive::FoldedNames() const {
  std::vector<std::string> names;
  names.reserve(index_.size());
  for (const auto& [name, item] : index_)
    names.push_back(name);
  return names;
}

bool SkinArchive::Has(std::string_view name) const { return index_.contains(FoldName(name)); }

std::optional<std::vector<uint8_t>> SkinArchive::Extract(std::string_view name) {
  const auto it = index_.find(FoldName(name));
  if (it == index_.end() || it->second.uncompressed_size > kMaxItemBytes)
    return std::nullopt;
  unz64_file_pos pos{it->second.directory_offset, it->second.file_number};
  if (unzGoToFilePos64(unz_, &pos) != UNZ_OK)
    return std::nullopt;
  const int opened = password_.empty() ? unzOpenCurrentFile(unz_) : unzOpenCurrentFilePassword(unz_, password_.c_str());
  if (opened != UNZ_OK)
    return std::nullopt;
  std::vector<uint8_t> block(static_cast<size_t>(it->second.uncompressed_size), 0);
  // A negative result is an error; anything else is a filled block or the
  // item's end.
  const int read = block.empty() ? 0 : unzReadCurrentFile(unz_, block.data(), static_cast<unsigned>(block.size()));
  unzCloseCurrentFile(unz_);
  if (read < 0)
    return std::nullopt;
  return block;
}

}  // namespace zuruva
