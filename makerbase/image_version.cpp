#include "makerbase/image_version.h"

#include <cstring>
#include <vector>

#include "makerbase/win32_codes.h"
#include "platform/text/utf.h"
#include "platform/version/file_version.h"

namespace {

constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Reads the binary's version into a block; the error code of the failure
// otherwise (0 for a binary without a version note).
bool ReadVersionBlock(const std::u16string& path, std::vector<uint8_t>* block, uint32_t* error) {
  vq::platform::FileVersion version{};
  switch (vq::platform::read_file_version(vq::text::to_utf8(path), &version)) {
    case vq::platform::FileVersionStatus::Ok: break;
    case vq::platform::FileVersionStatus::NoFile: *error = maker_error::ERROR_FILE_NOT_FOUND; return false;
    case vq::platform::FileVersionStatus::NoVersion: *error = maker_error::ERROR_SUCCESS; return false;
    case vq::platform::FileVersionStatus::Damaged: *error = maker_error::ERROR_INVALID_DATA; return false;
  }
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = kFixedFileInfoSignature;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileVersionMS = (version[0] & 0xFFFF) << 16 | (version[1] & 0xFFFF);
  fixed.dwFileVersionLS = (version[2] & 0xFFFF) << 16 | (version[3] & 0xFFFF);
  fixed.dwProductVersionMS = fixed.dwFileVersionMS;
  fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  fixed.dwFileFlagsMask = 0x3F;

  block->assign(kVersionBlockSize, 0);
  uint8_t* bytes = block->data();
  Put16(bytes, static_cast<uint16_t>(kVersionBlockSize));
  Put16(bytes + 2, static_cast<uint16_t>(sizeof(VS_FIXEDFILEINFO)));
  const char key[] = "VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof(key); ++i)
    Put16(bytes + kVersionBlockKeyOffset + 2 * i, static_cast<uint16_t>(key[i]));
  std::memcpy(bytes + kFixedFileInfoOffset, &fixed, sizeof(fixed));  // little-endian host
  *error = maker_error::ERROR_SUCCESS;
  return true;
}

void SetError(uint32_t* last_error, uint32_t code) {
  if (last_error)
    *last_error = code;
}

}  // namespace

uint32_t GetImageFileVersionInfoSize(const std::u16string& path, uint32_t* last_error) {
  std::vector<uint8_t> block;
  uint32_t error = 0;
  const bool read = ReadVersionBlock(path, &block, &error);
  SetError(last_error, error);
  return read ? static_cast<uint32_t>(Align4(block.size()) * 2 + 4) : 0;
}

bool GetImageFileVersionInfo(const std::u16string& path, uint32_t size, void* buffer, uint32_t* last_error) {
  if (!buffer) {
    SetError(last_error, maker_error::ERROR_INVALID_PARAMETER);
    return false;
  }
  // A cut copy keeps size / 2 - 4 bytes; it must at least hold the length.
  if (size < 12) {
    SetError(last_error, maker_error::ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::vector<uint8_t> block;
  uint32_t error = 0;
  if (!ReadVersionBlock(path, &block, &error)) {
    SetError(last_error, error == maker_error::ERROR_SUCCESS ? maker_error::ERROR_RESOURCE_TYPE_NOT_FOUND : error);
    return false;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t count = block.size();
  if (size < Align4(count) * 2 + 4)
    count = size / 2 - 4;
  std::memcpy(out, block.data(), count);
  Put16(out, static_cast<uint16_t>(count));
  std::memcpy(out + Align4(count), kVersionBlockMarker, sizeof(kVersionBlockMarker));
  SetError(last_error, maker_error::ERROR_SUCCESS);
  return true;
}

bool GetImageFixedFileInfo(const std::u16string& path, VS_FIXEDFILEINFO* out) {
  const uint32_t size = GetImageFileVersionInfoSize(path);
  if (size == 0 || !out)
    return false;
  std::vector<uint8_t> buffer(size, 0);
  return GetImageFileVersionInfo(path, size, buffer.data()) && QueryFixedFileInfo(buffer.data(), size, out);
}

bool QueryFixedFileInfo(const void* block, size_t size, VS_FIXEDFILEINFO* out) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (!bytes || !out || size < 4)
    return false;
  const size_t length = Get16(bytes);
  if (length > size || length < kVersionBlockSize || Get16(bytes + 2) != sizeof(VS_FIXEDFILEINFO))
    return false;
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, bytes + kFixedFileInfoOffset, sizeof(fixed));
  if (fixed.dwSignature != kFixedFileInfoSignature)
    return false;
  *out = fixed;
  return true;
}
