#include "pagehost/web_browser.h"

#include <string>
#include <utility>
#include <vector>

#include "pagehost/chrome_app.h"
#include "pagehost/page_request.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

std::u16string TextOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }
std::u16string FromUtf8(const char* text) { return text ? vq::text::from_utf8(text) : std::u16string(); }

}  // namespace

CWebBrowser::CWebBrowser(CChromeApp* app, IChromeHandler* handler, uint32_t flags)
    : app_(app),
      handler_(handler),
      context_menu_((flags & kFlagContextMenu) != 0),
      open_in_tab_((flags & kFlagOpenUrlForTab) != 0),
      untrusted_((flags & kFlagUntrusted) != 0) {}

void CWebBrowser::OnBrowserEvent(int32_t code, const char16_t* text1, const char16_t* text2, int32_t a, int32_t b,
                                 int32_t* answer) {
  if (code == 26) {
    OnClosed();
    return;
  }
  if (!handler_)
    return;
  int32_t unused = 0;
  int32_t& out = answer ? *answer : unused;
  if (!OnLoadEvent(code, TextOf(text1), TextOf(text2), a, b, out))
    OnOtherEvent(code, TextOf(text1), out);
}

bool CWebBrowser::OnLoadEvent(int32_t code, const std::u16string& text1, const std::u16string& text2, int32_t a,
                              int32_t b, int32_t& answer) {
  IChromeHandler* handler = handler_;
  switch (code) {
    case 1:
    case 2:
      if (a == 1) {
        last_url_ = text1;
        handler->OnAddressChange(this, last_url_);
      }
      answer = 1;
      return true;
    case 4:
      if (a == 1 && b != 0) {
        answer = 0;
        handler->OnLoadError(this, b, vq::text::wformat(u"Network Error #%d", b), text1);
      } else if (a == 1) {
        answer = 1;
      }
      return true;
    case 5:
    case 6:
      // Forward is reported as 0 here; the next poll that sees a change
      // reports the stored value.
      loading_ = code == 5;
      handler->OnLoadingStateChange(this, loading_, can_go_back_, false);
      return true;
    case 9:
    case 10: handler->OnLoadEnd(this, load_end_value_); return true;
    case 17:
      if (b != 1)
        Poll();
      return true;
    case 20: handler->OnMainFrameNavigated(this, text1); return true;
    case 27: handler->OnMainFrameLoadCompleted(this, text1, text2, a, b); return true;
    case 28: load_end_value_ = b; return true;
    case 34:
      answer = 0;
      handler->OnLoadError(this, b, text2, text1);
      return true;
    default: return false;
  }
}

void CWebBrowser::OnOtherEvent(int32_t code, const std::u16string& text1, int32_t& answer) {
  IChromeHandler* handler = handler_;
  switch (code) {
    case 3:
    case 35:
    case 53: answer = 1; break;
    case 15: answer = handler->OnBeforePopup(this, text1) ? 1 : 0; break;
    case 21:
      if (context_menu_)
        answer = 1;
      break;
    case 22:
      loading_ = true;
      handler->OnAfterCreated(this);
      break;
    case 23:
      answer = 0;
      handler->OnDownload(this, text1);
      break;
    case 30: {
      int32_t active = 1;
      handler->GetNewWindowActive(this, &active);
      answer = active != 0 ? 1 : 0;
      break;
    }
    case 31: handler->OnRenderGone(this); break;
    case 32:
      answer = open_in_tab_ ? 1 : 0;
      handler->OnOpenUrlForTab(this, text1);
      break;
    case 36:
      answer = 1;
      handler->OnDragEnter(this, text1);
      break;
    default: break;
  }
}

void CWebBrowser::OnClosed() {
  if (IChromeHandler* handler = handler_)
    handler->OnBeforeClose(this);
  browser_ = nullptr;
  finished_ = true;
  if (!handler_)
    app_->ReleaseSink(this);  // last statement: frees this
}

std::u16string CWebBrowser::ReadCurrentUrl() const {
  if (!browser_)
    return {};
  std::vector<char> buffer(kUrlLimit + 1, '\0');
  browser_->GetUrl(buffer.data(), kUrlLimit);
  return vq::text::from_utf8(buffer.data());
}

void CWebBrowser::Poll() {
  if (!browser_ || !handler_)
    return;
  const std::u16string url = ReadCurrentUrl();
  if (!url.empty() && url != last_url_) {
    last_url_ = url;
    handler_->OnAddressChange(this, last_url_);
  }
  if (!browser_ || !handler_)
    return;
  std::vector<char16_t> title(kTitleLimit + 1, u'\0');
  browser_->GetTitle(title.data(), kTitleLimit);
  if (std::u16string current(title.data()); current != last_title_) {
    last_title_ = current;
    handler_->OnTitleChange(this, last_title_);
  }
  if (!browser_ || !handler_)
    return;
  const bool back = browser_->CanGoBack();
  const bool forward = browser_->CanGoForward();
  if (back != can_go_back_ || forward != can_go_forward_) {
    can_go_back_ = back;
    can_go_forward_ = forward;
    handler_->OnLoadingStateChange(this, loading_, can_go_back_, can_go_forward_);
  }
}

const char* CWebBrowser::OnExternalCall(const char* text1, const char* text2, const char* text3, const char* text4,
                                        int32_t* answer_flag) {
  // Each thread keeps its own result, so calls on two threads never
  // overwrite each other's answer.
  thread_local std::string result_buffer;
  IChromeHandler* handler = handler_;
  if (!handler)
    return nullptr;
  int32_t flag = 0;
  std::u16string result;
  handler->OnExternalCall(this, FromUtf8(text1), FromUtf8(text2), FromUtf8(text3), FromUtf8(text4), &flag, &result);
  if (answer_flag)
    *answer_flag = flag;
  if (result.empty())
    return nullptr;
  result_buffer = vq::text::to_utf8(result);
  // The engine reads the result before this thread's next call replaces it.
  return result_buffer.c_str();  // NOLINT(clang-analyzer-cplusplus.InnerPointer)
}

void CWebBrowser::SetEngineBrowser(EngineBrowser* browser) {
  if (!browser)
    return;
  browser_ = browser;
  // A view that closed before its browser existed wants none: close it now
  // rather than leave it in the engine for the process's life.
  if (closed_by_view_)
    browser_->Close();
}

void CWebBrowser::OnPageRequest(const char* command, const char* json, int64_t request_id) {
  if (!command || std::string_view(command) != "read" || !browser_ || !handler_)
    return;
  if (untrusted_ || !IsTrustedPage()) {
    browser_->AnswerPageRequest(request_id, kPageRequestMissing, "", nullptr, 0);
    return;
  }
  const PageRequestAnswer answer = ServeReadRequest(browser_, json ? json : "", app_->LocalWebPathForPages());
  browser_->AnswerPageRequest(request_id, answer.result, "", answer.data, answer.size);
}

bool CWebBrowser::IsTrustedPage() const { return IsLocalWebPage(ReadCurrentUrl(), app_->LocalWebPathForPages()); }

void CWebBrowser::DetachHandler() {
  handler_ = nullptr;
  if (finished_)
    app_->ReleaseSink(this);
}

void CWebBrowser::CloseBrowser() {
  closed_by_view_ = true;
  handler_ = nullptr;
  if (EngineBrowser* browser = std::exchange(browser_, nullptr)) {
    browser->Close();  // an engine that reports event 26 at once frees this here
    return;
  }
  if (finished_)
    app_->ReleaseSink(this);
}
