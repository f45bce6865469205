// Content identification on the sample corpus (one real file per kind, and
// near misses), and the tests' boundaries on hand-built bytes.

#include "engine/deep/identify_content.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/deep/content_kind.h"
#include "engine/deep/sample_corpus_test_support.h"
#include "engine/testing/fixtures.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::corpus_samples;
using namespace std::string_literals;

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
  const uint8_t header[] = {
      0xFF, 0xF1, 0x50, 0x40, static_cast<uint8_t>(frame >> 3), static_cast<uint8_t>((frame & 7) << 5)};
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

// A partition pack key of the given partition (2 header, 3 body), closed and
// complete, with a BER length, then major version 1.
std::vector<uint8_t> mxf_pack(uint8_t partition, const std::string& length) {
  std::string key("\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01", 13);
  return bytes_of(key + static_cast<char>(partition) + "\x04" + '\0' + length + std::string("\x00\x01\x00\x03", 4));
}

// "fLaC" and a STREAMINFO block with the given block sizes at 44.1 kHz.
std::vector<uint8_t> flac_header(uint16_t smallest, uint16_t largest) {
  std::string b("fLaC\x00\x00\x00\x22", 8);
  for (uint16_t v : {smallest, largest}) {
    b += static_cast<char>(v >> 8);
    b += static_cast<char>(v);
  }
  b += std::string(6, '\0');                        // frame sizes unknown
  b += std::string("\x0A\xC4\x42\xF0\x00\x00", 6);  // 44100 Hz, 2 channels, 16 bits
  return bytes_of(b);
}

// An EBML header with the size field given and the elements mkvmerge writes,
// DocType `doc_type`.
std::vector<uint8_t> ebml_header(const std::string& size, const std::string& doc_type) {
  std::string b = "\x1A\x45\xDF\xA3" + size;
  b += std::string("\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08", 16);
  b += "\x42\x82" + std::string(1, static_cast<char>(0x80 | doc_type.size())) + doc_type;
  b += std::string("\x42\x87\x81\x04\x42\x85\x81\x02\x18\x53\x80\x67", 12);
  return bytes_of(b, 1024);
}

// An MPEG audio frame header, and `second` where the next frame starts,
// `frame` bytes on.
std::vector<uint8_t> mpeg_frames(const std::string& first, size_t frame, const std::string& second) {
  std::vector<uint8_t> b(1024, 0x55);
  std::copy(first.begin(), first.end(), b.begin());
  std::copy(second.begin(), second.end(), b.begin() + static_cast<std::ptrdiff_t>(frame));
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
      {"JFIF", bytes_of("\xFF\xD8\xFF\xE0\x00\x10JFIF"), kind_jpg, "jpg"},
      {"Exif marker first", bytes_of("\xFF\xD8\xFF\xE1\x00\x10\x45xif\x00\x00"), kind_jpg, "jpg"},
      {"APP0 of another kind", bytes_of("\xFF\xD8\xFF\xE0\x00\x10\x44ucky"), kind_jpg, "jpg"},
      {"APP segment shorter than its length field", bytes_of("\xFF\xD8\xFF\xE1\x00\x01"), kind_none, ""},
      {"tables first", bytes_of("\xFF\xD8\xFF\xDB\x00\x43\x00\x08\x06"), kind_jpg, "jpg"},
      {"table of a fifth destination", bytes_of("\xFF\xD8\xFF\xDB\x00\x43\x04\x08\x06"), kind_none, ""},
      {"table shorter than 64 values", bytes_of("\xFF\xD8\xFF\xDB\x00\x42\x00\x08\x06"), kind_none, ""},
      {"frame header first", bytes_of("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x20\x03\x01"), kind_jpg, "jpg"},
      {"frame header whose length misses a component", bytes_of("\xFF\xD8\xFF\xC2\x00\x0E\x08\x00\x10\x00\x20\x03\x01"),
       kind_none, ""},
      {"frame header of no width", bytes_of("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x00\x03\x01"), kind_none, ""},
      {"Huffman tables first", bytes_of("\xFF\xD8\xFF\xC4\x00\x1F\x00\x00\x01"), kind_jpg, "jpg"},
      {"comment first", bytes_of("\xFF\xD8\xFF\xFE\x00\x10Lavc"), kind_none, ""},
      {"Radiance", bytes_of("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), kind_hdr, "hdr"},
      {"Radiance without its line end", bytes_of("#?RADIANCE FORMAT"), kind_none, ""},
      {"MXF pack with a long-form length", mxf_pack(0x02, "\x83\x00\x00\x68"s), kind_mxf, "mxf"},
      {"MXF pack with a short-form length", mxf_pack(0x02, "\x58"), kind_mxf, "mxf"},
      {"MXF body partition first", mxf_pack(0x03, "\x83\x00\x00\x68"s), kind_none, ""},
      {"MXF pack too short for its fields", mxf_pack(0x02, "\x83\x00\x00\x20"s), kind_none, ""},
      {"MXF length of nine bytes", mxf_pack(0x02, "\x89\x00\x00\x00\x00\x00\x00\x00\x00\x68"s), kind_none, ""},
      {"FLAC blocks of 4096 samples", flac_header(4096, 4096), kind_flac, "flac"},
      {"FLAC blocks of 4608 samples, the last block", with_byte(flac_header(4608, 4608), 4, 0x80), kind_flac, "flac"},
      {"FLAC whose smallest block is below 16", flac_header(8, 4096), kind_none, ""},
      {"FLAC whose largest block is below its smallest", flac_header(4096, 1152), kind_none, ""},
      {"text that starts fLaC", bytes_of("fLaC is how a FLAC stream begins."), kind_none, ""},
      {"Matroska, header size in one byte", ebml_header("\xA3", "matroska"), kind_mkv, "mkv"},
      {"Matroska, header size in four bytes", ebml_header("\x10\x00\x00\x23"s, "matroska"), kind_mkv, "mkv"},
      {"WebM, header size in one byte", ebml_header("\x9F", "webm"), kind_webm, "webm"},
      {"EBML of another document type", ebml_header("\xA3", "matroskb"), kind_none, ""},
      {"DocType past the header's end", ebml_header("\x85", "matroska"), kind_none, ""},
      {"EBML header size of a zero byte", ebml_header("\x00"s, "matroska"), kind_none, ""},
      {"two MPEG-1 frames", mpeg_frames("\xFF\xFB\x90\x44", 417, "\xFF\xFB\x90\x44"), kind_mp3, "mp3"},
      {"two MPEG-2.5 frames of 72 bytes", mpeg_frames("\xFF\xE3\x18\xC4", 72, "\xFF\xE3\x18\xC4"), kind_mp3, "mp3"},
      {"a lone frame sync", mpeg_frames("\xFF\xFB\x90\x44", 417, "\x11\x22\x33\x44"), kind_none, ""},
      {"a second frame of another sample rate", mpeg_frames("\xFF\xFB\x90\x44", 417, "\xFF\xFB\x94\x44"), kind_none,
       ""},
      {"frames of the reserved version", mpeg_frames("\xFF\xEB\x90\x44", 417, "\xFF\xEB\x90\x44"), kind_none, ""},
      {"frames of reserved emphasis", mpeg_frames("\xFF\xFB\x90\x46", 417, "\xFF\xFB\x90\x46"), kind_none, ""},
      {"any-map with one space", bytes_of("P6\n123 456\n255\n"), kind_ppm, "ppm"},
      {"any-map with two spaces", bytes_of("P6\n123  456\n255\n"), kind_none, ""},
      {"any-map part of nine bytes", bytes_of("P6\n123456789 1\n"), kind_none, ""},
      {"any-map without a line end", bytes_of(std::string("P1\n1 1") + std::string(600, 'x'), 1024), kind_none, ""},
      {"ISO media of another brand",
       bytes_of("\0\0\0\x20"
                "ftypisom"),
       kind_mp4, "mp4"},
      {"ISO media with a first box of 16 bytes",
       bytes_of("\x10\0\0\0"
                "ftypisom"),
       kind_none, ""},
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

// What the deep scan reads of an MPEG audio stream to follow its frames:
// each frame's length, where the frames start after a tag, and whether a
// frame is its stream's first (an encoder's Xing, Info or VBRI header).
TEST(IdentifyContent, WhatMpegAudioFramesTell) {
  auto with_text = [](std::vector<uint8_t> b, size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  const std::vector<uint8_t> frames = mpeg_frames("\xFF\xFB\x90\x44", 417, "\xFF\xFB\x90\x44");
  const std::vector<uint8_t> mono = mpeg_frames("\xFF\xE3\x18\xC4", 72, "\xFF\xE3\x18\xC4");
  struct Case {
    const char* name;
    std::vector<uint8_t> buffer;
    uint64_t frame_bytes;
    uint64_t tag_bytes;
    bool stream_start;
  };
  const Case cases[] = {
      {"MPEG-1 frame, 128 kbit/s at 44.1 kHz", frames, 417, 0, false},
      {"the same, padded", with_byte(frames, 2, 0x92), 418, 0, false},
      {"MPEG-2.5 frame, 8 kbit/s at 8 kHz", mono, 72, 0, false},
      {"MPEG-2 frame, 8 kbit/s at 24 kHz", bytes_of("\xFF\xF3\x14\xC4"), 24, 0, false},
      {"free-format frame", bytes_of("\xFF\xFB\x00\x44"), 0, 0, false},
      {"layer II frame", bytes_of("\xFF\xFD\x90\x44"), 0, 0, false},
      {"MPEG-1 stereo frame with an Info header", with_text(frames, 36, "Info"), 417, 0, true},
      {"MPEG-1 frame with a Xing header after its checksum", with_text(with_byte(frames, 1, 0xFA), 38, "Xing"), 417, 0,
       true},
      {"MPEG-2.5 mono frame with a Xing header", with_text(mono, 13, "Xing"), 72, 0, true},
      {"MPEG frame with a VBRI header", with_text(frames, 36, "VBRI"), 417, 0, true},
      {"Info where a stereo frame has sound", with_text(frames, 21, "Info"), 417, 0, false},
      {"ID3v2 tag of 1000 bytes", bytes_of("ID3\x04\x00\x00\x00\x00\x07\x68"s), 0, 1010, false},
      {"ID3v2 tag with a footer", bytes_of("ID3\x04\x00\x10\x00\x00\x07\x68"s), 0, 1020, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mpeg_audio_frame_bytes(c.buffer.data()), c.frame_bytes);
    EXPECT_EQ(id3v2_tag_bytes(c.buffer.data(), c.buffer.size()), c.tag_bytes);
    EXPECT_EQ(mpeg_audio_stream_start(c.buffer.data(), c.buffer.size()), c.stream_start);
  }
}

// A second of a stereo 16-bit sine at 44.1 kHz as a WAV file.
std::string sine_wav() {
  constexpr uint32_t kRate = 44100;
  constexpr uint32_t kFrames = kRate;
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>(v >> (8 * i));
    return out;
  };
  std::string wav = "RIFF" + le(36 + kFrames * 4, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(kRate, 4) +
                    le(kRate * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(kFrames * 4, 4);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const auto v = static_cast<uint32_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / kRate)));
    wav += le(v, 2) + le(v, 2);
  }
  return wav;
}

bool tool_exists(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The forms of each kind that the tools people use write, made at test time
// from the corpus and a generated sound: every one is recognised from its
// first sector.
TEST(IdentifyContent, FormsThePeoplesToolsWrite) {
  struct Case {
    const char* name;
    const char* tool;
    const char* input;      // a corpus sample, or "sine.wav"
    const char* arguments;  // IN and OUT stand for the files
    const char* output;
    int32_t kind;
  };
  const Case cases[] = {
      {"Exif JPEG, as cameras write it", "exiftool", "image.jpg", "-q -JFIF:all= -Make=Vaultiq -Model=T1 -o OUT IN",
       "exif.jpg", kind_jpg},
      {"JPEG whose tables come first", "exiftool", "image.jpg", "-q -all= -o OUT IN", "bare.jpg", kind_jpg},
      {"MP3 without tags", "lame", "sine.wav", "--quiet IN OUT", "plain.mp3", kind_mp3},
      {"MP3 without tags, 8 kHz mono", "lame", "sine.wav", "--quiet -m m -b 8 --resample 8 IN OUT", "low.mp3",
       kind_mp3},
      {"FLAC with the encoder's default block size", "flac", "sine.wav", "-s -o OUT IN", "plain.flac", kind_flac},
      {"FLAC with blocks of 1152 samples", "flac", "sine.wav", "-s --blocksize=1152 -o OUT IN", "small.flac",
       kind_flac},
      {"Matroska audio", "mkvmerge", "tone-tagless.mp3", "-q -o OUT IN", "audio.mkv", kind_mkv},
      {"Matroska video", "mkvmerge", "clip.mp4", "-q -o OUT IN", "video.mkv", kind_mkv},
      {"WebM", "mkvmerge", "clip-mkvmerge.webm", "-q --webm -o OUT IN", "video.webm", kind_webm},
  };
  const std::string dir = testing::temp_dir();
  {
    std::ofstream(dir + "/sine.wav", std::ios::binary) << sine_wav();
    for (const auto& sample : corpus_samples())
      std::ofstream(dir + "/" + sample.name, std::ios::binary) << sample.bytes;
  }
  std::set<std::string> missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!tool_exists(c.tool)) {
      missing.insert(c.tool);
      continue;
    }
    std::string arguments = c.arguments;
    arguments.replace(arguments.find("IN"), 2, "'" + dir + "/" + c.input + "'");
    arguments.replace(arguments.find("OUT"), 3, "'" + dir + "/" + c.output + "'");
    // A tool that hangs is stopped after a minute and fails the case.
    ASSERT_EQ(std::system(("timeout 60 " + std::string(c.tool) + " " + arguments + " >/dev/null 2>&1").c_str()), 0)
        << arguments;
    std::ifstream in(dir + "/" + c.output, std::ios::binary);
    const std::string made((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As the driver sees it in the middle of a read, and as the last sector
    // of one.
    const std::vector<uint8_t> sectors = in_sectors(made);
    EXPECT_EQ(identify(sectors).kind, c.kind);
    EXPECT_EQ(identify({sectors.begin(), sectors.begin() + 512}).kind, c.kind);
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string& tool : missing)
      names += " " + tool;
    VQ_SKIP_MISSING_TOOL() << "not made for lack of the tools (tools/install-deps.sh installs them):" << names;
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
