// The text scale factor the page server tells its clients: the desktop's
// accessibility setting that enlarges text (platform/textscale), read when
// the watcher is made and followed while it lives.
//
// One watcher per thread (ForCurrentThread), made on a thread with a
// YY::Base runner: changes come from the setting's own thread and are handed
// to the watcher's runner, where the handlers run in the order they were
// added, once per new value (a notification that leaves the factor unchanged,
// or gives 0 or less, calls nothing). Without the setting the factor stays
// 1.0 and nothing is ever reported. Handlers may not be removed while a
// notification runs. Owner thread only; nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "yybase/memory/ref_ptr.h"

namespace Webarbor::Utility {

class TextScaleManger : public YY::Base::Memory::RefValue {
 public:
  using Handler = std::function<void(double factor)>;
  // 0 is no token.
  using Token = uint64_t;

  virtual double GetTextScaleFactor() = 0;
  // Appends the handler; an empty one adds nothing and gives 0.
  virtual Token AddHandler(Handler handler) = 0;
  virtual void RemoveHandler(Token token) = 0;

  // The calling thread's watcher, made when the thread has none (or its
  // watcher is gone).
  static YY::Base::Memory::RefPtr<TextScaleManger> ForCurrentThread();
};

// Where a watcher reads the factor: the desktop setting, or a test's own.
// `on_change` may be called on any thread with each new value while the
// source lives, never after it is destroyed.
class TextScaleSource {
 public:
  virtual ~TextScaleSource() = default;
  virtual double Value() const = 0;
};
using TextScaleSourceFactory = std::function<std::unique_ptr<TextScaleSource>(std::function<void(double)> on_change)>;

// Tests only: the factory of the watchers made from now on (empty: the
// desktop setting); watchers that exist keep their source. Null from a
// factory is a desktop without the setting.
void SetTextScaleSourceFactoryForTesting(TextScaleSourceFactory factory);

}  // namespace Webarbor::Utility
