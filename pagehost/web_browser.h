// CWebBrowser: the host's event sink of one engine browser. It turns the
// engine's numbered events into calls of the view's handler
// (chrome_handler.h), polls URL, title and history at event 17, passes the
// page's external calls on and serves its local-file requests
// (page_request.h).
//
// Thread: the engine's. Ownership: the CChromeApp that made it keeps it
// until both the engine is done with it (event 26) and its view has let it
// go (DetachHandler or CloseBrowser), so neither a late engine call nor a
// view going away ever meets a freed object. Events for a sink without a
// handler do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "pagehost/chrome_handler.h"
#include "pagehost/chrome_shell.h"

class CChromeApp;

class CWebBrowser final : public ShellWebBrowserEvent {
 public:
  // Create flags of CChromeApp::CreateBrowser.
  static constexpr uint32_t kFlagTransparent = 1;
  static constexpr uint32_t kFlagContextMenu = 4;
  static constexpr uint32_t kFlagTaskbarIcon = 8;
  static constexpr uint32_t kFlagOpenUrlForTab = 16;
  static constexpr uint32_t kFlagUntrusted = 32;

  // URL and title reads: a zeroed buffer with room for one more unit.
  static constexpr uint32_t kUrlLimit = 2083;
  static constexpr uint32_t kTitleLimit = 511;

  CWebBrowser(CChromeApp* app, IChromeHandler* handler, uint32_t flags);
  ~CWebBrowser() = default;
  CWebBrowser(const CWebBrowser&) = delete;
  CWebBrowser& operator=(const CWebBrowser&) = delete;

  void OnBrowserEvent(int32_t code, const char16_t* text1, const char16_t* text2, int32_t a, int32_t b,
                      int32_t* answer) override;
  const char* OnExternalCall(const char* text1, const char* text2, const char* text3, const char* text4,
                             int32_t* answer_flag) override;
  void SetEngineBrowser(EngineBrowser* browser) override;
  void OnPageRequest(const char* command, const char* json, int64_t request_id) override;

  EngineBrowser* GetEngineBrowser() const { return browser_; }
  IChromeHandler* GetHandler() const { return handler_; }
  // The browser's window, or null.
  EngineWindow* GetWindow() const { return browser_ ? browser_->GetWindow() : nullptr; }
  // The engine's current URL (UTF-8 read, converted); empty without a browser.
  std::u16string ReadCurrentUrl() const;

  // The view lets go: no handler calls any more. The sink may be freed.
  void DetachHandler();
  // The view closes its browser: the engine is asked to close it, and the
  // sink forgets the browser and the handler. The sink may be freed.
  void CloseBrowser();

  // Whether the engine is done with this sink (event 26 seen).
  bool IsFinished() const { return finished_; }

 private:
  // The events of loading and navigation; false for another code.
  bool OnLoadEvent(int32_t code, const std::u16string& text1, const std::u16string& text2, int32_t a, int32_t b,
                   int32_t& answer);
  void OnOtherEvent(int32_t code, const std::u16string& text1, int32_t& answer);
  void Poll();
  void OnClosed();
  void ServePageRequest(const char* json, int64_t request_id);
  bool IsTrustedPage() const;

  CChromeApp* const app_;
  IChromeHandler* handler_;
  EngineBrowser* browser_ = nullptr;
  int32_t load_end_value_ = -1;
  std::u16string last_url_;
  std::u16string last_title_;
  bool loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  const bool context_menu_;
  const bool open_in_tab_;
  const bool untrusted_;
  bool closed_by_view_ = false;
  bool finished_ = false;
};
