#include "demo_performers.h"

#include "platform/window/x11/xtest_input.h"

namespace vq::windemo {
namespace {

class HeadlessPerformer final : public Performer {
 public:
  explicit HeadlessPerformer(win::HeadlessDesktop& desk) : desk_(desk) {}
  void perform(const Step& s) override {
    switch (s.kind) {
      case Step::Kind::move:
        at_ = s.point;
        desk_.mouse_move(at_);
        break;
      case Step::Kind::button: s.down ? desk_.mouse_down(s.button, at_) : desk_.mouse_up(s.button, at_); break;
      case Step::Kind::wheel: desk_.wheel(at_, s.notches * 120); break;
      case Step::Kind::key: s.down ? desk_.key_down(s.vk) : desk_.key_up(s.vk); break;
    }
  }
  void settle() override { desk_.pump_until_idle(); }

 private:
  win::HeadlessDesktop& desk_;
  win::Point at_;
};

class XTestPerformer final : public Performer {
 public:
  XTestPerformer(win::x11::X11Desktop& desk, std::unique_ptr<win::x11::XTestInput> input)
      : desk_(desk), input_(std::move(input)) {}
  void perform(const Step& s) override {
    switch (s.kind) {
      case Step::Kind::move: input_->move(s.point); break;
      case Step::Kind::button: input_->button(s.button, s.down); break;
      case Step::Kind::wheel: input_->wheel(s.notches); break;
      case Step::Kind::key: input_->key(s.vk, s.down); break;
    }
  }
  void settle() override { desk_.pump_until_idle(); }

 private:
  win::x11::X11Desktop& desk_;
  std::unique_ptr<win::x11::XTestInput> input_;
};

}  // namespace

std::unique_ptr<Performer> headless_performer(win::HeadlessDesktop& desk) {
  return std::make_unique<HeadlessPerformer>(desk);
}

std::unique_ptr<Performer> xtest_performer(win::x11::X11Desktop& desk, std::string* why) {
  auto input = win::x11::XTestInput::open(desk.display_name(), why);
  if (!input)
    return nullptr;
  return std::make_unique<XTestPerformer>(desk, std::move(input));
}

}  // namespace vq::windemo
