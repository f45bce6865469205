// The video and audio families of content identification.

#include <algorithm>
#include <string_view>

#include "engine/deep/identify_content.h"
#include "engine/deep/signature_bytes.h"

namespace kr {

namespace {

constexpr uint8_t kAsf[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kWebm[] = {0x1A, 0x45, 0xDF, 0xA3, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F,
                             0x42, 0x86, 0x81, 0x01, 0x42, 0xF7, 0x81, 0x01, 0x42, 0xF2, 0x81, 0x04,
                             0x42, 0xF3, 0x81, 0x08, 0x42, 0x82, 0x84, 0x77, 0x65, 0x62, 0x6D, 0x42,
                             0x87, 0x81, 0x04, 0x42, 0x85, 0x81, 0x02, 0x18, 0x53, 0x80, 0x67, 0x01};
constexpr uint8_t kRealMedia[] = {0x2E, 0x52, 0x4D, 0x46, 0x00, 0x00, 0x00, 0x12,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kWtv[] = {0xB7, 0xD8, 0x00, 0x20, 0x37, 0x49, 0xDA, 0x11, 0xA6, 0x4E, 0x00, 0x07,
                            0xE9, 0x5E, 0xAD, 0x8D, 0x8C, 0xC3, 0xD2, 0xC2, 0x7E, 0x9A, 0xDA, 0x11,
                            0x8B, 0xF7, 0x00, 0x07, 0xE9, 0x5E, 0xAD, 0x8D, 0x01, 0x00, 0x00, 0x00,
                            0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
constexpr uint8_t kVob[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x86,
                            0x66, 0xCF, 0xF8, 0x00, 0x00, 0x01, 0xBB, 0x00, 0x09, 0xC3, 0x33,
                            0x67, 0x00, 0x21, 0xFF, 0xE0, 0xE0, 0xE6, 0x00, 0x00, 0x01};
constexpr uint8_t kHevc[] = {0x00, 0x00, 0x00, 0x01, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60,
                             0x00, 0x00, 0x03, 0x00, 0x90, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00};
constexpr uint8_t kM2ts[] = {0x0D, 0x9E, 0xE2, 0x02, 0x47, 0x40, 0x11, 0x10, 0x00, 0x42, 0xF0, 0x25,
                             0x00, 0x01, 0xC1, 0x00, 0x00, 0xFF, 0x01, 0xFF, 0x00, 0x01, 0xFC, 0x80,
                             0x14, 0x48, 0x12, 0x01, 0x06, 0x46, 0x46, 0x6D, 0x70, 0x65, 0x67, 0x09,
                             0x53, 0x65, 0x72, 0x76, 0x69, 0x63, 0x65, 0x30, 0x31, 0x77, 0x7C, 0x43};
constexpr uint8_t kMkv[] = {0x1A, 0x45, 0xDF, 0xA3, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23,
                            0x42, 0x86, 0x81, 0x01, 0x42, 0xF7, 0x81, 0x01, 0x42, 0xF2, 0x81, 0x04};
constexpr uint8_t kMts[] = {0x47, 0x40, 0x11, 0x10, 0x00, 0x42, 0xF0, 0x25, 0x00, 0x01, 0xC1,
                            0x00, 0x00, 0xFF, 0x01, 0xFF, 0x00, 0x01, 0xFC, 0x80, 0x14, 0x48,
                            0x12, 0x01, 0x06, 0x46, 0x46, 0x6D, 0x70, 0x65, 0x67, 0x09};
constexpr uint8_t kMxf[] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02,
                            0x01, 0x01, 0x02, 0x04, 0x00, 0x68, 0x00, 0x01, 0x00, 0x02, 0x00,
                            0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kOgg[] = {'O', 'g', 'g', 'S', 0x00, 0x02, 0x00, 0x00};
constexpr uint8_t kFlac[] = {0x66, 0x4C, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x12, 0x00, 0x12, 0x00, 0x00};
constexpr uint8_t kNist[] = {'N', 'I', 'S', 'T', '_', '1', 'A', 0x0A};

// An EBML variable-length integer at `at`: its length from the leading
// bits of its first byte (1 to 8), its value without the marker bit. False
// for a first byte of zero or one past the buffer.
bool ebml_number(const signature_bytes& b, uint64_t at, uint64_t* length, uint64_t* value) {
  const uint8_t first = b.at(at);
  if (first == 0 || !b.has(at, 1))
    return false;
  uint64_t n = 1;
  while (!(first & (0x80 >> (n - 1))))
    ++n;
  if (!b.has(at, n))
    return false;
  uint64_t v = first & (0xFFu >> n);
  for (uint64_t i = 1; i < n; ++i)
    v = (v << 8) | b.at(at + i);
  *length = n;
  *value = v;
  return true;
}

// A Matroska or WebM file: an EBML header, its size in any encoding, whose
// DocType element names the kind. The header's elements are walked in order;
// the walk ends at the header's end, at the end of the buffer or after a
// bounded number of elements, so a hostile size cannot make it long.
int32_t ebml_doc_type_kind(const signature_bytes& b) {
  constexpr uint8_t kEbmlId[] = {0x1A, 0x45, 0xDF, 0xA3};
  constexpr uint32_t kDocTypeId = 0x4282;
  constexpr int kMostElements = 16;
  uint64_t size_length = 0, header_size = 0;
  if (!b.equals(0, kEbmlId) || !ebml_number(b, 4, &size_length, &header_size))
    return kind_none;
  uint64_t at = 4 + size_length;
  const uint64_t end = std::min(at + header_size, b.length());
  for (int i = 0; i < kMostElements && at < end; ++i) {
    uint64_t id_length = 0, id = 0, data_length = 0, data_size = 0;
    if (!ebml_number(b, at, &id_length, &id) || id_length > 4 ||
        !ebml_number(b, at + id_length, &data_length, &data_size))
      return kind_none;
    const uint64_t data = at + id_length + data_length;
    // The ID keeps its marker bit: 42 82 is the two-byte ID 0x4282.
    if ((id | (uint64_t{1} << (7 * id_length))) == kDocTypeId) {
      if (data_size > 64 || !b.has(data, data_size))
        return kind_none;
      // A string element may be padded with zero bytes.
      const std::string_view text(reinterpret_cast<const char*>(b.data() + data), data_size);
      const std::string_view type = text.substr(0, text.find('\0'));
      return type == "matroska" ? kind_mkv : type == "webm" ? kind_webm : kind_none;
    }
    if (data > end || data_size > end - data)
      return kind_none;
    at = data + data_size;
  }
  return kind_none;
}

// An MXF header partition pack as muxers write it: the key, a BER length of
// a plausible pack in short or long form, then major version 1.
bool mxf_partition_pack(const signature_bytes& b) {
  constexpr uint8_t kPartitionKey[] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01,
                                       0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x02};
  const uint8_t status = b.at(14);
  if (!b.equals(0, kPartitionKey) || status < 1 || status > 4 || b.at(15) != 0)
    return false;
  uint64_t at = 16;
  uint64_t length = b.at(at);
  if (length & 0x80) {
    const uint64_t count = length & 0x7F;
    if (count < 1 || count > 8 || !b.has(at + 1, count))
      return false;
    length = 0;
    for (uint64_t i = 1; i <= count; ++i)
      length = (length << 8) | b.at(at + i);
    at += count;
  }
  ++at;
  // The pack's fixed fields take 88 bytes; a batch of 16-byte labels follows.
  return length >= 88 && length <= 0xFFFF && b.be16(at) == 1;
}

bool flv_header(const signature_bytes& b) {
  return b.equals(0, "FLV\x01") && (b.at(4) & 0x05) != 0 && b.zeros(5, 3) && b.at(8) == 0x09;
}

// ISO base media of any brand: a first box of plausible size named "ftyp".
int32_t iso_media_kind(const signature_bytes& b) {
  if (!b.has(0, 12) || static_cast<int32_t>(b.le32(0)) <= 16 || !b.equals_ignoring_case(4, "ftyp"))
    return kind_none;
  if (b.equals(8, "M4A "))
    return kind_m4a;
  if (b.equals(8, "M4V "))
    return kind_m4v;
  if (b.equals(8, "MOOV"))
    return kind_mov;
  return kind_mp4;
}

bool swf_header(const signature_bytes& b) {
  const uint8_t version = b.at(3);
  const uint32_t size = b.le32(4);
  return (b.at(0) == 'F' || b.at(0) == 'C') && b.equals(1, "WS") && version >= 1 && version <= 32 && size >= 1 &&
         size <= 10485759;
}

bool mpeg_program_stream(const signature_bytes& b) {
  const uint8_t code = b.at(3);
  return b.equals(0, {"\0\0\1", 3}) && (code == 0xBA || code == 0xB3) && b.zeros(14, 2) && b.at(16) == 0x01 &&
         b.at(17) == 0xBB;
}

int32_t video_kind(const signature_bytes& b) {
  if (b.equals(0, "RIFF") && b.equals(8, "AVI "))
    return kind_avi;
  if (flv_header(b))
    return kind_flv;
  if (int32_t kind = iso_media_kind(b))
    return kind;
  if (b.equals(0, kAsf))
    return kind_wmv;
  if (b.equals(0, kWebm))
    return kind_webm;
  if (b.equals(0, kRealMedia))
    return kind_rm;
  if (b.equals(0, kWtv))
    return kind_wtv;
  if (swf_header(b))
    return kind_swf;
  if (b.equals(0, kVob))
    return kind_vob;
  if (b.equals(0, kHevc))
    return kind_hevc;
  if (b.equals(0, kM2ts))
    return kind_m2ts;
  if (b.equals(0, kMkv))
    return kind_mkv;
  if (int32_t kind = ebml_doc_type_kind(b))
    return kind;
  if (b.equals(0, kMts))
    return kind_mts;
  if (b.equals(0, kMxf) || mxf_partition_pack(b))
    return kind_mxf;
  if (b.equals(0, kOgg))
    return kind_ogv;
  if (mpeg_program_stream(b))
    return kind_mpg;
  return kind_none;
}

// "fLaC" and its first metadata block, a STREAMINFO of 34 bytes: block
// sizes of at least 16 samples, the largest not below the smallest, and a
// sample rate.
bool flac_stream_info(const signature_bytes& b) {
  const uint16_t smallest = b.be16(8);
  const uint16_t largest = b.be16(10);
  const uint32_t sample_rate = b.be32(18) >> 12;
  return b.equals(0, "fLaC") && (b.at(4) & 0x7F) == 0 && b.equals(5, {"\0\0\x22", 3}) && smallest >= 16 &&
         largest >= smallest && sample_rate != 0;
}

// Two ADTS frame headers in a row: the first frame's length leads to the
// second. Needs a whole sector.
bool adts_frames(const signature_bytes& b) {
  if (b.length() < 512 || b.at(0) != 0xFF)
    return false;
  const uint8_t b1 = b.at(1);
  if ((b1 & 0xF0) != 0xF0 || (b1 & 0x06) != 0 || (b.at(3) & 0x3C) != 0)
    return false;
  const uint64_t frame = (uint64_t{b.at(3) & 0x03u} << 11) | (uint64_t{b.at(4)} << 3) | (b.at(5) >> 5);
  const uint64_t shortest = (b1 & 0x01) ? 8 : 10;
  if (frame < shortest || frame + 7 >= b.length())
    return false;
  return b.at(frame) == 0xFF && (b.at(frame + 1) & 0xF6) == 0xF0 && (b.at(frame + 3) & 0x3C) == 0;
}

// An MPEG audio layer III frame header at `at`: sync, a version, a bitrate
// and a sample rate that exist, no reserved emphasis. Its frame length in
// bytes, or 0.
uint64_t mpeg_audio_frame(const signature_bytes& b, uint64_t at) {
  // Free-format streams (bitrate index 0) are not taken: their frame length
  // is not in the header.
  static constexpr uint16_t kBitrates[2][15] = {
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // MPEG 2 and 2.5
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},  // MPEG 1
  };
  static constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};
  if (!b.has(at, 4) || b.at(at) != 0xFF)
    return 0;
  const uint8_t b1 = b.at(at + 1);
  const uint8_t b2 = b.at(at + 2);
  const uint8_t version = (b1 >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
  const uint8_t bitrate = b2 >> 4;
  const uint8_t rate = (b2 >> 2) & 3;
  if ((b1 & 0xE0) != 0xE0 || version == 1 || ((b1 >> 1) & 3) != 1 || bitrate == 0 || bitrate == 15 || rate == 3 ||
      (b.at(at + 3) & 3) == 2)
    return 0;
  const bool mpeg1 = version == 3;
  const uint32_t sample_rate = kSampleRates[rate] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const uint32_t samples = mpeg1 ? 144 : 72;
  return uint64_t{samples} * kBitrates[mpeg1][bitrate] * 1000 / sample_rate + ((b2 >> 1) & 1);
}

// Two MPEG audio frames in a row: the first frame's length leads to a second
// header of the same version, layer and sample rate.
bool mpeg_audio_frames(const signature_bytes& b) {
  const uint64_t frame = mpeg_audio_frame(b, 0);
  return frame != 0 && mpeg_audio_frame(b, frame) != 0 && (b.at(frame + 1) & 0xFE) == (b.at(1) & 0xFE) &&
         (b.at(frame + 2) & 0x0C) == (b.at(2) & 0x0C);
}

// The first frame of an encoder's stream carries a Xing, Info or VBRI header
// after its side information instead of sound.
bool stream_start(const signature_bytes& b) {
  const bool mpeg1 = ((b.at(1) >> 3) & 3) == 3;
  const bool mono = (b.at(3) >> 6) == 3;
  const uint64_t side_info = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const uint64_t at = 4 + ((b.at(1) & 1) ? 0 : 2) + side_info;
  return b.equals(at, "Xing") || b.equals(at, "Info") || b.equals(36, "VBRI");
}

int32_t audio_kind(const signature_bytes& b) {
  const uint8_t version = b.at(3);
  if (b.equals(0, "ID3") && (version == 3 || version == 4) && b.has(4, 1) && b.at(4) == 0)
    return kind_mp3;
  if (b.equals(0, "RIFF") && b.equals(8, "WAVEfmt "))
    return kind_wav;
  if (b.equals(0, kFlac) || flac_stream_info(b))
    return kind_flac;
  if (b.equals(0, "FORM") && b.equals(8, "8SVXVHDR"))
    return kind_8svx;
  if (b.equals(0, "FORM") && b.equals(8, "AIFFCOMM"))
    return kind_aiff;
  if (b.equals(0, kNist))
    return kind_nist;
  if (adts_frames(b))
    return kind_aac;
  if (mpeg_audio_frames(b))
    return kind_mp3;
  return kind_none;
}

int32_t with_extension(int32_t kind, std::u16string* extension) {
  if (kind != kind_none)
    *extension = kind_extension(kind);
  return kind;
}

}  // namespace

int32_t identify_video(const uint8_t* buffer, uint64_t length, std::u16string* extension) {
  return with_extension(video_kind(signature_bytes(buffer, length)), extension);
}

int32_t identify_audio(const uint8_t* buffer, uint64_t length, std::u16string* extension) {
  return with_extension(audio_kind(signature_bytes(buffer, length)), extension);
}

uint64_t mpeg_audio_frame_bytes(const uint8_t* header) { return mpeg_audio_frame(signature_bytes(header, 4), 0); }

bool mpeg_audio_stream_start(const uint8_t* buffer, uint64_t length) {
  const signature_bytes b(buffer, length);
  return mpeg_audio_frame(b, 0) != 0 && stream_start(b);
}

uint64_t id3v2_tag_bytes(const uint8_t* buffer, uint64_t length) {
  const signature_bytes b(buffer, length);
  if (!b.equals(0, "ID3") || !b.has(9, 1))
    return 0;
  // A synch-safe size: seven bits a byte.
  uint64_t size = 0;
  for (uint64_t i = 6; i < 10; ++i)
    size = (size << 7) | (b.at(i) & 0x7F);
  const bool footer = (b.at(5) & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

}  // namespace kr
