// The desktop's text scale factor: the accessibility setting that enlarges
// text, GNOME's "text-scaling-factor" of the settings schema
// "org.gnome.desktop.interface", read through GIO's settings with its
// changes.
//
// A watcher runs a thread of its own with its own GLib main context, where
// the change notifications arrive; the callback runs there, once per new
// value (a notification that leaves the value unchanged calls nothing). It
// should only hand the value on, to the thread that uses it. Destroying the
// watcher stops that thread: no callback runs after the destructor returns.
// Nothing throws.
#pragma once

#include <functional>
#include <memory>

namespace vq::platform {

inline constexpr char kTextScaleSchema[] = "org.gnome.desktop.interface";
inline constexpr char kTextScaleKey[] = "text-scaling-factor";

class TextScaleSetting {
 public:
  using ChangeCallback = std::function<void(double factor)>;

  // Null when the schema (or its key) is not installed, or GIO cannot set
  // the watcher up.
  static std::unique_ptr<TextScaleSetting> open(ChangeCallback on_change);
  ~TextScaleSetting();
  TextScaleSetting(const TextScaleSetting&) = delete;
  TextScaleSetting& operator=(const TextScaleSetting&) = delete;

  // The factor as last read; any thread.
  double value() const;

  struct State;

 private:
  explicit TextScaleSetting(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace vq::platform
