// The kinds behind the two container signatures, as content identification
// and the deep scan's refinement of carved files report them: the compound
// table (doc, xls, ppt, msg, else "$ms-compound-file") and the package table
// (docx, xlsx, pptx, odp, ods, odg, epub, jar, apk, war, xmind, mmap, else
// "zip"). Pure functions of one buffer.
#pragma once

#include <cstdint>
#include <string>

namespace kr {

// A compound probe's kind as reported: 46, 65, 67, 69, else 47.
int32_t compound_result_kind(int32_t probe_kind);
// A package classifier's kind as reported: a package kind, else 111.
int32_t package_result_kind(int32_t package_kind);

// The refined kind of a carved container from its bytes (at least 512, from
// its first byte), with its extension: the package table for a ZIP archive
// (its central directory consulted), the compound table for a compound
// document. 0, extension untouched, for an absent or empty buffer or any
// other signature.
int32_t classify_container(const uint8_t* buffer, uint64_t length, std::u16string* extension);

}  // namespace kr
