// Previews through the loaded library with a stand-in converter
// (testdata/fake-converter.sh) that hands back tools/fixtures/office/heading.pdf:
// what the converter is given, what the window shows and how it follows the
// previewer, and how the plug-in cleans up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "officeviewer/converter.h"
#include "officeviewer/office_test_support.h"
#include "officeviewer/page_canvas.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

namespace vq::office::testing {
namespace {

// heading.pdf: two A4 pages, "Preview Heading" at the top of the first.
constexpr double kA4Width = 595.304, kA4Height = 841.89;
constexpr double kHeadingBox[4] = {0.08, 0.055, 0.65, 0.125};

class PreviewTest : public OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    use_fake_converter();
    env_.set("VQ_FAKE_PDF", office_fixture("heading.pdf").c_str());
  }

  win::Image screen() {
    desk_->pump_until_idle();
    return desk_->capture_screen();
  }
  // Pumps until the screen meets `test`.
  bool screen_becomes(const std::function<bool(const win::Image&)>& test) {
    return pump_messages_until([&] { return test(desk_->capture_screen()); }, kPatience);
  }
};

TEST_F(PreviewTest, AStreamReachesTheConverterAsAPrivateCopyAndItsPagesAreShown) {
  const std::string bytes = read_file(office_fixture("heading.docx"));
  MemoryStream stream(bytes);
  show_stream(stream, u".docx");
  ASSERT_TRUE(wait_for_notifications(1));
  EXPECT_EQ(notifications()[0].token, kToken & 0xFFFFFFFF);
  EXPECT_EQ(notifications()[0].result, 0);

  // The converter got a private copy in a job folder of its own, which is
  // also where its profile and temporary files go.
  const std::string document = fake_log("tmpdir").substr(0, fake_log("tmpdir").size() - 1) + "/document.docx";
  EXPECT_EQ(std::filesystem::path(document).parent_path().parent_path(), temporary_folder());
  EXPECT_EQ(fake_log("document"), bytes);
  EXPECT_EQ(fake_log("document-mode"), "600\n");
  EXPECT_EQ(fake_log("profile.xcu"), converter_profile_settings());
  const std::string arguments = fake_log("arguments");
  EXPECT_NE(arguments.find("--convert-to\npdf:writer_pdf_Export\n"), std::string::npos) << arguments;
  EXPECT_TRUE(arguments.ends_with("\n" + document + "\n")) << arguments;

  const win::Rect page = first_page_on_screen(kViewRect, kA4Width, kA4Height);
  const win::Image shown = screen();
  EXPECT_GT(dark_pixels(shown, heading_area(page, kHeadingBox)), 200) << "the heading";
  EXPECT_EQ(shown.at(page.left + page.width() / 2, page.top + page.height() / 2), 0xFFFFFFFFu) << "white paper";
  EXPECT_EQ(shown.at(kViewRect.left + 2, kViewRect.top + 100), kCanvasGround);

  close_all_views();
  // Close's notification is posted: it may come after Close returns.
  ASSERT_TRUE(wait_for_notifications(2));
  ASSERT_EQ(notifications().size(), 2u);
  EXPECT_EQ(notifications()[1].token, kToken & 0xFFFFFFFF);
  EXPECT_EQ(notifications()[1].result, 0) << "it was shown";
  EXPECT_EQ(stream.references(), 1u);
  EXPECT_TRUE(temporary_entries().empty()) << "the job folder and the copy are gone";
}

TEST_F(PreviewTest, TheViewFollowsItsRectangleTheWheelAndTheKeys) {
  IViewPlugin* view = show_path(office_fixture("heading.docx"), u".docx");
  ASSERT_TRUE(wait_for_notifications(1));
  const win::Rect page = first_page_on_screen(kViewRect, kA4Width, kA4Height);
  const win::Rect heading = heading_area(page, kHeadingBox);
  ASSERT_GT(dark_pixels(screen(), heading), 200);

  // A narrower rectangle: the pages are rendered again at the new width.
  const ViewRect narrow{kViewRect.left, kViewRect.top, kViewRect.left + 300, kViewRect.bottom};
  EXPECT_EQ(view->table->SetRect(view, &narrow), S_OK);
  const win::Rect small_page = first_page_on_screen(narrow, kA4Width, kA4Height);
  EXPECT_TRUE(screen_becomes([&](const win::Image& s) {
    return dark_pixels(s, heading_area(small_page, kHeadingBox)) > 50 &&
           s.at(small_page.right, small_page.top + 5) == kPageEdge;
  })) << "the heading at the new width";
  EXPECT_EQ(screen().at(narrow.right + 10, small_page.top + 5), 0xFFFFFFFFu) << "the previewer's own white";

  // The wheel scrolls the heading out of the view, the keys bring it back.
  const win::Point inside{narrow.left + 150, narrow.top + 300};
  const int before = dark_pixels(screen(), heading_area(small_page, kHeadingBox));
  desk_->wheel(inside, -3 * 120);
  EXPECT_TRUE(screen_becomes([&](const win::Image& s) {
    return dark_pixels(s, heading_area(small_page, kHeadingBox)) < before / 4;
  })) << "scrolled down by the wheel";
  desk_->mouse_down(win::MouseButton::left, inside);
  desk_->mouse_up(win::MouseButton::left, inside);
  desk_->key_down(win::VK_HOME);
  desk_->key_up(win::VK_HOME);
  EXPECT_TRUE(screen_becomes([&](const win::Image& s) {
    return dark_pixels(s, heading_area(small_page, kHeadingBox)) == before;
  })) << "back at the top with Home";
  desk_->key_down(win::VK_END);
  desk_->key_up(win::VK_END);
  EXPECT_TRUE(screen_becomes([&](const win::Image& s) {
    return s.at(narrow.right - 4, narrow.bottom - 1) == kScrollMark;
  })) << "the scroll mark at the bottom with End";
}

TEST_F(PreviewTest, SetParentMovesTheShownPreviewAndItsLastNotification) {
  IViewPlugin* view = show_path(office_fixture("heading.docx"), u".docx");
  ASSERT_TRUE(wait_for_notifications(1));
  PreviewerWindow other(win::Rect{0, 0, 800, 700}, kNotifyMessage);
  win::set_window_pos(other.hwnd(), win::Hwnd{}, 100, 50, 800, 700, 0);
  const ViewRect rect{10, 10, 410, 610};
  EXPECT_EQ(view->table->SetParent(view, other.view_window(), &rect), S_OK);
  const win::Rect page = first_page_on_screen(ViewRect{110, 60, 510, 660}, kA4Width, kA4Height);
  EXPECT_TRUE(screen_becomes([&](const win::Image& s) {
    return dark_pixels(s, heading_area(page, kHeadingBox)) > 100;
  })) << "shown in the other window";
  const win::Hwnd preview = win::window_from_point(win::Point{page.left + 5, page.top + 5});
  EXPECT_EQ(win::get_parent(preview), other.hwnd());

  EXPECT_EQ(view->table->Close(view), S_OK);
  EXPECT_TRUE(other.wait_for_notifications(1, kPatience));
  EXPECT_EQ(other.notifications()[0].result, 0);
  EXPECT_EQ(notifications().size(), 1u) << "the first window had only the first";
}

TEST_F(PreviewTest, ASecondShowKeepsTheFirstAndCloseLeavesTheViewReusable) {
  IViewPlugin* view = show_path(office_fixture("heading.docx"), u".docx");
  EXPECT_EQ(view->table->Show(view), S_FALSE);
  ASSERT_TRUE(wait_for_notifications(1));
  EXPECT_EQ(view->table->Close(view), S_OK);
  ASSERT_TRUE(wait_for_notifications(2));
  EXPECT_EQ(view->table->Show(view), S_FALSE) << "the document was forgotten";

  // A path and a stream: the path is previewed.
  MemoryStream stream("not the document");
  const std::u16string path = text::from_utf8(office_fixture("heading.doc"));
  view->table->SetStream(view, stream.stream(), 0);
  view->table->SetFilePath(view, path.c_str(), 0);
  view->table->SetExtension(view, u".doc");
  EXPECT_EQ(view->table->Show(view), S_OK);
  ASSERT_TRUE(wait_for_notifications(3));
  EXPECT_EQ(notifications()[2].result, 0);
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  EXPECT_TRUE(fake_log("arguments").ends_with("\n" + office_fixture("heading.doc") + "\n"));
  VQ_CONTAINER_WARNINGS_ON
  close_all_views();
  ASSERT_TRUE(wait_for_notifications(4));
  ASSERT_EQ(notifications().size(), 4u);
  EXPECT_EQ(notifications()[3].result, 0);
}

TEST_F(PreviewTest, AConverterThatFailsOrOverrunsShowsNothingAndLeavesNothing) {
  struct Case {
    const char* name;
    const char* pdf;    // VQ_FAKE_PDF
    const char* sleep;  // VQ_FAKE_SLEEP
  };
  const std::string not_pdf = office_fixture("heading.docx");
  const Case cases[] = {
      {"no PDF written", nullptr, nullptr},
      {"a PDF poppler cannot read", not_pdf.c_str(), nullptr},
      {"longer than the time limit", nullptr, "600"},
  };
  set_machine_setting(u"conversionSeconds", 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.set("VQ_FAKE_PDF", c.pdf);
    env_.set("VQ_FAKE_SLEEP", c.sleep);
    const size_t before = notifications().size();
    show_path(office_fixture("heading.docx"), u".docx");
    ASSERT_TRUE(wait_for_notifications(before + 1));
    EXPECT_EQ(notifications().back().result, 1);
    EXPECT_TRUE(wait_until_no_job_process());
    close_all_views();
    EXPECT_EQ(notifications().size(), before + 1);
    EXPECT_TRUE(temporary_entries().empty());
  }
}

TEST_F(PreviewTest, BytesThatAreNoDocumentShowNothingWhateverTheirExtension) {
  struct Content {
    const char* name;
    std::string bytes;
  };
  std::mt19937 random(20240517);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise)
    c = static_cast<char>(random() & 0xFF);
  const Content contents[] = {
      {"empty", ""},
      {"zero-filled", std::string(64 * 1024, '\0')},
      {"random", noise},
  };
  for (const char16_t* extension : {u".doc", u".docx", u".xls", u".xlsx", u".ppt", u".pptx"}) {
    for (const Content& content : contents) {
      SCOPED_TRACE(text::to_utf8(extension) + " " + content.name);
      const std::string path = home_ / ("damaged" + text::to_utf8(extension));
      { std::ofstream(path, std::ios::binary | std::ios::trunc) << content.bytes; }
      std::filesystem::remove(home_ / "fake/arguments");
      const size_t before = notifications().size();
      show_path(path, extension);
      ASSERT_TRUE(wait_for_notifications(before + 1));
      EXPECT_EQ(notifications().back().result, 1);
      EXPECT_FALSE(std::filesystem::exists(home_ / "fake/arguments")) << "the converter was not asked";
      close_all_views();
      EXPECT_EQ(notifications().size(), before + 1) << "never shown";
      EXPECT_TRUE(temporary_entries().empty());
    }
  }
}

}  // namespace
}  // namespace vq::office::testing
