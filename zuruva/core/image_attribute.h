// How a control shows one skin image: the value of an image attribute
// ("bkimage", "normalimage", ...) parsed into the file and the way to draw
// it, plus the animation state while it plays. The image itself is loaded
// on first paint and shared through the image cache.
//
// Value syntax: a plain path, or key='value' pairs (ParseAttributeList):
// file, dest, source, corner (rects), fade (0-255, wraps), xtiled, ytiled,
// playcount, interval, framecount, angle (integers), color, scale. UI
// thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "zuruva/core/basics.h"
#include "zuruva/core/image_info.h"

namespace zuruva {

inline constexpr int kSeekEnd = 0xFFFF;

class ImageAttribute {
 public:
  // Ignored for null. Otherwise releases the image, resets the keys and
  // parses the value; fade, angle, color and scale keep their values unless
  // the new value names them.
  void Set(const char16_t* value);
  // Empties text and file and puts the drawing keys back to their defaults.
  void Reset();
  // Drops the image and the playing state; the next paint loads it again.
  void Release();

  bool IsLoaded() const { return image_ != nullptr; }
  bool IsAnimated() const;
  bool HasPlayCount() const { return playcount != 0; }
  bool ShouldPlay() const;
  int AdvanceFrame();
  void SeekFrame(int where);
  int GetAngle() const { return image_ ? accumulated_angle : 0; }
  // Milliseconds to show a frame; see the rules in the source.
  int GetFrameDelay(int index) const;
  int GetCurrentFrameDelay() const { return GetFrameDelay(current_frame); }
  // The bitmap of the current frame; for a frame strip `source` moves to the
  // current frame's slice of frame 0.
  std::shared_ptr<Bitmap> GetFrameBitmap(Rect& source) const;

  void SetImage(std::shared_ptr<ImageInfo> image) { image_ = std::move(image); }
  const std::shared_ptr<ImageInfo>& image() const { return image_; }

  std::u16string text;
  std::u16string file;
  Rect dest{-1, -1, -1, -1};
  Rect source{-1, -1, -1, -1};
  Rect corner;
  uint8_t fade = 255;
  int xtiled = 0;
  int ytiled = 0;
  int playcount = -1;
  int interval = 0;
  int framecount = 0;
  int angle = 0;
  std::u16string color;
  std::u16string scale;
  int current_frame = 0;
  int accumulated_angle = 0;
  int animating = 0;
  int played_count = 0;

 private:
  void Parse(const char16_t* value);
  int FrameTotal() const;

  std::shared_ptr<ImageInfo> image_;
};

// A control's images of one kind per state: 0 normal, 1 hot, 2 pushed, 3
// disabled.
class StateImages {
 public:
  ImageAttribute& operator[](int state) { return states_[state]; }
  ImageAttribute* Find(int state);
  const std::map<int, ImageAttribute>& states() const { return states_; }
  void ReleaseAll();

 private:
  std::map<int, ImageAttribute> states_;
};

// All of a control's images by kind.
class ImageSet {
 public:
  void Set(int kind, int state, const char16_t* value);
  StateImages& GetKind(int kind) { return kinds_[kind]; }
  std::u16string GetText(int kind, int state) const;
  // The first attribute with a file, trying normal, hot, pushed, disabled.
  ImageAttribute* GetFirstImage(int kind);
  bool HasHot() const;
  void ReleaseAll();

 private:
  std::map<int, StateImages> kinds_;
};

}  // namespace zuruva
