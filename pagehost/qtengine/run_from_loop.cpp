#include "pagehost/qtengine/run_from_loop.h"

#include <QTimer>
#include <utility>

void RunFromLoop(const QObject* context, std::function<void()> call) {
  // Qt frees the queued call once it has run or its context is gone; the
  // analyser, which cannot see into Qt, takes it for a leak.
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
  QTimer::singleShot(0, context, std::move(call));
}
