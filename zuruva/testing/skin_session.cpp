#include "zuruva/testing/skin_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "zuruva/core/framework.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/layout_builder.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/testing/test_support.h"

namespace zuruva::testing {
namespace {

std::unique_ptr<vq::win::HeadlessDesktop>& Desktop() {
  static std::unique_ptr<vq::win::HeadlessDesktop> desktop;
  return desktop;
}

constexpr const char16_t* kTestStyles =
    u"<Global>"
    u"<Color name='tc_red' value='#ffff0000'/><Color name='tc_green' value='#ff00ff00'/>"
    u"<Color name='tc_blue' value='#ff0000ff'/><Color name='tc_white' value='#ffffffff'/>"
    u"<Color name='tc_black' value='#ff000000'/><Color name='tc_half_red' value='#80ff0000'/>"
    u"<Theme name='tc_wide' width='120' height='10'/>"
    u"<Theme name='tc_tall' height='30' bkcolor='tc_blue'/>"
    u"<Theme name='tc_blue_bk' bkcolor='tc_blue'/>"
    u"<Theme name='tc_chain' theme='tc_wide' bkcolor='tc_red'/>"
    u"<Theme name='tc_loop' theme='tc_loop' width='7'/>"
    u"</Global>";

void AddStyles(const char16_t* xml) {
  XmlDocument doc;
  if (LoadXmlDocument(xml, doc) != 0)
    std::abort();
  for (const XmlElement& e : doc.Root().Children()) {
    if (e.Tag() == u"Color")
      AddColor(e);
    else if (e.Tag() == u"Theme")
      AddTheme(e);
  }
}

}  // namespace

void StartTestDesktop(const vq::win::HeadlessConfig& config) {
  PinTestFonts();
  Desktop() = std::make_unique<vq::win::HeadlessDesktop>(config);
}

void StartTestSkin(const vq::win::HeadlessConfig& config) {
  Desktop() = std::make_unique<vq::win::HeadlessDesktop>(config);
  StartTestSkinOnInstalledDesktop();
}

void StopTestSkin() {
  StopTestSkinOnInstalledDesktop();
  Desktop().reset();
}

void StartTestSkinOnInstalledDesktop() {
  PinTestFonts();
  if (SetResourceZip(uint16_t{111}, u"SKIN", "") != 0 ||
      Init(u"resources\\", u"themes\\en-US\\default", u"lang\\en-US", 0) != 0) {
    std::fprintf(stderr, "the test skin is not linked in\n");
    std::abort();
  }
  AddStyles(kTestStyles);
}

void StopTestSkinOnInstalledDesktop() { Shutdown(); }

vq::win::HeadlessDesktop& TestDesktop() { return *Desktop(); }

void RunFor(int ms) {
  for (int i = 0; i < ms; ++i) {
    Desktop()->advance(std::chrono::milliseconds(1));
    Desktop()->pump_until_idle();
  }
}

std::unique_ptr<Window> NewWindow(int dpi_scale) {
  auto window = std::make_unique<Window>();
  window->SetDpiScale(dpi_scale);
  window->InitRender();
  return window;
}

ControlBase* BuildText(const char16_t* xml, Window* window) {
  XmlDocument doc;
  if (LoadXmlDocument(xml, doc) != 0)
    return nullptr;
  return BuildChildren(doc.Top(), window, nullptr, u"(test)");
}

SkinErrors::SkinErrors() {
  SetSkinErrorSinkForTesting([this](std::u16string_view line) { lines_.emplace_back(line); });
}

SkinErrors::~SkinErrors() { SetSkinErrorSinkForTesting(nullptr); }

bool SkinErrors::Mentions(std::u16string_view part) const {
  for (const std::u16string& line : lines_) {
    if (line.find(part) != std::u16string::npos)
      return true;
  }
  return false;
}

ARGB ColorAt(IRender& render, int x, int y) {
  const uint32_t p = PixelAt(render, x, y);
  const uint32_t a = p >> 24;
  if (a == 0)
    return 0;
  auto channel = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) & 0xFF; };
  return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

}  // namespace zuruva::testing
