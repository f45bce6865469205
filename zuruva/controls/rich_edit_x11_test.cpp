// Rich edits on an X display with the desktop's habits: copied lines end in
// a line feed, selecting offers the text as PRIMARY, and a middle click
// pastes PRIMARY, whoever owns it. Another client reads and serves the
// selections as another program would.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zuruva/controls/rich_edit.h"
#include "zuruva/testing/x11_skin_test.h"

#include <X11/Xatom.h>

namespace zuruva::testing {
namespace {

using namespace vq::win;

// A multi-line edit above a one-line edit.
constexpr const char16_t* kEdits =
    u"<Window size='300,200'><VBox bkcolor='tc_white' padding='10,10,10,10' childmargin='10'>"
    u"<RichEdit name='lines' height='80'/>"
    u"<RichEdit name='line' height='30' multiline='0' wanttab='0'/>"
    u"</VBox></Window>";

// Another program holding PRIMARY: a connection and a thread of its own that
// answer requests for the text until the object goes.
class OtherProgramSelection {
 public:
  OtherProgramSelection(const std::string& display, const std::string& text) : text_(text) {
    d_ = XOpenDisplay(display.c_str());
    if (d_ == nullptr)
      return;
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d_, XA_PRIMARY, window_, CurrentTime);
    XSync(d_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OtherProgramSelection() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (d_ != nullptr)
      XCloseDisplay(d_);
  }
  bool owns() const { return d_ != nullptr; }

 private:
  void Serve() {
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
    while (!stop_) {
      if (XPending(d_) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      XEvent event;
      XNextEvent(d_, &event);
      if (event.type != SelectionRequest)
        continue;
      const XSelectionRequestEvent& r = event.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = r.requestor;
      reply.selection = r.selection;
      reply.target = r.target;
      reply.time = r.time;
      if (r.target == utf8) {
        XChangeProperty(d_, r.requestor, r.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
        reply.property = r.property;
      }
      XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
      XFlush(d_);
    }
  }

  std::string text_;
  Display* d_ = nullptr;
  ::Window window_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class RichEditX11Test : public X11SkinTest {
 protected:
  void SetUp() override {
    X11SkinTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    hwnd_ = OpenAt(kEdits, &sink_, Point{50, 50});
    ASSERT_TRUE(hwnd_);
    lines_ = dynamic_cast<RichEdit*>(WindowOf(hwnd_)->FindControl(u"lines"));
    line_ = dynamic_cast<RichEdit*>(WindowOf(hwnd_)->FindControl(u"line"));
    ASSERT_NE(lines_, nullptr);
    ASSERT_NE(line_, nullptr);
    lines_->SetText(u"first line\rsecond line");
    pump();
  }
  Point At(const RichEdit* edit, int dx, int dy) const {
    Point p{edit->GetPos().left + dx, edit->GetPos().top + dy};
    client_to_screen(hwnd_, &p);
    return p;
  }
  bool PrimaryOwned() const { return XGetSelectionOwner(peer_, XA_PRIMARY) != 0; }

  RecordingSink sink_;
  Hwnd hwnd_;
  RichEdit* lines_ = nullptr;
  RichEdit* line_ = nullptr;
};

TEST_F(RichEditX11Test, CopiedLinesEndInALineFeedAndTheSelectionIsOfferedAsPrimary) {
  Click(At(lines_, 20, 10));
  Key('A', VK_CONTROL);
  Key('C', VK_CONTROL);
  EXPECT_EQ(ReadSelection("CLIPBOARD"), std::optional<std::string>("first line\nsecond line"));
  EXPECT_EQ(ReadSelection("PRIMARY"), std::optional<std::string>("first line\nsecond line"))
      << "selecting offers the text";
  Click(At(lines_, 20, 10));
  EXPECT_FALSE(PrimaryOwned()) << "an empty selection withdraws it";
}

TEST_F(RichEditX11Test, AMiddleClickPastesTheSelectionOfThisOrAnotherProgram) {
  // Double-clicking a word selects it, which offers it.
  Click(At(lines_, 8, 8));
  Click(At(lines_, 8, 8));
  ASSERT_EQ(lines_->store().SelectedText(), u"first");
  Click(At(line_, 20, 15), MouseButton::middle);
  EXPECT_EQ(line_->GetTextString(), u"first");
  EXPECT_EQ(WindowOf(hwnd_)->GetFocusControl(), line_) << "the edit pasted into has the focus";

  OtherProgramSelection other(server_->display(), "from elsewhere");
  ASSERT_TRUE(other.owns());
  pump();
  line_->SetText(u"");
  // Soon after the first: a second press pastes as well (not a double click).
  Click(At(line_, 20, 15), MouseButton::middle);
  EXPECT_EQ(line_->GetTextString(), u"from elsewhere");
}

}  // namespace
}  // namespace zuruva::testing
