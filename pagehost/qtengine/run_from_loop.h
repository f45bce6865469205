// Calls made later from Qt's loop, as the host expects of events and
// answers that must not arrive inside its own call.
//
// Thread: the engine's.
#pragma once

#include <chrono>
#include <functional>

class QObject;

// Runs `call` on the next turn of Qt's loop, unless `context` is gone by then.
void RunFromLoop(const QObject* context, std::function<void()> call);
// The same, `delay` from now.
void RunFromLoopAfter(const QObject* context, std::chrono::milliseconds delay, std::function<void()> call);
