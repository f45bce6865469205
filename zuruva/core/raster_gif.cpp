// GIF through giflib's record reader, one row at a time, composed here
// frame over frame the way players do: each frame drawn on the canvas the
// previous one's disposal left, transparent where nothing was drawn.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "zuruva/core/raster_formats.h"

namespace zuruva::raster {
namespace {

struct Source {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

int ReadSource(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(std::max(length, 0)), source->bytes.size() - source->at);
  std::memcpy(out, source->bytes.data() + source->at, take);
  source->at += take;
  return static_cast<int>(take);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4) {}

  uint8_t* Pixel(int x, int y) { return &rgba_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  const std::vector<uint8_t>& rgba() const { return rgba_; }

  void Clear(const Rect& r) {
    for (int y = r.top; y < r.top + r.height; ++y)
      std::fill_n(Pixel(r.left, y), static_cast<size_t>(r.width) * 4, 0);
  }
  void Save() { saved_ = rgba_; }
  void Restore() {
    if (saved_.size() == rgba_.size())
      rgba_ = saved_;
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;
  std::vector<uint8_t> saved_;
};

GraphicsControlBlock NoControl() {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  return control;
}

// Reads an extension's blocks to its end, keeping a graphic control.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock& control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
    return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
    (void)DGifExtensionToGCB(block[0], block + 1, &control);  // only fails for blocks under four bytes
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
      return false;
  }
  return true;
}

// Draws the image whose descriptor was just read; its rows may come
// interlaced (every 8th from 0, every 8th from 4, every 4th from 2, every
// 2nd from 1).
bool DrawImage(GifFileType* gif, const GraphicsControlBlock& control, Canvas& canvas) {
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (colours == nullptr)
    return false;
  std::vector<GifPixelType> row(static_cast<size_t>(desc.Width));
  constexpr int kStarts[] = {0, 4, 2, 1};
  constexpr int kSteps[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = desc.Interlace ? kSteps[pass] : 1;
    for (int y = desc.Interlace ? kStarts[pass] : 0; y < desc.Height; y += step) {
      if (DGifGetLine(gif, row.data(), desc.Width) == GIF_ERROR)
        return false;
      for (int x = 0; x < desc.Width; ++x) {
        const int index = row[static_cast<size_t>(x)];
        if (index == control.TransparentColor || index >= colours->ColorCount)
          continue;
        const GifColorType& colour = colours->Colors[index];
        uint8_t* out = canvas.Pixel(desc.Left + x, desc.Top + y);
        out[0] = colour.Red;
        out[1] = colour.Green;
        out[2] = colour.Blue;
        out[3] = 255;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<RgbaImage> DecodeGif(std::span<const uint8_t> bytes, const GifLayout& layout) {
  Source source{bytes};
  int error = 0;
  const std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&source, ReadSource, &error));
  if (!gif || !Bitmap::SizeAllowed(gif->SWidth, gif->SHeight))
    return std::nullopt;
  RgbaImage image;
  image.width = gif->SWidth;
  image.height = gif->SHeight;
  Canvas canvas(image.width, image.height);
  GraphicsControlBlock control = NoControl();
  GraphicsControlBlock last = NoControl();
  Rect last_rect;
  while (true) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
      return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE)
      break;
    if (record == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif.get(), control))
        return std::nullopt;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR)
      return std::nullopt;
    const GifImageDesc& desc = gif->Image;
    // A frame reaching past the canvas is a broken file, and refusing it
    // keeps the work within the canvas's size times the frame count.
    if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0 || desc.Left > image.width - desc.Width ||
        desc.Top > image.height - desc.Height || static_cast<int>(image.frames.size()) >= layout.frames)
      return std::nullopt;
    if (last.DisposalMode == DISPOSE_BACKGROUND)
      canvas.Clear(last_rect);
    else if (last.DisposalMode == DISPOSE_PREVIOUS)
      canvas.Restore();
    if (control.DisposalMode == DISPOSE_PREVIOUS)
      canvas.Save();
    if (!DrawImage(gif.get(), control, canvas))
      return std::nullopt;
    image.frames.push_back(canvas.rgba());
    image.delays_cs.push_back(std::max(0, control.DelayTime));
    last = control;
    last_rect = {desc.Left, desc.Top, desc.Width, desc.Height};
    control = NoControl();
  }
  if (image.frames.empty())
    return std::nullopt;
  return image;
}

}  // namespace zuruva::raster
