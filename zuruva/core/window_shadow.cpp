#include "zuruva/core/window_shadow.h"

#include "zuruva/core/layout.h"
#include "zuruva/core/shadow_box.h"

namespace zuruva {

void WindowShadow::SetImage(const char16_t* image) {
  if (image != nullptr)
    image_ = image;
}

void WindowShadow::SetColor(const char16_t* text) {
  if (text == nullptr || color_.text == text)
    return;
  color_ = ParseColorInfo(text);
}

void WindowShadow::ForgetBox(const ControlBase* control) {
  if (box_ != nullptr && static_cast<const ControlBase*>(box_) == control)
    box_ = nullptr;
}

ControlBase* WindowShadow::WrapRoot(ControlBase* root) {
  if (attached_ == 0 || root == nullptr)
    return root;
  auto* box = new ShadowBox();
  box->SetShadowRound(round_);
  box->GetLayout()->SetPadding(corner_);
  box->SetBkColor(color_.text.c_str());
  // A fixed size grows by the margins; stretch and auto pass through.
  const int width = root->GetWidth();
  box->SetWidth(width > 0 ? width + corner_.left + corner_.right : width, true);
  const int height = root->GetHeight();
  box->SetHeight(height > 0 ? height + corner_.top + corner_.bottom : height, true);
  box->Add(root);
  box->SetBkImage(image_.c_str());
  box_ = box;
  return box;
}

void WindowShadow::OnMaximize(bool maximized) {
  if (attached_ == 0 || box_ == nullptr)
    return;
  if (maximized) {
    saved_corner_ = corner_;
    corner_ = Rect{};
  } else {
    if (saved_corner_.left == kNeverSaved)
      return;
    corner_ = saved_corner_;
  }
  box_->GetLayout()->SetPadding(corner_);
}

}  // namespace zuruva
