// The image family of content identification.

#include <cstdint>

#include "engine/deep/identify_content.h"
#include "engine/deep/signature_bytes.h"

namespace kr {

namespace {

constexpr uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJpegApp0[] = {0xFF, 0xD8, 0xFF, 0xE0};
constexpr uint8_t kJp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kRas[] = {0x59, 0xA6, 0x6A, 0x95};
constexpr uint8_t kCr2[] = {0x49, 0x49, 0x2A, 0x00};
constexpr uint8_t kExr[] = {0x76, 0x2F, 0x31, 0x01, 0x02, 0x00, 0x00, 0x00, 'c',
                            'h',  'a',  'n',  'n',  'e',  'l',  's',  0x00};
constexpr uint8_t kMng[] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kIsoHeader[] = {0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p'};

// An APP0 JPEG: JFIF, Exif written after an APP0 ("qExif"), motion JPEG in
// AVI, or TIFF.
int32_t identify_app0(const signature_bytes& b) {
  if (!b.equals(0, kJpegApp0))
    return kind_none;
  if (b.equals(6, "JFIF") || b.equals(6, "qExif"))
    return kind_jpg;
  switch (b.at(6)) {
    case 'A': return b.equals(6, {"AVI1\0", 5}) ? kind_mjpeg : kind_none;
    case 'T': return b.equals(6, {"TIFF\0", 5}) ? kind_tiff : kind_none;
    case 'J': return b.at(7) == 'F' && b.has(10, 1) && b.at(10) == 0 ? kind_jpg : kind_none;
    default: return kind_none;
  }
}

// A JPEG whose first marker is not an APP0 of the kinds above: any APPn
// (cameras and phones start with Exif's APP1), or the tables and frame
// header libjpeg and editors write first when they leave out the APPn
// segments. Each segment length must fit its marker.
bool jpeg_first_segment(const signature_bytes& b) {
  if (!b.equals(0, {"\xFF\xD8\xFF", 3}) || !b.has(4, 2))
    return false;
  const uint8_t marker = b.at(3);
  const uint16_t length = b.be16(4);
  if (marker >= 0xE0 && marker <= 0xEF)
    return length >= 2;
  if (marker == 0xDB)  // DQT: precision 0 or 1, table 0-3, 64 or 128 values
    return length >= 67 && b.at(6) <= 0x13 && (b.at(6) & 0x0F) <= 3;
  if (marker == 0xC4)  // DHT: class 0 or 1, table 0-3, 16 code counts
    return length >= 19 && b.at(6) <= 0x13 && (b.at(6) & 0x0F) <= 3;
  // SOF0-15 but DHT (C4), JPG (C8) and DAC (CC): precision, size, components.
  if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
    return false;
  const uint8_t precision = b.at(6);
  const uint8_t components = b.at(11);
  return precision >= 2 && precision <= 16 && components >= 1 && components <= 4 && length == 8 + 3 * components &&
         b.be16(9) != 0;
}

// The directory of an icon or cursor file: square images of a multiple of
// 16 pixels.
bool icon_directory(const signature_bytes& b) {
  const uint8_t side = b.at(6);
  const uint8_t colours = b.at(8);
  return b.has(8, 1) && side == b.at(7) && side >= 16 && side % 16 == 0 &&
         (colours == 0 || colours == 2 || colours == 16);
}

bool tiff_header(const signature_bytes& b) {
  if (b.length() <= 8)
    return false;
  return (b.equals(0, "MM") && b.be16(2) == 42 && b.at(7) % 2 == 0) ||
         (b.equals(0, "II") && b.le16(2) == 42 && b.at(4) % 2 == 0);
}

bool tga_header(const signature_bytes& b) {
  if (!b.has(0, 18))
    return false;
  const uint8_t depth = b.at(16);
  const uint8_t descriptor = b.at(17);
  const uint8_t alpha = descriptor & 0x0F;
  if (descriptor & 0x10)
    return false;
  if (!((depth == 16 && alpha <= 1) || (depth == 24 && alpha == 0) || (depth == 32 && alpha == 8)))
    return false;
  if (b.le16(8) != 0 || b.le16(10) != 0 || b.le16(12) == 0 || b.le16(14) == 0)
    return false;
  const uint8_t type = b.at(2);
  if (b.at(1) == 0)
    return b.le16(3) == 0 && b.le16(5) == 0 && b.at(7) == 0 && (type == 2 || type == 3 || type == 10 || type == 11);
  return b.le16(3) != 0 && b.le16(5) != 0 && b.at(7) == depth && (type == 1 || type == 9);
}

// ISO media with a 24-byte first box naming one of `brands`.
bool iso_image(const signature_bytes& b, std::initializer_list<const char*> brands) {
  if (!b.equals(0, kIsoHeader) || !b.zeros(12, 4))
    return false;
  for (const char* brand : brands) {
    if (b.equals(8, brand))
      return true;
  }
  return false;
}

bool xwd_header(const signature_bytes& b) {
  if (b.length() < 100)
    return false;
  const uint32_t header = b.be32(0);
  return b.be32(4) == 7 && (header == 100 || header == 104) && b.be32(16) != 0 && b.be32(20) != 0 && b.be32(12) != 0 &&
         b.be32(8) <= 2 && b.be32(52) <= 5;
}

// Two headers that need 128 bytes: DDS and PCX.
int32_t identify_long_header(const signature_bytes& b) {
  if (b.length() < 128)
    return kind_none;
  if (b.equals(0, "DDS ") && b.le32(4) == 124 && b.le32(16) != 0 && b.le32(12) != 0)
    return kind_dds;
  const uint8_t version = b.at(1);
  if (b.at(0) == 0x0A && version <= 5 && version != 1 && b.at(2) == 0x01 && b.at(64) == 0 && b.zeros(74, 54))
    return kind_pcx;
  return kind_none;
}

// One part of a portable any-map size line: 1 to 8 bytes, not all zero.
bool any_map_part(const uint8_t* part, uint64_t count) {
  if (count < 1 || count > 8)
    return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (part[i] != 0)
      return true;
  }
  return false;
}

// Portable any-map: "P1".."P6", a line feed, then a size line of two parts
// separated by exactly one space. The parts need not be digits.
int32_t identify_any_map(const signature_bytes& b) {
  const uint8_t type = b.at(1);
  if (b.length() <= 3 || b.at(0) != 'P' || type < '1' || type > '6' || b.at(2) != 0x0A)
    return kind_none;
  // Two parts of at most 8 bytes and their space: a longer line cannot match,
  // so the search for its end stops there.
  constexpr uint64_t kLongestLine = 17;
  uint64_t end = 3;
  uint64_t space = 0;
  int spaces = 0;
  for (; end < b.length() && b.at(end) != 0x0A; ++end) {
    if (end - 3 == kLongestLine)
      return kind_none;
    if (b.at(end) == 0x20) {
      ++spaces;
      space = end;
    }
  }
  if (end == b.length() || spaces != 1)
    return kind_none;
  if (!any_map_part(b.data() + 3, space - 3) || !any_map_part(b.data() + space + 1, end - space - 1))
    return kind_none;
  switch (type) {
    case '1':
    case '4': return kind_pbm;
    case '2':
    case '5': return kind_pgm;
    default: return kind_ppm;
  }
}

int32_t image_kind(const signature_bytes& b) {
  if (b.equals(0, kPng))
    return kind_png;
  if (int32_t jpeg = identify_app0(b))
    return jpeg;
  if (jpeg_first_segment(b))
    return kind_jpg;
  if (b.equals(0, "BM") && b.le32(2) > 14 && b.has(6, 4) && b.le32(6) == 0)
    return kind_bmp;
  if (b.equals(0, {"\0\0\1\0", 4}) && icon_directory(b))
    return kind_ico;
  if (b.equals(0, {"\0\0\2\0", 4}) && icon_directory(b))
    return kind_cur;
  if (b.length() >= 26 && b.equals(0, {"8BPS\0\1", 6}) && b.zeros(6, 6) && b.be32(14) != 0 && b.be32(18) != 0)
    return kind_psd;
  if (tiff_header(b))
    return kind_tiff;
  if (tga_header(b))
    return kind_tga;
  if (b.equals(0, "GIF89a") || b.equals(0, "GIF87a"))
    return kind_gif;
  if (b.equals(0, kJp2))
    return kind_jp2;
  if (b.length() > 12 && b.equals(0, "RIFF") && b.equals(8, "WEBP"))
    return kind_webp;
  if (b.equals(0, "AC10"))
    return kind_dwg;
  if (b.equals(0, "FUJIFILM"))
    return kind_raf;
  if (b.equals(0, kRas))
    return kind_ras;
  if (b.equals(0, kCr2))
    return kind_cr2;
  if (b.equals(0, kExr))
    return kind_exr;
  if (b.equals(0, "#?RGBE\n") || b.equals(0, "#?RADIANCE\n"))
    return kind_hdr;
  if (iso_image(b, {"mif1", "msf1"}))
    return kind_heif;
  if (iso_image(b, {"heic", "heis", "heix", "hevc", "hevx"}))
    return kind_heic;
  if (b.equals(0, "/* XPM */\n"))
    return kind_xpm;
  if (xwd_header(b))
    return kind_xwd;
  if (int32_t kind = identify_long_header(b))
    return kind;
  if (b.equals(0, kMng))
    return kind_mng;
  return identify_any_map(b);
}

}  // namespace

int32_t identify_image(const uint8_t* buffer, uint64_t length, std::u16string* extension) {
  const int32_t kind = image_kind(signature_bytes(buffer, length));
  if (kind != kind_none)
    *extension = kind_extension(kind);
  return kind;
}

}  // namespace kr
