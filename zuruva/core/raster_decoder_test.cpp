// The raster decoders on files made here with the formats' own encoders
// (GIF, JPEG) or byte by byte (BMP): every layout a reader must tell apart,
// GIF frames over the canvas their predecessors left, and what is refused.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

// After <cstdio> and <cstddef>: it uses FILE and size_t without them.
#include <jpeglib.h>

#include "zuruva/core/raster_decoder.h"
#include "zuruva/testing/test_support.h"
#include "zuruva/testing/zip_builder.h"

namespace zuruva {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Premultiplied ARGB as the bitmap holds it.
uint32_t Pixel(Bitmap& bitmap, int x, int y) {
  uint32_t value = 0;
  std::memcpy(&value, bitmap.data() + static_cast<size_t>(y) * bitmap.stride() + static_cast<size_t>(x) * 4, 4);
  return value;
}

// ---- BMP, byte by byte ----

struct BmpSpec {
  const char* name;
  uint32_t header = 40;
  int bits = 24;
  uint32_t compression = 0;
  bool top_down = false;
  uint32_t masks[4] = {};   // red, green, blue, alpha for 16 and 32 bits
  bool zero_alpha = false;  // 32 bits: leave the fourth byte 0
  uint32_t expected_top_right = kGreen;
};

// Palette formats index this; the 1-bit one has only its first two.
constexpr uint32_t kPalette[] = {kRed, kGreen, kBlue, kWhite};

uint32_t PackMasked(uint32_t argb, const uint32_t (&masks)[4]) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    if (masks[c] == 0)
      continue;
    const uint32_t level = argb >> (c == 3 ? 24 : 16 - 8 * c) & 0xFF;
    const int shift = __builtin_ctz(masks[c]);
    const uint32_t max = masks[c] >> shift;
    out |= (level * max / 255) << shift;
  }
  return out;
}

// A 2x2 picture: top row red, green; bottom row blue, white (the 1-bit
// form: green, red).
std::vector<uint8_t> BuildBmp(const BmpSpec& s) {
  const uint32_t picture[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
  const uint32_t indices[2][2] = {{0, 1}, {s.bits == 1 ? 1u : 2u, s.bits == 1 ? 0u : 3u}};
  const bool bitfields = s.compression == 3;
  const size_t palette_entry = s.header == 12 ? 3 : 4;
  const size_t palette_count = s.bits <= 8 ? (s.bits == 1 ? 2 : 4) : 0;
  const size_t palette_at = 14 + s.header + (bitfields && s.header == 40 ? 12 : 0);
  const size_t pixels_at = palette_at + palette_count * palette_entry;
  const size_t stride = (2 * static_cast<size_t>(s.bits) + 31) / 32 * 4;
  std::vector<uint8_t> b(pixels_at + 2 * stride);
  b[0] = 'B';
  b[1] = 'M';
  testing::PutLe32(b, 2, static_cast<uint32_t>(b.size()));
  testing::PutLe32(b, 10, static_cast<uint32_t>(pixels_at));
  testing::PutLe32(b, 14, s.header);
  if (s.header == 12) {
    testing::PutLe16(b, 18, 2);
    testing::PutLe16(b, 20, 2);
    testing::PutLe16(b, 22, 1);
    testing::PutLe16(b, 24, static_cast<uint16_t>(s.bits));
  } else {
    testing::PutLe32(b, 18, 2);
    testing::PutLe32(b, 22, s.top_down ? static_cast<uint32_t>(-2) : 2);
    testing::PutLe16(b, 26, 1);
    testing::PutLe16(b, 28, static_cast<uint16_t>(s.bits));
    testing::PutLe32(b, 30, s.compression);
    if (bitfields)
      for (int c = 0; c < (s.header == 40 ? 3 : 4); ++c)
        testing::PutLe32(b, 54 + 4 * c, s.masks[c]);
  }
  for (size_t i = 0; i < palette_count; ++i) {
    b[palette_at + i * palette_entry] = kPalette[i] & 0xFF;
    b[palette_at + i * palette_entry + 1] = kPalette[i] >> 8 & 0xFF;
    b[palette_at + i * palette_entry + 2] = kPalette[i] >> 16 & 0xFF;
  }
  for (int y = 0; y < 2; ++y) {
    const size_t row = pixels_at + stride * static_cast<size_t>(s.top_down ? y : 1 - y);
    for (int x = 0; x < 2; ++x) {
      const uint32_t argb = picture[y][x];
      const uint32_t index = indices[y][x];
      switch (s.bits) {
        case 1: b[row] |= static_cast<uint8_t>(index << (7 - x)); break;
        case 4: b[row] |= static_cast<uint8_t>(index << (x ? 0 : 4)); break;
        case 8: b[row + x] = static_cast<uint8_t>(index); break;
        case 16: testing::PutLe16(b, row + 2 * x, static_cast<uint16_t>(PackMasked(argb, s.masks))); break;
        case 24:
          b[row + 3 * x] = argb & 0xFF;
          b[row + 3 * x + 1] = argb >> 8 & 0xFF;
          b[row + 3 * x + 2] = argb >> 16 & 0xFF;
          break;
        default: testing::PutLe32(b, row + 4 * x, s.zero_alpha ? argb & 0xFFFFFF : PackMasked(argb, s.masks)); break;
      }
    }
  }
  return b;
}

constexpr uint32_t kArgbMasks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

TEST(RasterDecoder, EveryBmpLayoutGivesTheSamePicture) {
  const BmpSpec cases[] = {
      {.name = "1-bit palette, core header", .header = 12, .bits = 1},
      {.name = "4-bit palette", .bits = 4},
      {.name = "8-bit palette, top-down", .bits = 8, .top_down = true},
      {.name = "24-bit, bottom-up", .bits = 24},
      {.name = "24-bit, top-down", .bits = 24, .top_down = true},
      {.name = "16-bit 5-5-5", .bits = 16, .masks = {0x7C00, 0x03E0, 0x001F, 0}},
      {.name = "16-bit 5-6-5 masks after a version-1 header",
       .bits = 16,
       .compression = 3,
       .masks = {0xF800, 0x07E0, 0x001F, 0}},
      {.name = "32-bit with an unused fourth byte", .bits = 32, .zero_alpha = true},
      {.name = "32-bit, version-4 header with an alpha mask",
       .header = 108,
       .bits = 32,
       .compression = 3,
       .masks = {kArgbMasks[0], kArgbMasks[1], kArgbMasks[2], kArgbMasks[3]}},
  };
  for (BmpSpec c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bits == 32 && c.masks[0] == 0)
      std::copy(std::begin(kArgbMasks), std::end(kArgbMasks), c.masks);
    const std::vector<uint8_t> file = BuildBmp(c);
    const std::optional<DecodedImage> image = DecodeRaster(file);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->frames.size(), 1u);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    Bitmap& frame = *image->frames[0];
    EXPECT_EQ(Pixel(frame, 0, 0), kRed);
    EXPECT_EQ(Pixel(frame, 1, 0), kGreen);
    EXPECT_EQ(Pixel(frame, 0, 1), c.bits == 1 ? kGreen : kBlue);
    EXPECT_EQ(Pixel(frame, 1, 1), c.bits == 1 ? kRed : kWhite);
    const std::optional<RasterSize> size = ReadRasterSize(file);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 2);
    EXPECT_EQ(size->height, 2);
  }
}

TEST(RasterDecoder, BrokenOrUnreadBmpsAreRefused) {
  const std::vector<uint8_t> good = BuildBmp({.name = "8-bit", .bits = 8});
  ASSERT_TRUE(DecodeRaster(good).has_value());
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    bool width16;
  } cases[] = {
      {"run-length compression", 30, 1, false},
      {"an embedded JPEG", 30, 4, false},
      {"2 bits per pixel", 28, 2, true},
      {"width 0", 18, 0, false},
      {"the most negative height", 22, 0x80000000u, false},
      {"a header size no version has", 14, 20, false},
      {"pixels past the end", 10, 0xFFFFFF00u, false},
      {"a side over the bitmap's bound", 18, 1u << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = good;
    if (c.width16)
      testing::PutLe16(bad, c.at, static_cast<uint16_t>(c.value));
    else
      testing::PutLe32(bad, c.at, c.value);
    EXPECT_FALSE(DecodeRaster(bad).has_value());
  }
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(DecodeRaster(cut).has_value()) << "the last row cut short";
}

// ---- GIF, through giflib's encoder ----

struct GifFrame {
  int left, top, width, height;
  int disposal;
  int transparent;  // palette index, or NO_TRANSPARENT_COLOR
  int delay_cs;
  std::vector<GifPixelType> indices;  // row by row, in the order they are stored
  bool interlace = false;
};

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<GifColorType>& colours,
                               const std::vector<GifFrame>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  EXPECT_NE(gif, nullptr);
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  for (const GifFrame& f : frames) {
    GraphicsControlBlock control{f.disposal, false, f.delay_cs, f.transparent};
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr), GIF_OK);
    std::vector<GifPixelType> row;
    for (int y = 0; y < f.height; ++y) {
      row.assign(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
      EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

const std::vector<GifColorType> kGifColours = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
constexpr GifPixelType kR = 0, kB = 1, kG = 2, kW = 3;

TEST(RasterDecoder, GifFramesAreDrawnOverWhatThePreviousFramesDisposalLeft) {
  const std::vector<GifFrame> frames = {
      {0, 0, 4, 4, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 5, std::vector<GifPixelType>(16, kR)},
      // Blue with a see-through pixel, then cleared to nothing.
      {0, 0, 2, 2, DISPOSE_BACKGROUND, kW, 10, {kB, kB, kB, kW}},
      // Green, then the canvas as it was before it.
      {2, 2, 2, 2, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, 0, std::vector<GifPixelType>(4, kG)},
      {3, 0, 1, 1, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 200, {kW}},
  };
  const std::optional<DecodedImage> image = DecodeRaster(EncodeGif(4, 4, kGifColours, frames));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->frames.size(), 4u);
  EXPECT_EQ(image->delays_cs, (std::vector<int>{5, 10, 0, 200}));
  struct Probe {
    int frame, x, y;
    uint32_t argb;
    const char* why;
  } probes[] = {
      {0, 3, 3, kRed, "the first frame covers the canvas"},
      {1, 0, 0, kBlue, "drawn over red"},
      {1, 1, 1, kRed, "the transparent index shows what is under it"},
      {1, 3, 3, kRed, "outside the frame"},
      {2, 0, 0, 0, "the second frame's area cleared"},
      {2, 1, 1, 0, "cleared even where it let red through"},
      {2, 2, 2, kGreen, "drawn"},
      {2, 3, 0, kRed, "untouched"},
      {3, 2, 2, kRed, "the green frame's canvas restored"},
      {3, 0, 0, 0, "still cleared"},
      {3, 3, 0, kWhite, "drawn"},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.why);
    EXPECT_EQ(Pixel(*image->frames[static_cast<size_t>(p.frame)], p.x, p.y), p.argb)
        << "frame " << p.frame << " at " << p.x << "," << p.y;
  }
}

TEST(RasterDecoder, InterlacedGifRowsLandWhereTheyBelong) {
  // Rows stored in the four passes' order: 0 8 | 4 | 2 6 | 1 3 5 7.
  constexpr int kOrder[] = {0, 8, 4, 2, 6, 1, 3, 5, 7};
  std::vector<GifColorType> greys;
  for (int i = 0; i < 16; ++i)
    greys.push_back(
        {static_cast<GifByteType>(i * 16), static_cast<GifByteType>(i * 16), static_cast<GifByteType>(i * 16)});
  std::vector<GifPixelType> stored;
  for (int row : kOrder)
    stored.push_back(static_cast<GifPixelType>(row));
  GifFrame frame{0, 0, 1, 9, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 0, stored, true};
  const std::optional<DecodedImage> image = DecodeRaster(EncodeGif(1, 9, greys, {frame}));
  ASSERT_TRUE(image.has_value());
  for (int y = 0; y < 9; ++y) {
    SCOPED_TRACE(y);
    const uint32_t grey = static_cast<uint32_t>(y * 16);
    EXPECT_EQ(Pixel(*image->frames[0], 0, y), 0xFF000000u | grey << 16 | grey << 8 | grey);
  }
}

TEST(RasterDecoder, AGifFrameOutsideItsCanvasIsRefused) {
  const std::vector<GifFrame> inside = {
      {2, 2, 2, 2, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 0, std::vector<GifPixelType>(4, kG)}};
  EXPECT_TRUE(DecodeRaster(EncodeGif(4, 4, kGifColours, inside)).has_value());
  const std::vector<GifFrame> past = {
      {3, 2, 2, 2, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 0, std::vector<GifPixelType>(4, kG)}};
  EXPECT_FALSE(DecodeRaster(EncodeGif(4, 4, kGifColours, past)).has_value());
}

// ---- JPEG, through libjpeg's encoder ----

std::vector<uint8_t> EncodeJpeg(int width, int height, J_COLOR_SPACE space, int components,
                                const std::vector<uint8_t>& sample) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < width; ++x)
    row.insert(row.end(), sample.begin(), sample.end());
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

TEST(RasterDecoder, JpegColourSpacesComeOutAsRgb) {
  struct Case {
    const char* name;
    J_COLOR_SPACE space;
    int components;
    std::vector<uint8_t> sample;
    uint8_t r, g, b;
  } cases[] = {
      {"greyscale", JCS_GRAYSCALE, 1, {200}, 200, 200, 200},
      {"RGB", JCS_RGB, 3, {10, 120, 240}, 10, 120, 240},
      // The encoder marks CMYK as Adobe does: inks stored inverted.
      {"CMYK, inverted", JCS_CMYK, 4, {255, 0, 255, 255}, 255, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = EncodeJpeg(16, 8, c.space, c.components, c.sample);
    const std::optional<DecodedImage> image = DecodeRaster(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    const uint32_t p = Pixel(*image->frames[0], 5, 5);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), c.r, 3);
    EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), c.g, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), c.b, 3);
    const std::optional<RasterSize> size = ReadRasterSize(file);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 16);
  }
  std::vector<uint8_t> cut = EncodeJpeg(16, 8, JCS_RGB, 3, {1, 2, 3});
  cut.resize(20);
  EXPECT_FALSE(DecodeRaster(cut).has_value()) << "the header cut short";
  EXPECT_FALSE(ReadRasterSize(cut).has_value());
}

TEST(RasterDecoder, OnlyTheFourFormatsAreRead) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"a headerless targa", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0xFF, 0, 0}},
      {"a BMP signature alone", {'B', 'M'}},
      {"a JPEG signature alone", {0xFF, 0xD8, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeRaster(c.bytes).has_value());
    EXPECT_FALSE(ReadRasterSize(c.bytes).has_value());
  }
}

}  // namespace
}  // namespace zuruva
