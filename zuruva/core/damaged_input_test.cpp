// A damaged skin gives errors, never a crash: archives and images mutated
// with a fixed seed go through the same readers the framework uses, under
// the sanitizers of the test build.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/resource/resource.h"
#include "zuruva/core/image_info.h"
#include "zuruva/core/raster_decoder.h"
#include "zuruva/core/skin_archive.h"
#include "zuruva/testing/test_support.h"
#include "zuruva/testing/zip_builder.h"

namespace zuruva {
namespace {

constexpr uint32_t kSeed = 22;

std::vector<uint8_t> SkinBytes() {
  const auto bytes = vq::res::find_resource(uint16_t{111}, u"SKIN");
  EXPECT_TRUE(bytes.has_value());
  return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
}

std::vector<uint8_t> SkinFile(const std::string& relative) {
  const auto bytes = testing::ReadFileBytes(testing::TestSkinDir() + "/resources/themes/image/default/" + relative);
  EXPECT_TRUE(bytes.has_value()) << relative;
  return bytes.value_or(std::vector<uint8_t>{});
}

// An input the raster decoder's fuzzer kept (tools/fuzz/corpus).
std::vector<uint8_t> KeptFuzzInput(const std::string& name) {
  const auto bytes =
      testing::ReadFileBytes(testing::TestSkinDir() + "/../../../tools/fuzz/corpus/raster_decoder/" + name);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or(std::vector<uint8_t>{});
}

// A copy with a few random bytes, bits or 32-bit fields changed, or cut short.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& rng) {
  if (bytes.empty())
    return bytes;
  const uint32_t interesting[] = {
      0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, static_cast<uint32_t>(bytes.size())};
  const int changes = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < changes; ++i) {
    const size_t at = rng() % bytes.size();
    switch (rng() % 4) {
      case 0: bytes[at] = static_cast<uint8_t>(rng()); break;
      case 1: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 2:
        if (at + 4 <= bytes.size())
          testing::PutLe32(bytes, at, interesting[rng() % std::size(interesting)]);
        break;
      default: bytes.resize(at); break;
    }
    if (bytes.empty())
      break;
  }
  return bytes;
}

TEST(DamagedInputTest, DamagedArchivesOpenOrFailButNeverCrash) {
  const std::vector<uint8_t> skin = SkinBytes();
  ASSERT_FALSE(skin.empty());
  std::mt19937 rng(kSeed);
  int opened = 0;
  for (int i = 0; i < 300; ++i) {
    const std::vector<uint8_t> damaged = Mutate(skin, rng);
    std::unique_ptr<SkinArchive> archive = SkinArchive::Open(damaged, i % 2 ? "" : "password");
    if (!archive)
      continue;
    ++opened;
    for (const std::string& name : archive->FoldedNames()) {
      const auto item = archive->Extract(name);
      if (item) {
        ASSERT_LE(item->size(), SkinArchive::kMaxItemBytes);
      }
    }
  }
  EXPECT_GT(opened, 10) << "most damage leaves the directory readable";
}

TEST(DamagedInputTest, DirectoryFieldsPointingAnywhereAreRefused) {
  using namespace testing;
  struct Case {
    const char* name;
    size_t field;  // relative to the first central entry, or to the end record when end is set
    bool end;
    uint32_t value;
    bool width16;
  } cases[] = {
      {"entry count beyond the directory", kEndEntries, true, 0xFFFF, true},
      {"directory offset past the end", kEndDirectoryOffset, true, 0xFFFFFF00u, false},
      {"directory size past the end", kEndDirectorySize, true, 0x7FFFFFFF, false},
      {"name length past the directory", kCentralNameLength, false, 0xFFFF, true},
      {"local header past the end", kCentralLocalOffset, false, 0xFFFFFFF0u, false},
      {"compressed size past the end", kCentralCompressedSize, false, 0x7FFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipLayout zip = BuildStoredZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    const size_t at = (c.end ? zip.end_record : zip.central_entries[0]) + c.field;
    if (c.width16)
      PutLe16(zip.bytes, at, static_cast<uint16_t>(c.value));
    else
      PutLe32(zip.bytes, at, c.value);
    std::unique_ptr<SkinArchive> archive = SkinArchive::Open(zip.bytes, "");
    if (archive) {
      const auto a = archive->Extract("a.txt");
      EXPECT_TRUE(!a || a->size() <= 5) << "nothing beyond the archive is read";
    }
  }
}

TEST(DamagedInputTest, DamagedImagesDecodeOrFailButNeverCrash) {
  struct Case {
    const char* file;
    int iterations;
  } cases[] = {{"button.png", 300}, {"spinner.gif", 300},       {"photo.jpg", 200},
               {"flag.bmp", 200},   {"public/icon/a.svg", 100}, {"scan.json", 100}};
  std::mt19937 rng(kSeed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> good = SkinFile(c.file);
    ASSERT_FALSE(good.empty());
    const std::string name(c.file);
    for (int i = 0; i < c.iterations; ++i) {
      const std::vector<uint8_t> damaged = Mutate(good, rng);
      // Each iteration has its own path, so no parsed animation is reused.
      const std::u16string path = u"fuzz/" + std::u16string(name.begin(), name.end()) + u"/" +
                                  std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'A' + i / 26));
      std::shared_ptr<ImageInfo> image;
      if (name.ends_with(".svg"))
        image = LoadSvgFromMemory(damaged, path, 150, u"", u"");
      else if (name.ends_with(".json"))
        image = LoadLottieFromMemory(damaged, path, 100, u"");
      else
        image = CreateImageInfo(damaged, path);
      if (!image)
        continue;
      ASSERT_TRUE(Bitmap::SizeAllowed(image->width(), image->height()));
      for (int frame = 0; frame < std::min(image->frame_count(), 3); ++frame)
        image->GetFrame(frame);
    }
  }
}

TEST(DamagedInputTest, ImageSizesFromHeadersAreBoundedBeforeDecoding) {
  std::vector<uint8_t> png = SkinFile("button.png");
  ASSERT_GT(png.size(), 24u);
  // IHDR width and height (big-endian) at 16 and 20.
  for (size_t at : {size_t{16}, size_t{20}}) {
    png[at] = 0x00;
    png[at + 1] = 0x00;
    png[at + 2] = 0x4E;
    png[at + 3] = 0x20;  // 20000
  }
  EXPECT_FALSE(DecodeRaster(png).has_value());

  std::vector<uint8_t> gif = SkinFile("spinner.gif");
  ASSERT_GT(gif.size(), 10u);
  testing::PutLe16(gif, 6, 8192);
  testing::PutLe16(gif, 8, 8192);  // 64 Mi pixels per frame, four frames
  EXPECT_FALSE(DecodeRaster(gif).has_value());
  const auto layout = ScanGif(gif);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->frames, 4);

  std::vector<uint8_t> cut = SkinFile("spinner.gif");
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(ScanGif(cut).has_value());

  const std::string huge_svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'><rect width='10' height='10'/></svg>";
  EXPECT_EQ(LoadSvgFromMemory(std::vector<uint8_t>(huge_svg.begin(), huge_svg.end()), u"huge.svg", 100, u"", u""),
            nullptr);
  const std::string huge_lottie = R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":100000,"h":100,"layers":[]})";
  EXPECT_EQ(LoadLottieFromMemory(std::vector<uint8_t>(huge_lottie.begin(), huge_lottie.end()), u"huge.json", 100, u""),
            nullptr);
  const std::string still = R"({"v":"5.5.2","fr":0,"ip":0,"op":10,"w":10,"h":10,"layers":[]})";
  const auto no_rate = LoadLottieFromMemory(std::vector<uint8_t>(still.begin(), still.end()), u"still.json", 100, u"");
  ASSERT_NE(no_rate, nullptr);
  EXPECT_EQ(no_rate->frame_interval(), 30) << "no frame rate gives the default interval";
}

TEST(DamagedInputTest, EveryInputTheFuzzerKeptDecodesOrFails) {
  const std::filesystem::path corpus =
      std::filesystem::path(testing::TestSkinDir()) / "../../../tools/fuzz/corpus/raster_decoder";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    ++inputs;
    const std::optional<DecodedImage> image = DecodeRaster(KeptFuzzInput(entry.path().filename().string()));
    if (image) {
      EXPECT_TRUE(Bitmap::SizeAllowed(image->width, image->height));
      EXPECT_FALSE(image->frames.empty());
    }
  }
  EXPECT_GT(inputs, 0) << corpus;
  // The JPEG that once crashed the decoder: its scan ends before the data
  // its tables call for.
  EXPECT_FALSE(DecodeRaster(KeptFuzzInput("jpeg-huffman-tables-in-a-short-scan")).has_value());
}

TEST(DamagedInputTest, PngChunksMustLieInsideTheFile) {
  const std::vector<uint8_t> good = SkinFile("button.png");
  ASSERT_GT(good.size(), 33u);
  ASSERT_TRUE(PngChunksInside(good));
  // The chunk after IHDR (whose 13 bytes of data end at 33): IDAT or an
  // ancillary one.
  constexpr size_t kSecondChunk = 33;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool inside;
  };
  std::vector<uint8_t> long_chunk = good;
  long_chunk[kSecondChunk] = 0x40;  // a length of about 1 GiB
  std::vector<uint8_t> no_end = good;
  no_end.resize(good.size() - 12);  // IEND cut off
  std::vector<uint8_t> trailing = good;
  trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'j', 'u', 'n', 'k'});
  std::vector<uint8_t> cut_length = good;
  cut_length.resize(kSecondChunk + 2);
  const Case cases[] = {
      {"a chunk longer than what follows it", long_chunk, false},
      {"no IEND", no_end, false},
      {"a chunk header cut short", cut_length, false},
      {"bytes after IEND are not looked at", trailing, true},
      {"the fuzzer's IDAT of 1.4 GiB in a file of 345 bytes", KeptFuzzInput("png-idat-longer-than-file"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PngChunksInside(c.bytes), c.inside);
    if (!c.inside) {
      EXPECT_FALSE(DecodeRaster(c.bytes).has_value());
    }
  }
  EXPECT_TRUE(DecodeRaster(trailing).has_value());
  EXPECT_FALSE(PngChunksInside(SkinFile("spinner.gif"))) << "a GIF is no PNG";
}

}  // namespace
}  // namespace zuruva
