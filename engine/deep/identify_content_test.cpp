// Content identification on the sample corpus (one real file per kind, and
// near misses), and the tests' boundaries on hand-built bytes.

#include "engine/deep/identify_content.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/deep/content_kind.h"
#include "engine/deep/sample_corpus_test_support.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::corpus_samples;

// The bytes as they lie in a sector and the ones after it: padded with zeros
// to whole sectors, as the driver passes them.
std::vector<uint8_t> in_sectors(const std::string& bytes, size_t at_least = 512) {
  std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
  buffer.resize(std::max(at_least, (buffer.size() + 511) / 512 * 512), 0);
  return buffer;
}

struct identified {
  int32_t kind;
  std::string extension;
  int32_t pending;
};

identified identify(const std::vector<uint8_t>& buffer) {
  std::u16string extension = u"stale";
  int32_t pending = -1;
  int32_t kind = identify_content(buffer.data(), buffer.size(), &pending, &extension);
  return {kind, vq::text::to_utf8(extension), pending};
}

TEST(IdentifyContent, EverySampleYieldsItsKind) {
  for (const auto& sample : corpus_samples()) {
    SCOPED_TRACE(sample.name + " (" + sample.source + ")");
    // A sample is seen with the rest of the read after it.
    identified got = identify(in_sectors(sample.bytes + std::string(4096, '\0')));
    EXPECT_EQ(got.kind, sample.kind);
    EXPECT_EQ(got.extension, sample.extension);
  }
}

TEST(IdentifyContent, CorpusCoversEveryKind) {
  std::vector<bool> seen(kHighestContentKind + 1, false);
  for (const auto& sample : corpus_samples())
    seen[static_cast<size_t>(sample.kind)] = true;
  for (int32_t kind = 1; kind <= kHighestContentKind; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(seen[static_cast<size_t>(kind)], !kind_extension(kind).empty() || kind == kind_zero_sector);
  }
}

TEST(IdentifyContent, UnusedNumbersHaveNoExtension) {
  for (int32_t kind : {75, 81, 82, 89, 90, 93, 117, 120, 0, 126, 127, -1})
    EXPECT_TRUE(kind_extension(kind).empty()) << kind;
  EXPECT_EQ(kind_extension(kind_exe), u"exe");
}

std::vector<uint8_t> bytes_of(const std::string& text, size_t size = 512) { return in_sectors(text, size); }
// Every byte of a literal, zero bytes included.
template <size_t N>
std::vector<uint8_t> bytes_of(const char (&text)[N]) {
  return in_sectors(std::string(text, N - 1));
}

std::vector<uint8_t> with_byte(std::vector<uint8_t> buffer, size_t at, uint8_t value) {
  buffer[at] = value;
  return buffer;
}

// A DOS executable whose PE header at `e` marks a DLL; `size` bytes in all.
std::vector<uint8_t> dll(uint32_t e, size_t size) {
  std::vector<uint8_t> b(size, 0);
  b[0] = 'M';
  b[1] = 'Z';
  b[60] = static_cast<uint8_t>(e);
  b[61] = static_cast<uint8_t>(e >> 8);
  const std::string stub = "THIS PROGRAM CANNOT BE RUN IN DOS MODE.\r\r\n$";
  std::copy(stub.begin(), stub.end(), b.begin() + 78);
  if (e + 24 <= size)
    b[e + 23] = 0x21;  // characteristics 0x2100: a DLL
  return b;
}

// Two ADTS frame headers, the second `frame` bytes after the first.
std::vector<uint8_t> adts(size_t size, uint16_t frame = 100) {
  std::vector<uint8_t> b(size, 0x11);
  const uint8_t header[] = {0xFF, 0xF1, 0x50, 0x40, static_cast<uint8_t>(frame >> 3),
                            static_cast<uint8_t>((frame & 7) << 5)};
  std::copy(std::begin(header), std::end(header), b.begin());
  if (frame + 4u <= size)
    std::copy(std::begin(header), std::begin(header) + 4, b.begin() + frame);
  return b;
}

// A true-colour TGA header of `depth` bits per pixel and `descriptor`, 2 × 2
// pixels, in a sector.
std::vector<uint8_t> tga(uint8_t depth, uint8_t descriptor) {
  std::vector<uint8_t> b(512, 0x33);
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, depth, descriptor};
  std::copy(std::begin(header), std::end(header), b.begin());
  return b;
}

TEST(IdentifyContent, Boundaries) {
  struct Case {
    const char* name;
    std::vector<uint8_t> buffer;
    int32_t kind;
    const char* extension;
  };
  const std::vector<uint8_t> zeros(512, 0);
  const Case cases[] = {
      {"512 zero bytes", zeros, kind_zero_sector, ""},
      {"zero but one byte", with_byte(zeros, 511, 1), kind_none, ""},
      {"zero but the byte after the first 16", with_byte(zeros, 16, 1), kind_none, ""},
      {"zero sector, bytes after it not", with_byte(std::vector<uint8_t>(1024, 0), 512, 7), kind_zero_sector, ""},
      {"dll whose header lies inside", dll(0x80, 512), kind_exe, "dll"},
      {"dll whose optional header ends at the buffer's end", dll(264, 512), kind_exe, "exe"},
      {"stub offset at most 64", dll(64, 512), kind_none, ""},
      {"svg declaration in lower case", bytes_of("<?xml version='1.0'?><svg width='1'/>"), kind_xml, "xml"},
      {"svg declaration in capitals", bytes_of("<?XML version='1.0'?><svg width='1'/>"), kind_svg, "svg"},
      {"svg text ends at a zero byte", bytes_of("<?XML a\0<svg "), kind_none, ""},
      {"Exif marker first", bytes_of("\xFF\xD8\xFF\xE1\x00\x10""Exif\x00\x00"), kind_none, ""},
      {"JFIF", bytes_of("\xFF\xD8\xFF\xE0\x00\x10JFIF"), kind_jpg, "jpg"},
      {"any-map with one space", bytes_of("P6\n123 456\n255\n"), kind_ppm, "ppm"},
      {"any-map with two spaces", bytes_of("P6\n123  456\n255\n"), kind_none, ""},
      {"any-map part of nine bytes", bytes_of("P6\n123456789 1\n"), kind_none, ""},
      {"any-map without a line end", bytes_of(std::string("P1\n1 1") + std::string(600, 'x'), 1024), kind_none, ""},
      {"ISO media of another brand", bytes_of("\0\0\0\x20""ftypisom"), kind_mp4, "mp4"},
      {"ISO media with a first box of 16 bytes", bytes_of("\x10\0\0\0""ftypisom"), kind_none, ""},
      {"ADTS in a sector", adts(512), kind_aac, "aac"},
      {"ADTS in less than a sector", adts(511), kind_none, ""},
      {"ADTS whose second header is past the end", adts(512, 508), kind_none, ""},
      {"ADTS frame of 504 bytes in 512: L + 7 < 512", adts(512, 504), kind_aac, "aac"},
      {"ADTS frame of 505 bytes in 512: L + 7 = 512", adts(512, 505), kind_none, ""},
      {"TGA of 32 bits with 8 alpha bits", tga(32, 8), kind_tga, "tga"},
      {"TGA of 32 bits without alpha bits", tga(32, 0), kind_none, ""},
      {"TGA of 24 bits with 8 alpha bits", tga(24, 8), kind_none, ""},
      {"TGA of 16 bits with 1 alpha bit", tga(16, 1), kind_tga, "tga"},
      {"empty ZIP archive", bytes_of("PK\x05\x06"), kind_zip, "zip"},
      {"tar header", bytes_of(std::string(257, 'a') + "ustar"), kind_none, ""},
      {"BIFF2 worksheet", bytes_of("\x09\x04\x06\0\0\0\x10\0\xF6\x05\x5C\0"), kind_xls, "xls"},
      {"e-mail received line", bytes_of("received: from a by b with SMTP id 1;\r\n"), kind_eml, "eml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    identified got = identify(c.buffer);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.extension, c.extension);
    EXPECT_EQ(got.pending, 0);
  }
}

TEST(IdentifyContent, FamiliesLeaveTheExtensionAloneWithoutAMatch) {
  const std::vector<uint8_t> zeros(512, 0);
  std::u16string extension = u"kept";
  int32_t pending = 0;
  EXPECT_EQ(identify_image(zeros.data(), zeros.size(), &extension), kind_none);
  EXPECT_EQ(identify_document(zeros.data(), zeros.size(), &extension), kind_none);
  EXPECT_EQ(identify_video(zeros.data(), zeros.size(), &extension), kind_none);
  EXPECT_EQ(identify_audio(zeros.data(), zeros.size(), &extension), kind_none);
  EXPECT_EQ(identify_archive(zeros.data(), zeros.size(), &pending, &extension), kind_none);
  EXPECT_EQ(extension, u"kept");
}

TEST(IdentifyContent, ReadsNothingOfAnAbsentOrEmptyBuffer) {
  std::u16string extension = u"stale";
  int32_t pending = 5;
  EXPECT_EQ(identify_content(nullptr, 4096, &pending, &extension), kind_none);
  EXPECT_TRUE(extension.empty());
  EXPECT_EQ(pending, 0);
  const uint8_t one = 'P';
  EXPECT_EQ(identify_content(&one, 0, nullptr, &extension), kind_none);
}

}  // namespace
}  // namespace kr
