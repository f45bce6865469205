// JPEG through libjpeg-turbo. Its errors end in a longjmp back to the call
// that set the jump: the decompressor lives on the heap, that frame holds
// only the pointer to it, and no frame jumped over owns anything.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

// After <cstdio> and <cstddef>: it uses FILE and size_t without them.
#include <jpeglib.h>

#include "zuruva/core/raster_formats.h"

namespace zuruva::raster {
namespace {

// A progressive file may hold any number of scans, each a pass over every
// coefficient; real encoders write about ten.
constexpr int kMaxScans = 256;
constexpr long kMaxDecoderMemory = 512L << 20;

struct ErrorJump {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

[[noreturn]] void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

// Warnings (a damaged but readable file) are not worth a line on stderr.
void IgnoreMessage(j_common_ptr /*info*/, int /*level*/) {}

void LimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    info->err->msg_code = 0;  // any code: the jump ignores it
    info->err->error_exit(info);
  }
}

struct Decoding {
  jpeg_decompress_struct info{};
  ErrorJump error;
  jpeg_progress_mgr progress{};
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> row;
};

void Setup(Decoding& state, std::span<const uint8_t> bytes) {
  jpeg_decompress_struct& info = state.info;
  info.err = jpeg_std_error(&state.error.manager);
  state.error.manager.error_exit = JumpOnError;
  state.error.manager.emit_message = IgnoreMessage;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  state.progress.progress_monitor = LimitScans;
  info.progress = &state.progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// Adobe's CMYK files store the inks inverted, others as they are.
uint8_t FromInk(uint8_t ink, uint8_t black, bool inverted) {
  if (inverted)
    return static_cast<uint8_t>((ink * black + 127) / 255);
  return static_cast<uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

// Reads every row into state.rgba; false when the file is refused.
bool ReadRows(jpeg_decompress_struct& info, Decoding& state) {
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t width = info.output_width;
  state.rgba.resize(width * info.output_height * 4);
  if (cmyk)
    state.row.resize(width * 4);
  while (info.output_scanline < info.output_height) {
    uint8_t* out = state.rgba.data() + static_cast<size_t>(info.output_scanline) * width * 4;
    JSAMPROW target = cmyk ? state.row.data() : out;
    if (jpeg_read_scanlines(&info, &target, 1) != 1)
      return false;
    if (!cmyk)
      continue;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* ink = &state.row[x * 4];
      out[x * 4] = FromInk(ink[0], ink[3], info.saw_Adobe_marker);
      out[x * 4 + 1] = FromInk(ink[1], ink[3], info.saw_Adobe_marker);
      out[x * 4 + 2] = FromInk(ink[2], ink[3], info.saw_Adobe_marker);
      out[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

std::optional<RasterSize> JpegSize(std::span<const uint8_t> bytes) {
  const auto state = std::make_unique<Decoding>();
  Setup(*state, bytes);
  if (setjmp(state->error.jump)) {
    jpeg_destroy_decompress(&state->info);
    return std::nullopt;
  }
  jpeg_read_header(&state->info, TRUE);
  const RasterSize size{static_cast<int>(state->info.image_width), static_cast<int>(state->info.image_height)};
  jpeg_destroy_decompress(&state->info);
  return size;
}

std::optional<RgbaImage> DecodeJpeg(std::span<const uint8_t> bytes) {
  const auto state = std::make_unique<Decoding>();
  Setup(*state, bytes);
  jpeg_decompress_struct& info = state->info;
  if (setjmp(state->error.jump)) {
    jpeg_destroy_decompress(&state->info);
    return std::nullopt;
  }
  jpeg_read_header(&info, TRUE);
  const bool read = Bitmap::SizeAllowed(info.image_width, info.image_height) && ReadRows(info, *state);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  if (!read)
    return std::nullopt;
  return StillImage(std::move(state->rgba), width, height);
}

}  // namespace zuruva::raster
