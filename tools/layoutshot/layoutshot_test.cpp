// Runs layoutshot as a user would and probes the pictures it paints.
#include <cairo.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string(LAYOUTSHOT_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    run.output += buffer;
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// ARGB pixels of a PNG, un-premultiplied.
class Picture {
 public:
  explicit Picture(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  struct Rect {
    int left, top, right, bottom;
  };
  // Whether some opaque pixel in the rect is darker than mid grey.
  bool AnyDark(const Rect& r) const {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t p = At(x, y);
        if ((p >> 24) == 0xFF && ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80)
          return true;
      }
    }
    return false;
  }
  uint32_t At(int x, int y) const {
    const auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    const uint32_t a = p >> 24;
    if (a == 0)
      return 0;
    auto channel = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) & 0xFF; };
    return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
  }

 private:
  cairo_surface_t* surface_;
};

class LayoutshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("layoutshot_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

constexpr uint32_t kAccent = 0xFF2A6FDB;  // color_accent of the test skin
constexpr uint32_t kWhite = 0xFFFFFFFF;   // color_bk
constexpr uint32_t kLine = 0xFFD0D4DC;    // color_line

TEST_F(LayoutshotTest, PaintsThePanelOfTheTestSkin) {
  const std::string png = Path("panel.png");
  const ToolRun run = RunTool("'xml\\Test\\Panel.xml' " + png + " 320 200");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("zuruva:"), std::string::npos) << "the panel is a sound layout: " << run.output;
  const Picture picture(png);
  ASSERT_TRUE(picture.ok());
  ASSERT_EQ(picture.width(), 320);
  ASSERT_EQ(picture.height(), 200);
  struct Probe {
    const char* what;
    int x;
    int y;
    uint32_t expected;
    int tolerance;  // per channel
  } probes[] = {
      {"background in the padding", 315, 5, kWhite, 0},
      {"the swatch", 26, 58, kAccent, 0},
      {"the button face beside its text", 90, 46, kAccent, 0},
      {"the separator's only row", 160, 120, kLine, 0},
      {"above the separator", 160, 119, kWhite, 0},
      {"the gradient's accent end", 12, 172, kAccent, 4},
      {"the gradient's white end", 306, 160, kWhite, 12},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    const uint32_t got = picture.At(p.x, p.y);
    for (int shift : {24, 16, 8, 0}) {
      const int difference = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((p.expected >> shift) & 0xFF);
      EXPECT_LE(std::abs(difference), p.tolerance) << std::hex << got;
    }
  }
  EXPECT_TRUE(picture.AnyDark(Picture::Rect{10, 10, 200, 36})) << "the title's text";
  EXPECT_TRUE(picture.AnyDark(Picture::Rect{10, 82, 300, 112})) << "the wrapped text";
  EXPECT_FALSE(picture.AnyDark(Picture::Rect{10, 150, 300, 160})) << "no text over the gradient";
}

TEST_F(LayoutshotTest, ADamagedLayoutIsReportedAndStillPainted) {
  const std::string layout = Path("damaged.xml");
  std::ofstream(layout) << "<Window><VBox bkcolor='color_accent' width='lots'><Gadget/><Label text='x' "
                           "colour='red'/></VBox></Window>";
  const std::string png = Path("damaged.png");
  const ToolRun run = RunTool(layout + " " + png + " 40 30");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("<Gadget>"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"colour\""), std::string::npos) << run.output;
  const Picture picture(png);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.At(20, 15), kAccent);
}

TEST_F(LayoutshotTest, RefusesWhatItCannotPaint) {
  EXPECT_EQ(RunTool("'xml\\no_such.xml' " + Path("none.png") + " 10 10").exit_code, 1);
  EXPECT_EQ(RunTool("'xml\\Test\\Panel.xml' " + Path("none.png") + " 0 10").exit_code, 2);
  EXPECT_EQ(RunTool("'xml\\Test\\Panel.xml'").exit_code, 2);
  EXPECT_FALSE(fs::exists(Path("none.png")));
}

}  // namespace
