// A script on its way to a page of a view, and what its sender hears when it
// is lost (view_scripts.cpp).
//
// Threads: a ScriptLoss may be let go on any thread; its callback runs on the
// runner it was given, never inside the call that lets it go. A runner that
// is gone by then drops it unrun: nobody is left there to hear it.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "pageipc/ipc_message.h"
#include "yybase/memory/ref_ptr.h"
#include "yybase/threading/task_runner.h"

namespace Webarbor {

// `on_lost`, run once by a task posted to the sender's runner when the last
// holder of the script lets it go before a host confirmed it (a view or a
// manager that drops it, closes or goes). A host's confirmation disarms it.
class ScriptLoss {
 public:
  ScriptLoss(std::function<void()> on_lost, YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> runner)
      : on_lost_(std::move(on_lost)), runner_(std::move(runner)) {}
  ~ScriptLoss();
  ScriptLoss(const ScriptLoss&) = delete;
  ScriptLoss& operator=(const ScriptLoss&) = delete;
  void Disarm() { on_lost_ = nullptr; }

 private:
  std::function<void()> on_lost_;
  YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> runner_;
};

// Copies share the message's buffer and the loss.
struct PageScript {
  Ipc::IpcMessage message;
  std::shared_ptr<ScriptLoss> loss;  // null: nobody to tell
};

}  // namespace Webarbor
