// The view handler interfaces: what a browser's event sink (CWebBrowser)
// calls on the view it serves (CRenderView). `browser` is the calling sink.
// Called on the engine's thread; the handler may close its browser from
// inside any call.
#pragma once

#include <cstdint>
#include <string>

class CWebBrowser;

class ILifeSpanHandler {
 public:
  // True to let the engine open the window itself.
  virtual bool OnBeforePopup(CWebBrowser* browser, const std::u16string& url) = 0;
  virtual void OnAfterCreated(CWebBrowser* browser) = 0;
  virtual void OnBeforeClose(CWebBrowser* browser) = 0;
  virtual bool OnExternalCall(CWebBrowser* browser, const std::u16string& text1, const std::u16string& text2,
                              const std::u16string& text3, const std::u16string& text4, int32_t* flag,
                              std::u16string* result) = 0;

 protected:
  ~ILifeSpanHandler() = default;
};

class ILoadHandler {
 public:
  virtual void OnLoadingStateChange(CWebBrowser* browser, bool loading, bool can_go_back, bool can_go_forward) = 0;
  virtual void OnLoadEnd(CWebBrowser* browser, int32_t value) = 0;
  virtual void OnLoadError(CWebBrowser* browser, int32_t code, const std::u16string& message,
                           const std::u16string& url) = 0;
  virtual void OnMainFrameNavigated(CWebBrowser* browser, const std::u16string& url) = 0;
  virtual void OnMainFrameLoadCompleted(CWebBrowser* browser, const std::u16string& text1, const std::u16string& text2,
                                        int32_t number1, int32_t number2) = 0;

 protected:
  ~ILoadHandler() = default;
};

class IDisplayHandler {
 public:
  virtual void OnAddressChange(CWebBrowser* browser, const std::u16string& url) = 0;
  virtual void OnTitleChange(CWebBrowser* browser, const std::u16string& title) = 0;

 protected:
  ~IDisplayHandler() = default;
};

class IDownloadHandler {
 public:
  virtual void OnDownload(CWebBrowser* browser, const std::u16string& url) = 0;

 protected:
  ~IDownloadHandler() = default;
};

class IDragDropHandler {
 public:
  virtual void OnDragEnter(CWebBrowser* browser, const std::u16string& text) = 0;
  virtual void OnOpenUrlForTab(CWebBrowser* browser, const std::u16string& url) = 0;

 protected:
  ~IDragDropHandler() = default;
};

class IMiscsHandler {
 public:
  virtual void OnRenderGone(CWebBrowser* browser) = 0;
  virtual void GetNewWindowActive(CWebBrowser* browser, int32_t* answer) = 0;

 protected:
  ~IMiscsHandler() = default;
};

class IChromeHandler : public ILifeSpanHandler,
                       public ILoadHandler,
                       public IDisplayHandler,
                       public IDownloadHandler,
                       public IDragDropHandler,
                       public IMiscsHandler {
 protected:
  ~IChromeHandler() = default;
};
