// ControlBase: painting. DoPaint clips, shifts by the render offset and
// handles whole-control alpha and the offscreen cache; Paint runs the steps
// in their fixed order (background colour, background image, state
// colours, state images, text, outline, border: the border lies over all).
#include <algorithm>

#include "zuruva/core/control_base.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/core/skin_path.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

bool IsSet(const ColorInfo* entry) { return entry != nullptr && !entry->text.empty(); }

// The entry a state shows: hot falls back to normal, pushed to hot and
// then normal, disabled to normal. Null when that entry is not set.
const ColorInfo* PickStateColor(const StateColors& colors, int state) {
  const ColorInfo* normal = colors.Find(kStateNormal);
  const ColorInfo* chosen = normal;
  if (state == kStateHot) {
    if (IsSet(colors.Find(kStateHot)))
      chosen = colors.Find(kStateHot);
  } else if (state == kStatePushed) {
    if (IsSet(colors.Find(kStatePushed)))
      chosen = colors.Find(kStatePushed);
    else if (IsSet(colors.Find(kStateHot)))
      chosen = colors.Find(kStateHot);
  } else if (state != kStateNormal && IsSet(colors.Find(state))) {
    chosen = colors.Find(state);
  }
  return IsSet(chosen) ? chosen : nullptr;
}

bool IsSet(const ImageAttribute* image) { return image != nullptr && !image->text.empty(); }

ImageAttribute* PickStateImage(StateImages& images, int state) {
  ImageAttribute* chosen = images.Find(kStateNormal);
  if (state == kStateHot) {
    if (IsSet(images.Find(kStateHot)))
      chosen = images.Find(kStateHot);
  } else if (state == kStatePushed) {
    if (IsSet(images.Find(kStatePushed))) {
      chosen = images.Find(kStatePushed);
    } else if (IsSet(images.Find(kStateHot))) {
      chosen = images.Find(kStateHot);
      chosen->fade = 255;  // a hot image standing in for pushed shows fully
    }
  } else if (state != kStateNormal && IsSet(images.Find(state))) {
    chosen = images.Find(state);
  }
  return IsSet(chosen) ? chosen : nullptr;
}

bool HasNoMinusOne(const Rect& r) { return r.left != -1 && r.top != -1 && r.right != -1 && r.bottom != -1; }

// Whether a border with these radii around `rect` is a circle.
bool IsCircle(const Rect& rect, const Rect& radii) {
  return radii.left == radii.top && radii.top == radii.right && radii.right == radii.bottom &&
         rect.width() == rect.height() && rect.width() == 2 * radii.left;
}

}  // namespace

void ControlBase::DoPaint(IRender* render, const Rect& update) {
  if (alpha_ == 0 || render == nullptr)
    return;
  const Rect r = intersect(update, pos_);
  if (r.empty())
    return;
  if (alpha_ != 255 || cache_ != 0) {
    const bool translucent = alpha_ != 255;
    IRender* cache = GetCacheRender();
    if (cache == nullptr)
      return;
    if (cache->Resize(pos_.width(), pos_.height(), true))
      cache_dirty_ = 1;
    if (cache_dirty_ != 0)
      PaintIntoCache(cache, update, translucent);
    const auto alpha = static_cast<uint8_t>(std::clamp(alpha_, 0, 255));
    render->AlphaBlend(r.left, r.top, r.width(), r.height(), cache->GetDC(), r.left - pos_.left, r.top - pos_.top,
                       r.width(), r.height(), alpha);
    if (translucent) {
      cache_render_.reset();  // made anew for every paint of a translucent control
      return;
    }
    PaintChildren(render, update);
    return;
  }
  AutoClip clip(render, pos_);
  const Point origin = render->OffsetWindowOrg(render_offset_.x, render_offset_.y);
  Paint(render, update);
  PaintChildren(render, update);
  render->SetWindowOrg(origin.x, origin.y);
}

void ControlBase::PaintIntoCache(IRender* cache, const Rect& update, bool with_children) {
  cache->Clear();
  AutoClip clip(cache, Rect{0, 0, pos_.width(), pos_.height()});
  const Point origin = cache->OffsetWindowOrg(render_offset_.x + pos_.left, render_offset_.y + pos_.top);
  Paint(cache, pos_);
  if (with_children)
    PaintChildren(cache, update);
  cache->SetWindowOrg(origin.x, origin.y);
  cache_dirty_ = 0;
}

IRender* ControlBase::GetCacheRender() {
  if (!cache_render_)
    cache_render_.reset(CreateRender());
  return cache_render_.get();
}

void ControlBase::Paint(IRender* render, const Rect& rect) {
  paint_rect_ = intersect(rect, pos_);
  if (paint_rect_.empty())
    return;
  PaintBkColor(render);
  PaintBkImage(render);
  PaintStateColors(render);
  PaintStateImages(render);
  PaintText(render);
  PaintOutline(render);
  PaintBorder(render);
}

Rect ControlBase::BkColorRect(Rect& radii) const {
  radii = GetScaledBorderRound();
  if (!IsAllZero(bk_color_.round)) {
    radii = bk_color_.round;
    DpiScaleRect(radii, true);
  }
  Rect rect = pos_;
  if (!IsAllZero(bk_color_.padding)) {
    Rect pad = bk_color_.padding;
    DpiScaleRect(pad, true);
    rect = deflate(pos_, pad);
  } else if (!IsAllZero(bk_color_.dest)) {
    Rect dest = bk_color_.dest;
    DpiScaleRect(dest, true);
    rect = offset(dest, pos_.left, pos_.top);
  }
  return rect;
}

void ControlBase::PaintBkColor(IRender* render) {
  if (bk_color_.text.empty())
    return;
  Rect radii;
  const Rect rect = BkColorRect(radii);
  if (bk_color_.IsGradient()) {
    render->FillGradientByName(rect, radii, bk_color_.color1.c_str(), bk_color_.color2.c_str(), bk_color_.mode, 255);
    return;
  }
  if (const ARGB color = GetColor(bk_color_.color.c_str()); color != 0)
    render->FillRect(rect, radii, color, 255);
}

void ControlBase::PaintBkImage(IRender* render) { DrawImage(render, bk_image_, Rect{}, -1); }

void ControlBase::PaintStateColors(IRender* render) {
  PaintStateColor(render, state_colors_, pos_, GetScaledBorderRound(), state_);
}

void ControlBase::PaintStateColor(IRender* render, StateColors& colors, const Rect& rect, const Rect& radii,
                                  int state) {
  const ColorInfo* entry = PickStateColor(colors, state);
  if (entry == nullptr)
    return;
  Rect fill = rect;
  if (!IsAllZero(entry->dest)) {
    fill = entry->dest;
    DpiScaleRect(fill, true);
    fill = offset(fill, rect.left, rect.top);
  }
  if (entry->IsGradient())
    render->FillGradientByName(fill, radii, entry->color1.c_str(), entry->color2.c_str(), entry->mode, 255);
  else
    render->FillRectByName(fill, radii, entry->color.c_str(), 255);
}

void ControlBase::PaintStateImages(IRender* render) {
  PaintStateImage(render, images_, Rect{}, kImageStatus, state_);
  PaintStateImage(render, images_, Rect{}, kImageFore, state_);
}

bool ControlBase::PaintStateImage(IRender* render, ImageSet& set, const Rect& dest, int kind, int state) {
  StateImages& images = set.GetKind(kind);
  if (images.states().empty())
    return false;
  return DrawStateImage(render, images, dest, state);
}

bool ControlBase::DrawStateImage(IRender* render, StateImages& images, const Rect& dest, int state) {
  ImageAttribute* image = PickStateImage(images, state);
  return image != nullptr && DrawImage(render, *image, dest, -1);
}

void ControlBase::PaintOutline(IRender* render) {
  if (border_color_.empty())
    return;
  const ARGB color = GetColor(border_color_.c_str());
  const int size = GetScaledBorderSize();
  if (color == 0 || size < 1)
    return;
  const Rect radii = GetScaledBorderRound();
  if (pos_.width() != size && pos_.height() != size) {
    if (IsCircle(pos_, radii))
      render->DrawEllipse(pos_, size, color);
    else
      render->DrawRoundRect(pos_, radii, size, color);
    return;
  }
  // As thick as its border: a separator line.
  render->DrawStyledLine(pos_, size, color, border_dash_.style, border_dash_.values);
}

void ControlBase::PaintBorder(IRender* render) {
  PaintStateBorder(render, state_border_colors_, pos_, GetScaledBorderRound(), GetScaledBorderSize(), state_);
}

void ControlBase::PaintStateBorder(IRender* render, StateColors& colors, const Rect& rect, const Rect& radii, int width,
                                   int state) {
  if (width < 1)
    return;
  const ColorInfo* entry = PickStateColor(colors, state);
  if (entry == nullptr)
    return;
  if (IsCircle(rect, radii))
    render->DrawEllipseByName(rect, width, entry->color.c_str());
  else
    render->DrawRoundRectByName(rect, radii, width, entry->color.c_str());
}

int ControlBase::LoadImage(ImageAttribute& image) {
  if (image.IsLoaded())
    return 2;
  std::u16string path = image.file;
  if (!IsAbsoluteSkinPath(path))
    path = GetThemeDir() + (window_ != nullptr ? window_->GetXmlDir() : std::u16string()) + path;
  image.SetImage(::zuruva::LoadImage(path.c_str(), GetDpiScale(), image.color, image.scale));
  return 0;
}

bool ControlBase::DrawImage(IRender* render, ImageAttribute& image, const Rect& dest, int fade) {
  if (image.file.empty())
    return false;
  LoadImage(image);
  if (!image.IsLoaded()) {
    image.Reset();  // not tried again
    return false;
  }
  Rect to = pos_;
  if (!IsAllZero(dest)) {
    to = dest;
  } else if (HasNoMinusOne(image.dest)) {
    to = image.dest;
    DpiScaleRect(to, true);
    to = offset(to, pos_.left, pos_.top);
  }
  Rect from = HasNoMinusOne(image.source) ? image.source : Rect{0, 0, image.image()->width(), image.image()->height()};
  // The first paint of an animated background starts its animation; this
  // paint still shows the current frame.
  if (bk_image_.IsLoaded() && bk_image_.IsAnimated() && bk_image_.ShouldPlay() && bk_image_.animating == 0)
    StepAnimation();
  const uint8_t alpha = fade == -1 ? image.fade : static_cast<uint8_t>(fade);
  Rect dest_corners = image.corner;
  DpiScaleRect(dest_corners, true);
  const Rect source_corners = image.image()->is_svg() ? dest_corners : image.corner;
  std::shared_ptr<Bitmap> bitmap = image.GetFrameBitmap(from);
  if (!bitmap)
    return false;
  render->DrawImage(paint_rect_, GetScaledBorderRound(), GetScaledBorderSize(), std::move(bitmap), to, from,
                    dest_corners, source_corners, alpha, image.xtiled != 0, image.ytiled != 0, image.GetAngle());
  return true;
}

}  // namespace zuruva
