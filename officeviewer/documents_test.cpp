// Real previews: LibreOffice converts the fixtures of tools/fixtures/office
// (made by make-office-fixtures.py, described by its manifest.json) and the
// plug-in shows them. Skipped when LibreOffice or poppler's tools are missing.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "officeviewer/converter.h"
#include "officeviewer/office_test_support.h"
#include "officeviewer/pdf_document.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/process/run_process.h"
#include "platform/text/utf.h"

namespace vq::office::testing {
namespace {

struct Fixture {
  const char* name;
  const char16_t* extension;
};

// The heading's box of a fixture, as its manifest gives it.
std::optional<std::array<double, 4>> heading_box(const std::string& name) {
  std::ifstream in(office_fixture("manifest.json"));
  Json::Value manifest;
  Json::CharReaderBuilder reader;
  std::string error;
  if (!Json::parseFromStream(reader, in, &manifest, &error))
    return std::nullopt;
  for (const Json::Value& file : manifest["files"]) {
    if (file["name"].asString() != name || file["heading_box"].size() != 4)
      continue;
    std::array<double, 4> box{};
    for (Json::ArrayIndex i = 0; i < 4; ++i)
      box[i] = file["heading_box"][i].asDouble();
    return box;
  }
  return std::nullopt;
}

// An 8-bit grey picture (the PGM pdftoppm writes).
struct Grey {
  int32_t width = 0;
  int32_t height = 0;
  std::string pixels;
};

std::optional<Grey> read_pgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Grey grey;
  int max = 0;
  in >> magic >> grey.width >> grey.height >> max;
  in.get();
  if (magic != "P5" || max != 255 || grey.width <= 0 || grey.height <= 0)
    return std::nullopt;
  grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
  in.read(grey.pixels.data(), static_cast<std::streamsize>(grey.pixels.size()));
  return in ? std::optional<Grey>(grey) : std::nullopt;
}

uint8_t grey_of(uint32_t p) {
  return static_cast<uint8_t>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
}

class DocumentsTest : public OfficeTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/soffice"))
      VQ_SKIP_MISSING_TOOL() << "LibreOffice (/usr/bin/soffice) is not installed; tools/install-deps.sh installs it";
    OfficeTest::SetUp();
  }

  // The PDF the shown preview was made from, copied out of its job folder.
  std::string copy_converted_pdf() {
    std::error_code error;
    for (const auto& job : std::filesystem::directory_iterator(temporary_folder(), error)) {
      if (std::optional<std::string> pdf = converted_pdf(job.path().string())) {
        std::filesystem::copy_file(*pdf, home_ / "shown.pdf", error);
        return error ? "" : home_ / "shown.pdf";
      }
    }
    return "";
  }
};

class FixtureTest : public DocumentsTest, public ::testing::WithParamInterface<std::tuple<Fixture, bool>> {};

TEST_P(FixtureTest, IsShownAsLibreOfficeAndPopplerDrawIt) {
  const auto& [fixture, by_stream] = GetParam();
  const std::optional<std::array<double, 4>> box = heading_box(fixture.name);
  ASSERT_TRUE(box) << "not in the manifest";
  MemoryStream stream(read_file(office_fixture(fixture.name)));
  if (by_stream)
    show_stream(stream, fixture.extension);
  else
    show_path(office_fixture(fixture.name), fixture.extension);
  ASSERT_TRUE(wait_for_notifications(1));
  ASSERT_EQ(notifications()[0].result, 0);
  EXPECT_EQ(notifications()[0].token, kToken & 0xFFFFFFFF);

  const std::string pdf = copy_converted_pdf();
  ASSERT_FALSE(pdf.empty());
  const std::unique_ptr<PdfDocument> document = PdfDocument::load(pdf);
  ASSERT_TRUE(document);
  const PageSize size = document->pages()[0];
  const win::Rect page = first_page_on_screen(kViewRect, size.width, size.height);
  desk_->pump_until_idle();
  const win::Image shown = crop(desk_->capture_screen(), page);
  const double fractions[4] = {(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
  const win::Rect heading = heading_area(win::Rect{0, 0, page.width(), page.height()}, fractions);
  EXPECT_GT(dark_pixels(shown, heading), 300) << "the heading, in black";

  // poppler's own tool draws the same page alike.
  const platform::ProcessOutcome drawn =
      platform::run_process_and_wait("pdftoppm",
                                     {"-gray", "-singlefile", "-f", "1", "-scale-to-x", std::to_string(page.width()),
                                      "-scale-to-y", std::to_string(page.height()), pdf, home_ / "reference"},
                                     kPatience);
  ASSERT_TRUE(drawn.finished && drawn.exit_code == 0) << "pdftoppm (poppler-utils) failed";
  const std::optional<Grey> reference = read_pgm(home_ / "reference.pgm");
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->width, shown.width);
  ASSERT_EQ(reference->height, shown.height);
  // The part of the page the view shows (an A4 page runs below it).
  const int32_t visible = std::min(shown.height, kViewRect.bottom - page.top);
  int64_t total = 0, far_off = 0;
  for (int32_t y = 0; y < visible; ++y) {
    for (int32_t x = 0; x < shown.width; ++x) {
      const int difference = std::abs(
          grey_of(shown.at(x, y)) - static_cast<uint8_t>(reference->pixels[static_cast<size_t>(y) * shown.width + x]));
      total += difference;
      far_off += difference > 64 ? 1 : 0;
    }
  }
  const int64_t count = int64_t{shown.width} * visible;
  std::printf("grey difference: mean %.3f, %.3f%% of the pixels by more than 64\n", double(total) / count,
              100.0 * far_off / count);
  // Text edges land a fraction of a pixel apart (the tool scales width and
  // height apart); anything else would differ on whole areas.
  EXPECT_LE(total, count * 4) << "mean grey difference above 4";
  EXPECT_LE(far_off, count / 50) << "more than 2% of the pixels differ by more than 64";

  close_all_views();
  // Close's notification is posted: it may come after Close returns.
  ASSERT_TRUE(wait_for_notifications(2));
  ASSERT_EQ(notifications().size(), 2u);
  EXPECT_EQ(notifications()[1].result, 0);
  EXPECT_TRUE(temporary_entries().empty()) << "job folder, copy and PDF are gone";
  EXPECT_EQ(stream.references(), 1u);
}

const Fixture kFixtures[] = {{"heading.docx", u".docx"}, {"heading.doc", u".doc"},   {"heading.xlsx", u".xlsx"},
                             {"heading.xls", u".xls"},   {"heading.pptx", u".pptx"}, {"heading.ppt", u".ppt"}};

INSTANTIATE_TEST_SUITE_P(Office, FixtureTest, ::testing::Combine(::testing::ValuesIn(kFixtures), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<FixtureTest::ParamType>& info) {
                           std::string name = std::get<0>(info.param).name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name + (std::get<1>(info.param) ? "_stream" : "_path");
                         });

TEST_F(DocumentsTest, DamagedDocumentsEndWithOneFailure) {
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* extension;
  };
  // What the converter would take as text: a compound file's signature
  // over random bytes, random bytes, zeros, nothing.
  std::mt19937 random(7);
  std::string noise(16 * 1024, '\0');
  for (char& c : noise)
    c = static_cast<char>(random() & 0xFF);
  const Case cases[] = {
      {"a cut ZIP", read_file(office_fixture("cut-zip.docx")), u".docx"},
      {"a compound file's signature over random bytes", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + noise,
       u".doc"},
      {"random bytes", noise, u".ppt"},
      {"zeros", std::string(16 * 1024, '\0'), u".xls"},
      {"nothing", "", u".docx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home_ / ("damaged" + text::to_utf8(c.extension));
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes; }
    const size_t before = notifications().size();
    show_path(path, c.extension);
    ASSERT_TRUE(wait_for_notifications(before + 1));
    EXPECT_EQ(notifications().back().result, 1);
    close_all_views();
    EXPECT_EQ(notifications().size(), before + 1) << "never shown";
    EXPECT_TRUE(temporary_entries().empty());
  }
}

TEST_F(DocumentsTest, ClosingDuringTheConversionEndsEveryProcessOfTheJob) {
  IViewPlugin* view = show_path(office_fixture("heading.pptx"), u".pptx");
  // The converter hands its work to a child; wait until that one runs.
  auto child_runs = [&] {
    for (int pid : job_processes()) {
      if (read_file("/proc/" + std::to_string(pid) + "/comm") == "soffice.bin\n")
        return true;
    }
    return false;
  };
  ASSERT_TRUE(pump_messages_until(child_runs, kPatience)) << "no converter process showed up";
  EXPECT_EQ(view->table->Close(view), S_OK);
  ASSERT_TRUE(wait_for_notifications(1));
  EXPECT_EQ(notifications()[0].result, 1) << "nothing was shown";
  EXPECT_TRUE(wait_until_no_job_process());
  close_all_views();
  EXPECT_TRUE(temporary_entries().empty());
}

}  // namespace
}  // namespace vq::office::testing
