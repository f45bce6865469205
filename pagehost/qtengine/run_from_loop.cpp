#include "pagehost/qtengine/run_from_loop.h"

#include <QTimer>
#include <utility>

void RunFromLoop(const QObject* context, std::function<void()> call) {
  RunFromLoopAfter(context, std::chrono::milliseconds(0), std::move(call));
}

void RunFromLoopAfter(const QObject* context, std::chrono::milliseconds delay, std::function<void()> call) {
  // Qt frees the queued call once it has run or its context is gone; the
  // analyser, which cannot see into Qt, takes it for a leak.
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
  QTimer::singleShot(delay, context, std::move(call));
}
