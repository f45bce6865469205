// Executable versions read without loading the file: the version note that
// every product binary carries (platform/version), handed out as a version
// block (version_block.h) for callers written against version resources.
//
// The "last error" of each call is returned through `last_error` when given:
//   0   success, or a readable binary without a version note (size 0)
//   2   the file cannot be opened
//   13  a damaged binary: not ELF, or a header, section or note runs past
//       the file
//   122 a buffer too small for even a cut block
//   1813 GetImageFileVersionInfo of a binary without a version note
// Any thread; no state; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "makerbase/version_block.h"

// The buffer size that GetImageFileVersionInfo wants: the block length
// rounded up to 4, doubled, plus 4 (room for the marker); 0 on failure or
// for a binary without a version note.
uint32_t GetImageFileVersionInfoSize(const std::u16string& path, uint32_t* last_error = nullptr);

// Copies the version block into `buffer` and writes the 4-byte marker at the
// next 4-byte boundary after it. A buffer smaller than the size above gets
// the first size / 2 - 4 bytes of the block, with the length field set to
// that count; below 12 bytes nothing fits and the call fails with 122.
bool GetImageFileVersionInfo(const std::u16string& path, uint32_t size, void* buffer, uint32_t* last_error = nullptr);

// The fixed information of the binary's version block.
bool GetImageFixedFileInfo(const std::u16string& path, VS_FIXEDFILEINFO* out);

// The fixed information inside a version block of `size` bytes: false when
// the block is cut short, its value is not 52 bytes or the signature is
// missing.
bool QueryFixedFileInfo(const void* block, size_t size, VS_FIXEDFILEINFO* out);
