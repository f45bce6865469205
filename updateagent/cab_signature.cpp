#include "updateagent/cab_signature.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/bytes/byte_reader.h"
#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "updateagent/cab_raw.h"

namespace {

constexpr size_t kReadPiece = size_t{64} * 1024;
// A cabinet name in the header is at most 255 bytes and its zero.
constexpr size_t kMaxNameBytes = 256;

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
  return vq::platform::read_exact_at(fd, offset, buffer, size).ok();
}

// Skips one zero-terminated cabinet name at *at; false past the limit.
bool SkipName(vq::platform::ByteReader& reader, uint64_t* at) {
  for (size_t i = 0; i < kMaxNameBytes; ++i) {
    const uint8_t byte = reader.u8((*at)++);
    if (!reader.ok())
      return false;
    if (byte == 0)
      return true;
  }
  return false;
}

bool Fail(std::string* reason, const char* text) {
  if (reason)
    *reason = text;
  return false;
}

}  // namespace

bool LocateCabSignature(int fd, CabSignatureLocation* out, std::string* reason) {
  const vq::platform::Result<vq::platform::FileFacts> facts = vq::platform::file_facts(fd);
  if (!facts || facts->kind != vq::platform::FileKind::regular)
    return Fail(reason, "not a regular file");
  const uint64_t file_size = facts->size;
  uint8_t head[cab_raw::kSignedHeaderEnd];
  if (file_size < sizeof head || !ReadAt(fd, 0, head, sizeof head))
    return Fail(reason, "shorter than a signed cabinet header");
  const auto* header = reinterpret_cast<const cab_raw::Header*>(head);
  const auto* sizes = reinterpret_cast<const cab_raw::ReserveSizes*>(head + cab_raw::kReserveSizesOffset);
  const auto* reserve = reinterpret_cast<const cab_raw::SignatureReserve*>(head + cab_raw::kSignatureReserveOffset);
  const uint16_t flags = header->flags.get();
  if (std::memcmp(header->signature, cab_raw::kSignature, 4) != 0)
    return Fail(reason, "no cabinet signature");
  if (flags & cab_raw::kFlagPrevCabinet)
    return Fail(reason, "continues another cabinet");
  if (!(flags & cab_raw::kFlagReservePresent) || sizes->header_reserve.get() != sizeof(cab_raw::SignatureReserve) ||
      sizes->folder_reserve != 0 || sizes->data_reserve != 0 || reserve->marker.get() != cab_raw::kSignatureMarker)
    return Fail(reason, "no signature reserve");
  const uint32_t offset = reserve->signature_offset.get();
  const uint32_t size = reserve->signature_size.get();
  if (size == 0 || size > kMaxCabSignatureBytes || offset < cab_raw::kSignedHeaderEnd ||
      static_cast<uint64_t>(offset) + size != file_size)
    return Fail(reason, "signature outside the file");

  // The names and folder entries must end where the file entries begin.
  const uint32_t files_offset = header->files_offset.get();
  if (files_offset < cab_raw::kSignedHeaderEnd || files_offset > offset)
    return Fail(reason, "file entries outside the cabinet");
  std::vector<uint8_t> front(files_offset);
  if (!ReadAt(fd, 0, front.data(), front.size()))
    return Fail(reason, "unreadable header");
  vq::platform::ByteReader reader(front);
  uint64_t at = cab_raw::kSignedHeaderEnd;
  if ((flags & cab_raw::kFlagNextCabinet) && !(SkipName(reader, &at) && SkipName(reader, &at)))
    return Fail(reason, "bad cabinet names");
  if (at + static_cast<uint64_t>(header->folder_count.get()) * cab_raw::kFolderEntrySize != files_offset)
    return Fail(reason, "folder entries do not end at the file entries");
  *out = CabSignatureLocation{file_size, offset, size};
  return true;
}

bool ReadCabSignature(int fd, const CabSignatureLocation& location, std::vector<uint8_t>* out) {
  out->assign(location.signature_size, 0);
  return ReadAt(fd, location.signature_offset, out->data(), out->size());
}

bool CabDigest(int fd, const CabSignatureLocation& location, const EVP_MD* md, std::vector<uint8_t>* out) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!md || !context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1)
    return false;
  std::vector<uint8_t> piece(kReadPiece);
  auto add = [&](uint64_t begin, uint64_t end) {
    while (begin < end) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(end - begin, piece.size()));
      if (!ReadAt(fd, begin, piece.data(), count) || EVP_DigestUpdate(context.get(), piece.data(), count) != 1)
        return false;
      begin += count;
    }
    return true;
  };
  if (!add(0, cab_raw::kDigestHeadEnd) || !add(cab_raw::kDigestMiddleBegin, cab_raw::kDigestMiddleEnd) ||
      !add(cab_raw::kDigestTailBegin, location.signature_offset))
    return false;
  out->assign(EVP_MAX_MD_SIZE, 0);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), out->data(), &length) != 1)
    return false;
  out->resize(length);
  return true;
}
