// CRenderProcess: PageHost64's render-process mode, chosen by "type" (an
// engine child process, mode 2) or "biw" (a browser process that a peer
// program drives over the channel, mode 1). Both load the engine and enter
// it with the main loop (HostLoopPump).
//
// The peer: "biw" holds the peer's channel window (its value in the peer
// process) and the peer is the parent process; the channel (ipc_channel.h)
// carries messages both ways. As a browser process it answers the peer's
// process requests (create views, cookies, proxies) and view requests,
// sends the views' events and its own "IPC_ProcessHost_OnInitReady", and
// ends with exit code 0 at the first 3 s tick after the peer's window is
// gone. Requests for a view it does not have, unknown names and malformed
// messages are dropped.
//
// An engine child watches its parent process and ends with 0 as soon as the
// parent is gone.
//
// Thread: the main thread, which owns the render-process window (a
// message-only window that receives the channel's messages); no locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pagehost/application.h"
#include "pagehost/chrome_app.h"
#include "pagehost/ipc_channel.h"
#include "pagehost/render_view.h"
#include "platform/module/module.h"
#include "platform/window/remote_window.h"

class CRenderProcess final : public CApplication, public IBrowserProcessHandler, public RenderViewOwner {
 public:
  // Messages of the render-process window.
  static constexpr uint32_t kIncomingMessage = 0x500;  // wparam: a CParasHelper, owned from then on
  static constexpr uintptr_t kPeerTimer = 100;
  static constexpr uint32_t kPeerCheckMs = 3000;

  enum class Mode : int32_t { None = 4, BrowserProcess = 1, ChildProcess = 2 };

  CRenderProcess(void* instance, std::u16string_view command_line, int32_t show_command);
  ~CRenderProcess() override;

  // Set up: the render-process window and the channel.
  bool Initialize() override;
  // Tear down: the channel, then the window.
  void Uninitialize() override;
  // The engine start of the mode; the engine's result, or a Win32 error code
  // when the engine or its entry is missing.
  int32_t Run() override;
  void OnCommandLine(const ApplicationSwitches& switches, bool first_time) override;
  // A message that arrived on the channel; 1 when it was routed.
  int32_t OnIpcMessage(const std::u16string& name, const std::vector<std::u16string>& parameters) override;

  // IBrowserProcessHandler.
  int32_t OnContextReady(void* context) override;
  int64_t OnBrowserKeyMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  int64_t OnBrowserDropFiles(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OnGetCookieResult(const std::u16string& url, const std::u16string& cookies) override;
  void OnGetCookieExResult(const std::u16string& url, const std::u16string& cookies) override;

  // RenderViewOwner.
  void SendViewRecord(const std::u16string& name, const std::vector<std::u16string>& fields) override;
  void RemoveView(uint32_t view_id) override;

  Mode GetMode() const { return mode_; }
  // Whether the peer's window went away, which ends the process with 0.
  bool EndedByPeer() const { return ended_by_peer_; }

 private:
  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  int32_t RunBrowserProcess();
  int32_t RunChildProcess();
  int32_t EnterEngine(const vq::platform::Module& engine);
  std::u16string CacheFolder() const;
  void OnIncoming(std::unique_ptr<CParasHelper> message);
  void CreateView(const std::vector<std::u16string>& parameters);
  void Send(const std::u16string& name, const std::vector<std::u16string>& fields);
  void CheckPeer();
  CRenderView* FindViewByWindow(uint64_t window) const;

  vq::win::Hwnd window_;
  CIPCChannel channel_;
  vq::win::RemoteWindow peer_;

  std::map<uint32_t, std::unique_ptr<CRenderView>> views_;
  std::unique_ptr<CChromeApp> app_;
  Mode mode_ = Mode::None;
  std::u16string main_version_;
  bool ended_by_peer_ = false;
};
