#include "zuruva/testing/hosted_window.h"

#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {

ControlBase* HostedWindow::Build(const char16_t* xml, Size client) {
  client_ = client;
  ControlBase* root = BuildText(xml, &window_);
  window_.AttachRoot(root);
  Paint();
  sink_.Clear();
  return root;
}

ARGB HostedWindow::At(int x, int y) { return ColorAt(*window_.GetRender(), x, y); }

}  // namespace zuruva::testing
