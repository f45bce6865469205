// Telling ZIP packages apart: office documents, e-books, mind maps and
// application packages all hide behind the ZIP signature, so member names,
// the text of a "mimetype" member and the text of a few members decide.
//
// Pure functions of one buffer that starts at the archive's first byte.
// Positions stored in the archive are offsets from the buffer's start. Every
// read stays inside the buffer, sums of on-disk values are 64-bit, and every
// walk moves forward by at least one record header.
#pragma once

#include <cstdint>
#include <string_view>

namespace kr {

// The package kind of an archive starting with a local file header: a kind of
// the package table (32-35, 66, 68, 70, 121-125), 111 for a plain ZIP
// archive, 0 when the buffer does not start with a local header.
// `pending_bytes` (set to 0 by the caller) is given on the identification
// path only: the archive is then judged from the local headers inside the
// buffer, and a non-zero value left there says how far it runs past the
// buffer (at least worth another look). Without it, the central directory
// decides where the local headers do not.
int32_t classify_zip_package(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes);

// The package kind from the central directory: 0 when no end record lies in
// the buffer, else a package kind or 111.
int32_t classify_by_central_directory(const uint8_t* buffer, uint64_t length);

// The kind a member name alone proves (whole name, case ignored), or 0.
int32_t classify_member_name(std::string_view name);

}  // namespace kr
