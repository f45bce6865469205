// Uncompressed BMP: the core header and the info headers of every later
// version, palettes of 1, 4 and 8 bits, 16 and 32 bits with channel masks,
// 24-bit. Every row read lies inside the file.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "zuruva/core/raster_formats.h"

namespace zuruva::raster {
namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;  // the mask's value at full intensity

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (mask == 0)
      return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  uint8_t Read(uint32_t pixel, uint8_t absent) const {
    if (mask == 0)
      return absent;
    return static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / max);
  }
};

struct Layout {
  int width = 0;
  int height = 0;  // rows, whichever way they run
  bool top_down = false;
  int bits = 0;
  uint32_t compression = kRgb;
  uint64_t palette_at = 0;
  int palette_entry = 4;  // bytes per colour: 3 in the core header's palette
  uint32_t palette_count = 0;
  Channel red, green, blue, alpha;
  uint64_t pixels_at = 0;
};

std::optional<Layout> ReadLayout(std::span<const uint8_t> bytes) {
  vq::platform::ByteReader r(bytes);
  Layout l;
  l.pixels_at = r.u32(10);
  const uint32_t header = r.u32(kFileHeaderSize);
  if (!r.ok())
    return std::nullopt;
  if (header == kCoreHeaderSize) {
    l.width = r.u16(18);
    l.height = r.u16(20);
    l.bits = r.u16(24);
    l.palette_entry = 3;
  } else if (header >= kInfoHeaderSize) {
    const auto width = static_cast<int32_t>(r.u32(18));
    const auto height = static_cast<int32_t>(r.u32(22));
    if (width <= 0 || height == 0 || height == INT32_MIN)
      return std::nullopt;
    l.width = width;
    l.height = std::abs(height);
    l.top_down = height < 0;
    l.bits = r.u16(28);
    l.compression = r.u32(30);
    l.palette_count = r.u32(46);
  } else {
    return std::nullopt;
  }
  l.palette_at = kFileHeaderSize + header;
  if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
    // A version-1 info header keeps its masks after it; later ones inside.
    const uint64_t masks = kFileHeaderSize + kInfoHeaderSize;
    l.red = Channel(r.u32(masks));
    l.green = Channel(r.u32(masks + 4));
    l.blue = Channel(r.u32(masks + 8));
    if (l.compression == kAlphaBitFields || header >= kInfoHeaderSize + 16)
      l.alpha = Channel(r.u32(masks + 12));
    if (header == kInfoHeaderSize)
      l.palette_at += l.compression == kAlphaBitFields ? 16 : 12;
    if (l.bits != 16 && l.bits != 32)
      return std::nullopt;
  } else if (l.compression != kRgb) {
    return std::nullopt;  // run-length and embedded formats are not read
  } else if (l.bits == 16) {
    l.red = Channel(0x7C00);
    l.green = Channel(0x03E0);
    l.blue = Channel(0x001F);
  } else if (l.bits == 32) {
    l.red = Channel(0x00FF0000);
    l.green = Channel(0x0000FF00);
    l.blue = Channel(0x000000FF);
    l.alpha = Channel(0xFF000000);
  }
  if (l.bits <= 8) {
    if (l.bits != 1 && l.bits != 4 && l.bits != 8)
      return std::nullopt;
    // Writers that leave the count 0 mean all 2^bits colours, yet may store
    // fewer: the palette ends where the pixels begin.
    const uint32_t most = 1u << l.bits;
    l.palette_count = l.palette_count == 0 || l.palette_count > most ? most : l.palette_count;
    const uint64_t room = l.pixels_at > l.palette_at ? (l.pixels_at - l.palette_at) / l.palette_entry : 0;
    l.palette_count = static_cast<uint32_t>(std::min<uint64_t>(l.palette_count, room));
  } else if (l.bits != 16 && l.bits != 24 && l.bits != 32) {
    return std::nullopt;
  }
  if (!r.ok())
    return std::nullopt;
  return l;
}

uint32_t ReadPixel(vq::platform::ByteReader& r, uint64_t row, int x, int bits) {
  switch (bits) {
    case 1: return (r.u8(row + x / 8) >> (7 - x % 8)) & 1;
    case 4: return (r.u8(row + x / 2) >> (x % 2 ? 0 : 4)) & 0x0F;
    case 8: return r.u8(row + x);
    case 16: return r.u16(row + static_cast<uint64_t>(x) * 2);
    case 24: return r.u8(row + x * 3ull) | r.u8(row + x * 3ull + 1) << 8 | r.u8(row + x * 3ull + 2) << 16;
    default: return r.u32(row + static_cast<uint64_t>(x) * 4);
  }
}

}  // namespace

std::optional<RasterSize> BmpSize(std::span<const uint8_t> bytes) {
  const std::optional<Layout> layout = ReadLayout(bytes);
  if (!layout)
    return std::nullopt;
  return RasterSize{layout->width, layout->height};
}

std::optional<RgbaImage> DecodeBmp(std::span<const uint8_t> bytes) {
  const std::optional<Layout> found = ReadLayout(bytes);
  if (!found || !Bitmap::SizeAllowed(found->width, found->height))
    return std::nullopt;
  const Layout& l = *found;
  const uint64_t stride = (static_cast<uint64_t>(l.width) * l.bits + 31) / 32 * 4;
  vq::platform::ByteReader r(bytes);
  if (!r.has(l.pixels_at, stride * l.height) || !r.has(l.palette_at, uint64_t{l.palette_count} * l.palette_entry))
    return std::nullopt;
  std::vector<uint8_t> rgba(static_cast<size_t>(l.width) * l.height * 4);
  bool any_alpha = false;
  for (int y = 0; y < l.height; ++y) {
    const uint64_t row = l.pixels_at + stride * (l.top_down ? y : l.height - 1 - y);
    uint8_t* out = &rgba[static_cast<size_t>(y) * l.width * 4];
    for (int x = 0; x < l.width; ++x, out += 4) {
      const uint32_t pixel = ReadPixel(r, row, x, l.bits);
      if (l.bits <= 8) {
        // An index past the palette shows black, as the palette's absence would.
        const uint64_t entry = l.palette_at + uint64_t{pixel} * l.palette_entry;
        const bool known = pixel < l.palette_count;
        out[0] = known ? r.u8(entry + 2) : 0;
        out[1] = known ? r.u8(entry + 1) : 0;
        out[2] = known ? r.u8(entry) : 0;
        out[3] = 255;
      } else if (l.bits == 24) {
        out[0] = static_cast<uint8_t>(pixel >> 16);
        out[1] = static_cast<uint8_t>(pixel >> 8);
        out[2] = static_cast<uint8_t>(pixel);
        out[3] = 255;
      } else {
        out[0] = l.red.Read(pixel, 0);
        out[1] = l.green.Read(pixel, 0);
        out[2] = l.blue.Read(pixel, 0);
        out[3] = l.alpha.Read(pixel, 255);
        any_alpha = any_alpha || out[3] != 0;
      }
    }
  }
  // Writers that leave the fourth byte unused fill it with zeros: such a
  // file is opaque, not invisible.
  if (!any_alpha && l.alpha.mask != 0) {
    for (size_t i = 3; i < rgba.size(); i += 4)
      rgba[i] = 255;
  }
  if (!r.ok())
    return std::nullopt;
  return StillImage(std::move(rgba), l.width, l.height);
}

}  // namespace zuruva::raster
