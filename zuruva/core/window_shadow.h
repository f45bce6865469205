// A window's shadow settings, from its layout: whether it has a shadow, the
// margins it takes around the content, the corner radii, the colour or the
// image it is drawn with, and the resize borders of a companion shadow
// window. A layered window draws its shadow itself: WrapRoot puts its root
// inside a ShadowBox whose padding is the margin. Maximising drops the
// margin until the window is restored. UI thread only.
#pragma once

#include <string>

#include "zuruva/core/basics.h"
#include "zuruva/core/global_styles.h"

namespace zuruva {

class BoxBase;
class ControlBase;

class WindowShadow {
 public:
  static constexpr int kNeverSaved = INT32_MIN;

  void SetAttached(int attached) { attached_ = attached; }
  int GetAttached() const { return attached_; }
  // Null is ignored.
  void SetImage(const char16_t* image);
  const std::u16string& GetImage() const { return image_; }
  void SetCorner(const Rect& corner) { corner_ = corner; }
  // The margins (design pixels) while attached, zeros otherwise.
  Rect GetCorner() const { return attached_ != 0 ? corner_ : Rect{}; }
  void SetRound(const Rect& round) { round_ = round; }
  Rect GetRound() const { return attached_ != 0 ? round_ : Rect{}; }
  void SetSizeBox(const Rect& box) { size_box_ = box; }
  const Rect& GetSizeBox() const { return size_box_; }
  // A text equal to the current one changes nothing; null is ignored.
  void SetColor(const char16_t* text);
  const ColorInfo& GetColor() const { return color_; }
  BoxBase* GetBox() const { return box_; }
  // The wrapping box is gone.
  void ForgetBox(const ControlBase* control);

  // The root itself when there is no shadow; otherwise a new ShadowBox
  // holding the root, which becomes the window's root.
  ControlBase* WrapRoot(ControlBase* root);
  // Maximised: the margin is saved and dropped; restored: the saved one
  // comes back (nothing when none was saved).
  void OnMaximize(bool maximized);

 private:
  int attached_ = 1;
  std::u16string image_;
  Rect corner_{4, 3, 4, 4};
  Rect saved_corner_{kNeverSaved, 0, 0, 0};
  BoxBase* box_ = nullptr;
  Rect round_;
  ColorInfo color_;
  Rect size_box_;
};

}  // namespace zuruva
