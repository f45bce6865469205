#include "zuruva/core/image_attribute.h"

#include "zuruva/core/value_syntax.h"

namespace zuruva {
namespace {

constexpr int kFullTurn = 360;

}  // namespace

void ImageAttribute::Set(const char16_t* value) {
  if (value == nullptr)
    return;
  Release();
  Reset();
  text = value;
  file = value;
  Parse(value);
}

void ImageAttribute::Reset() {
  text.clear();
  file.clear();
  dest = Rect{-1, -1, -1, -1};
  source = Rect{-1, -1, -1, -1};
  corner = Rect{};
  xtiled = 0;
  ytiled = 0;
  playcount = -1;
  interval = 0;
  framecount = 0;
}

void ImageAttribute::Release() {
  image_.reset();
  current_frame = 0;
  accumulated_angle = 0;
  animating = 0;
  played_count = 0;
}

void ImageAttribute::Parse(const char16_t* value) {
  ParseAttributeList(value, [this](const std::u16string& key, const std::u16string& v) {
    const char16_t* s = v.c_str();
    if (key == u"file")
      file = v;
    else if (key == u"dest")
      dest = ParseRect(s);
    else if (key == u"source")
      source = ParseRect(s);
    else if (key == u"corner")
      corner = ParseRect(s);
    else if (key == u"fade")
      fade = static_cast<uint8_t>(StrToUInt(s) & 0xFF);
    else if (key == u"xtiled")
      xtiled = StrToInt(s);
    else if (key == u"ytiled")
      ytiled = StrToInt(s);
    else if (key == u"playcount")
      playcount = StrToInt(s);
    else if (key == u"interval")
      interval = StrToInt(s);
    else if (key == u"framecount")
      framecount = StrToInt(s);
    else if (key == u"angle")
      angle = StrToInt(s);
    else if (key == u"color")
      color = v;
    else if (key == u"scale")
      scale = v;
  });
}

bool ImageAttribute::IsAnimated() const { return image_ && (image_->frame_count() > 1 || interval != 0); }

bool ImageAttribute::ShouldPlay() const {
  if (playcount == -1)
    return true;
  if (playcount > 0)
    return played_count < playcount;
  if (playcount == 0)
    return animating != 0;
  return false;
}

int ImageAttribute::FrameTotal() const {
  return image_ && image_->frame_count() > 1 ? image_->frame_count() : framecount;
}

int ImageAttribute::AdvanceFrame() {
  if (!image_)
    return 0;
  if (image_->frame_count() > 1 || framecount > 1) {
    if (++current_frame >= FrameTotal()) {
      current_frame = 0;
      ++played_count;
    }
  } else if (interval != 0 && angle != 0) {
    accumulated_angle += angle;
    if (accumulated_angle > kFullTurn) {
      ++played_count;
      accumulated_angle = angle;
    }
  }
  return 1;
}

void ImageAttribute::SeekFrame(int where) {
  if (where == -1 || !image_)
    return;
  const bool rotating = interval != 0 && angle != 0;
  if (image_->frame_count() > 1 || framecount > 1 || !rotating) {
    int total = 1;
    if (image_->frame_count() > 1)
      total = image_->frame_count();
    else if (framecount > 1)
      total = framecount;
    if (where == 0)
      current_frame = 0;
    else if (where == kSeekEnd)
      current_frame = total;
    return;
  }
  if (where == 0)
    accumulated_angle = 0;
  else if (where == kSeekEnd)
    accumulated_angle = kFullTurn - angle;
}

// Milliseconds a frame stays: the "interval" key for a single-frame image,
// the animation's interval for Lottie, else the file's delay raised as the
// original decoder raised it: below 30 ms shows 100 ms, below 50 ms 50 ms.
int ImageAttribute::GetFrameDelay(int index) const {
  if (!image_)
    return 0;
  if (image_->frame_count() <= 1)
    return interval;
  if (index >= image_->frame_count())
    return 0;
  if (image_->GetLottie())
    return image_->frame_interval();
  const int ms = image_->FrameDelayCs(index) * 10;
  if (ms < 30)
    return 100;
  if (ms < 50)
    return 50;
  return ms;
}

std::shared_ptr<Bitmap> ImageAttribute::GetFrameBitmap(Rect& src) const {
  if (!image_)
    return nullptr;
  int frame = current_frame;
  if (framecount != 0 && interval != 0) {
    const int slice = image_->width() / framecount;
    src.left += slice * current_frame;
    src.right = src.left + slice;
    frame = 0;
  }
  return image_->GetFrame(frame);
}

ImageAttribute* StateImages::Find(int state) {
  const auto it = states_.find(state);
  return it == states_.end() ? nullptr : &it->second;
}

void StateImages::ReleaseAll() {
  for (auto& [state, attribute] : states_)
    attribute.Release();
}

void ImageSet::Set(int kind, int state, const char16_t* value) { kinds_[kind][state].Set(value); }

std::u16string ImageSet::GetText(int kind, int state) const {
  const auto k = kinds_.find(kind);
  if (k == kinds_.end())
    return {};
  const auto s = k->second.states().find(state);
  return s == k->second.states().end() ? std::u16string() : s->second.text;
}

ImageAttribute* ImageSet::GetFirstImage(int kind) {
  const auto k = kinds_.find(kind);
  if (k == kinds_.end())
    return nullptr;
  for (int state = 0; state <= 3; ++state) {
    ImageAttribute* a = k->second.Find(state);
    if (a != nullptr && !a->file.empty())
      return a;
  }
  return nullptr;
}

bool ImageSet::HasHot() const {
  for (const auto& [kind, states] : kinds_) {
    const auto hot = states.states().find(1);
    if (hot != states.states().end() && !hot->second.text.empty())
      return true;
  }
  return false;
}

void ImageSet::ReleaseAll() {
  for (auto& [kind, states] : kinds_)
    states.ReleaseAll();
}

}  // namespace zuruva
