#include "mainapp/foundation/image_fit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedTempFolder;

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

// The signature and the header chunk of a PNG: all a size reader needs.
std::vector<uint8_t> png_header(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_be32(png, 13);
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  put_be32(png, width);
  put_be32(png, height);
  png.insert(png.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  put_be32(png, 0);                        // CRC, not checked by readers of the size
  return png;
}

std::u16string write_file(const ScopedTempFolder& temp, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(temp / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return vq::text::from_utf8(temp / name);
}

TEST(GetImageSize, FromTheFileElseFromTheStream) {
  ScopedTempFolder temp;
  const std::u16string photo = write_file(temp, "photo.png", png_header(640, 480));
  const std::u16string garbage = write_file(temp, "garbage.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm'});
  const std::u16string missing = vq::text::from_utf8(temp / "missing.png");
  const std::vector<uint8_t> stream = png_header(16, 9);
  struct Case {
    const char* name;
    std::u16string path;
    std::span<const uint8_t> stream;
    bool ok;
    int width, height;
  };
  const Case cases[] = {
      {"a file", photo, {}, true, 640, 480},
      {"a file before a stream", photo, stream, true, 640, 480},
      {"a missing file falls back to the stream", missing, stream, true, 16, 9},
      {"no path, a stream", u"", stream, true, 16, 9},
      {"a missing file and no stream", missing, {}, false, 0, 0},
      {"a file that is no image", garbage, stream, false, 0, 0},
      {"a zero-sized image", write_file(temp, "zero.png", png_header(0, 5)), {}, false, 0, 0},
      {"a cut header", u"", std::span<const uint8_t>(stream).first(12), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int width = 0, height = 0;
    EXPECT_EQ(GetImageSize(c.path, c.stream, &width, &height), c.ok);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(ComputeImageFit, ScalesIntoTheBoxLessTwoAndCentres) {
  struct Case {
    const char* name;
    int image_width, image_height;
    float box_width, box_height;
    bool ok;
    ImageFit fit;
  };
  const Case cases[] = {
      {"wide image", 100, 50, 52, 52, true, {50, 25, {1, 13, 1, 1}}},
      {"small image grows", 10, 10, 52, 52, true, {50, 50, {1, 1, 1, 1}}},
      {"tall image in a wide box", 30, 300, 102, 52, true, {5, 50, {48, 1, 1, 1}}},
      {"box without room", 10, 10, 2, 52, false, {}},
      {"empty image", 0, 10, 52, 52, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageFit fit;
    ASSERT_EQ(ComputeImageFit(c.image_width, c.image_height, c.box_width, c.box_height, &fit), c.ok);
    if (!c.ok)
      continue;
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
    EXPECT_EQ(fit.margin, c.fit.margin);
  }
}

struct RecordingImageControl {
  void SetWidth(int w) { calls.push_back("width " + std::to_string(w)); }
  void SetHeight(int h) { calls.push_back("height " + std::to_string(h)); }
  void SetMargin(const vq::win::Rect* r) {
    calls.push_back("margin " + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
                    std::to_string(r->right) + "," + std::to_string(r->bottom));
  }
  void SetBkImage(const char16_t* path) { calls.push_back("image " + vq::text::to_utf8(path)); }
  std::vector<std::string> calls;
};

TEST(FitImageToBox, SetsTheControlToTheFittedImage) {
  ScopedTempFolder temp;
  const std::u16string path = write_file(temp, "wide.png", png_header(100, 50));
  RecordingImageControl control;
  FitImageToBox(path, 52, 52, &control);
  const std::vector<std::string> expected = {"width 50", "height 25", "margin 1,13,1,1",
                                             "image " + vq::text::to_utf8(path)};
  EXPECT_EQ(control.calls, expected);

  RecordingImageControl untouched;
  FitImageToBox(vq::text::from_utf8(temp / "missing.png"), 52, 52, &untouched);
  EXPECT_TRUE(untouched.calls.empty());
  FitImageToBox<RecordingImageControl>(path, 52, 52, nullptr);  // nothing to set, nothing happens
}

}  // namespace
