#include "pagehost/qtengine/run_from_loop.h"

#include <QTimer>
#include <utility>

// Qt frees a queued call once it has run or its context is gone; the
// analyser, which cannot see into Qt, takes it for a leak where it is made.

void RunFromLoop(const QObject* context, std::function<void()> call) {
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
  QTimer::singleShot(0, context, std::move(call));
}

void RunFromLoopAfter(const QObject* context, std::chrono::milliseconds delay, std::function<void()> call) {
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
  QTimer::singleShot(delay, context, std::move(call));
}
