// Content identification: whether a file of a known kind begins at the start
// of a buffer (a disk sector and whatever follows it in the same read), and
// which. Recognition is by signatures alone: fixed bytes at fixed positions,
// a few header plausibility tests and short text searches in the first 2048
// bytes; nothing is decoded and no file length is computed.
//
// Pure functions of the buffer, called for nearly every sector of a deep
// scan: no state, no locks, no allocation besides the extension text. Every
// read stays inside [buffer, buffer + length), whatever the bytes say.
#pragma once

#include <cstdint>
#include <string>

#include "engine/deep/content_kind.h"

namespace kr {

// The kind of the file starting at `buffer` (0 for none, 126 for a sector
// whose first 512 bytes are zero). `extension` is set with the kind, emptied
// for 0 and 126. `pending_bytes`, when given, is set to 0 and changed only by
// the ZIP classification: non-zero means the archive runs past the buffer
// and is worth classifying again with more of its bytes.
int32_t identify_content(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes, std::u16string* extension);

// The families, tried in this order by identify_content. Each answers 0 and
// leaves the extension alone when none of its tests matches.
int32_t identify_image(const uint8_t* buffer, uint64_t length, std::u16string* extension);
int32_t identify_document(const uint8_t* buffer, uint64_t length, std::u16string* extension);
int32_t identify_video(const uint8_t* buffer, uint64_t length, std::u16string* extension);
int32_t identify_audio(const uint8_t* buffer, uint64_t length, std::u16string* extension);
int32_t identify_archive(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes, std::u16string* extension);

// MPEG audio streams have frame headers all through, so one falls on a
// sector boundary now and then; the deep scan follows a stream's frames to
// tell a frame of the stream it carves from the start of another.
//
// The length in bytes of the MPEG audio layer III frame whose 4-byte header
// is at `header`, or 0 when those bytes are no such header.
uint64_t mpeg_audio_frame_bytes(const uint8_t* header);
// Whether the frame at the start of the buffer is its stream's first: the
// encoder's Xing, Info or VBRI header stands where sound would.
bool mpeg_audio_stream_start(const uint8_t* buffer, uint64_t length);
// The bytes an ID3v2 tag at the start of the buffer takes, its footer
// included; 0 when none starts it.
uint64_t id3v2_tag_bytes(const uint8_t* buffer, uint64_t length);

}  // namespace kr
