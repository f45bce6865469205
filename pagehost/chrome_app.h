// CChromeApp: the host's application object for the engine (one per
// process, owned by the page server or the render process). It answers the
// engine's questions about folders and features, hands engine-wide events
// to its owner (IBrowserProcessHandler), creates browsers for views and owns
// their event sinks (CWebBrowser).
//
// Thread: the engine's (the thread that calls ChromeShell); no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pagehost/chrome_handler.h"
#include "pagehost/chrome_shell.h"
#include "platform/settings/settings_store.h"
#include "yybase/base/hresult.h"

class CWebBrowser;

// What the engine's process-wide events reach: the page server or the
// render process. Operations in this order.
class IBrowserProcessHandler {
 public:
  virtual int32_t OnContextReady(void* context) = 0;
  virtual int64_t OnBrowserKeyMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) = 0;
  virtual int64_t OnBrowserDropFiles(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) = 0;
  virtual void OnGetCookieResult(const std::u16string& url, const std::u16string& cookies) = 0;
  virtual void OnGetCookieExResult(const std::u16string& url, const std::u16string& cookies) = 0;

 protected:
  ~IBrowserProcessHandler() = default;
};

class CChromeApp final : public ExternalShellApp {
 public:
  // Where the daily check keeps its time, and the wall clock it reads
  // (seconds since 1970); tests give their own.
  struct Environment {
    vq::platform::SettingsStore settings = vq::platform::SettingsStore::current_user();
    std::function<int64_t()> now_seconds;
  };

  explicit CChromeApp(IBrowserProcessHandler* owner);
  CChromeApp(IBrowserProcessHandler* owner, Environment environment);
  ~CChromeApp() override;
  CChromeApp(const CChromeApp&) = delete;
  CChromeApp& operator=(const CChromeApp&) = delete;

  bool QueryFeature(int32_t feature) override;
  const char16_t* GetCachePath() override { return cache_path_.c_str(); }
  const char16_t* GetComponentsPath() override { return components_path_.c_str(); }
  const char* GetNarrowSetting() override { return ""; }
  void SetHostObject(EngineHostObject* host) override { host_object_ = host; }
  int32_t OnContextReady(void* context) override;
  void Reserved() override {}
  int64_t FilterWindowMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OnEngineEvent(int32_t code, void* record) override;

  // Before the engine starts. A path that exists is taken as given; an
  // empty or missing one gives the product cache folder.
  void SetCachePath(const std::u16string& path);
  void SetDisableGpu(bool off) { disable_gpu_ = off; }
  void SetAllowLocalFileAccess(bool allow) { allow_local_file_access_ = allow; }

  EngineHostObject* GetHostObject() const { return host_object_; }
  bool IsReady() const { return ready_; }

  // A browser for a view: E_FAIL before the engine's host object exists,
  // else 0 (the engine reports the browser later). `flags` are
  // CWebBrowser's; `sink` receives the new sink (owned here). A null
  // handler makes a browser nobody drives.
  YY::Base::HRESULT CreateBrowser(uint64_t parent, const std::u16string& url, IChromeHandler* handler, uint32_t flags,
                                  CWebBrowser** sink);

  // The local web resource path that pages may read from.
  std::u16string LocalWebPathForPages() const;
  // Frees a sink that both the engine and its view are done with.
  void ReleaseSink(CWebBrowser* sink);

 private:
  bool DailyCheck();

  IBrowserProcessHandler* const owner_;
  Environment environment_;
  EngineHostObject* host_object_ = nullptr;
  bool ready_ = false;
  std::u16string cache_path_;
  std::u16string components_path_;
  bool disable_gpu_ = false;
  bool allow_local_file_access_ = false;
  std::vector<std::unique_ptr<CWebBrowser>> sinks_;
};
