// The update agent's own thread and the objects that live on it: the network
// module and the two task servers.
//
// The agent keeps its windows (task windows, the downloader's window) in a
// window system of its own, apart from the program that loaded it, so it
// runs them on a thread that pumps them: the agent thread. The exports hand
// their work to it with Call and wait for the answer, so the servers, their
// windows and the network module's completions all stay on that one thread,
// as their designs assume. Callables of a task (event and result callbacks)
// are therefore called on the agent thread, and messages to callers' windows
// go through their process's window server (caller_delivery.h).
//
// Call may come from any thread, the agent thread included (then it runs at
// once). Destruction runs the servers' teardown on the agent thread (running
// unpacks are cancelled and awaited), ends its loop and joins it; a Call
// after that answers with a value-initialised result.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

#include "platform/thread/thread.h"
#include "updateagent/cab_update_server.h"
#include "updateagent/caller_delivery.h"
#include "updateagent/exe_update_server.h"
#include "updateagent/network_module.h"

class UpdateAgentRuntime {
 public:
  // What lives on the agent thread, made there in this order.
  struct Servers {
    explicit Servers(CallerPoster poster);
    NetworkModule network;
    CabUpdateServer cab;
    ExeUpdateServer exe;
  };

  explicit UpdateAgentRuntime(CallerPoster poster = ProcessCallerPoster());
  ~UpdateAgentRuntime();
  UpdateAgentRuntime(const UpdateAgentRuntime&) = delete;
  UpdateAgentRuntime& operator=(const UpdateAgentRuntime&) = delete;

  // Runs `work` on the agent thread with its servers and returns its result.
  template <typename Work>
  auto Call(Work&& work) -> std::invoke_result_t<Work, Servers&> {
    using Result = std::invoke_result_t<Work, Servers&>;
    if (thread_.is_current())
      return work(*servers_);
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    const bool posted = Post([promise, &work](Servers& servers) {
      if constexpr (std::is_void_v<Result>) {
        work(servers);
        promise->set_value();
      } else {
        promise->set_value(work(servers));
      }
    });
    if (!posted)
      return Result();
    try {
      return answer.get();
    } catch (const std::future_error&) {  // dropped unrun at the end of the thread
      return Result();
    }
  }

 private:
  bool Post(std::function<void(Servers&)> work);
  void Run(CallerPoster poster, std::promise<void>* ready);

  vq::platform::Thread thread_;
  struct Channel;
  std::shared_ptr<Channel> channel_;
  Servers* servers_ = nullptr;  // owned by the agent thread
};

// The process's agent, started at first use and never destroyed: the
// library stays loaded for the life of the process.
UpdateAgentRuntime& ProcessUpdateAgent();
