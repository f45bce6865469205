#include "pagehost/chrome_app.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "pagehost/web_browser.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

constexpr char16_t kDailyCheckKey[] = u"Software\\Zel\\Zelbrz6\\brzcore";
constexpr char16_t kDailyCheckValue[] = u"doctorClean";
constexpr int64_t kDailyCheckPeriod = 86399;

constexpr uint32_t WM_KEYDOWN = 256;
constexpr uint32_t WM_KEYUP = 257;
constexpr uint32_t WM_SYSKEYDOWN = 260;
constexpr uint32_t WM_SYSKEYUP = 261;
constexpr uint32_t WM_DROPFILES = 563;

bool IsFolder(const std::u16string& path) { return vq::platform::is_folder(vq::text::to_utf8(path)); }

int64_t ParseDecimal(const std::u16string& text) {
  int64_t value = 0;
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative)
    i = 1;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    if (value > (INT64_MAX - 9) / 10)
      break;
    value = value * 10 + (text[i] - u'0');
  }
  return negative ? -value : value;
}

}  // namespace

CChromeApp::CChromeApp(IBrowserProcessHandler* owner) : CChromeApp(owner, Environment{}) {}

CChromeApp::CChromeApp(IBrowserProcessHandler* owner, Environment environment)
    : owner_(owner),
      environment_(std::move(environment)),
      components_path_(GetInstalledBrowserFilePath(u"components/")) {
  if (!environment_.now_seconds)
    environment_.now_seconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

CChromeApp::~CChromeApp() = default;

bool CChromeApp::QueryFeature(int32_t feature) {
  switch (feature) {
    case kFeatureDisableGpu: return disable_gpu_;
    case kFeatureLocalFileAccess: return allow_local_file_access_;
    case kFeatureDailyCheck: return DailyCheck();
    default: return false;
  }
}

bool CChromeApp::DailyCheck() {
  std::u16string stored;
  if (environment_.settings.get_string(kDailyCheckKey, kDailyCheckValue, &stored) != vq::platform::SettingsStatus::Ok)
    stored = u"0";
  const int64_t last = ParseDecimal(stored);
  const int64_t now = environment_.now_seconds();
  if (last > 0 && now - last <= kDailyCheckPeriod)
    return false;
  const std::string text = std::to_string(now);
  (void)environment_.settings.set_string(kDailyCheckKey, kDailyCheckValue, std::u16string(text.begin(), text.end()));
  return true;
}

int32_t CChromeApp::OnContextReady(void* context) {
  const int32_t result = owner_ ? owner_->OnContextReady(context) : 0;
  ready_ = true;
  return result;
}

int64_t CChromeApp::FilterWindowMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: return owner_ ? owner_->OnBrowserKeyMessage(window, message, wparam, lparam) : 0;
    case WM_DROPFILES: return owner_ ? owner_->OnBrowserDropFiles(window, message, wparam, lparam) : 0;
    default: return static_cast<int64_t>(message) - 256;
  }
}

void CChromeApp::OnEngineEvent(int32_t code, void* record) {
  if (!record)
    return;
  if (code == kEngineGetCookieResult || code == kEngineGetCookieExResult) {
    const auto* result = static_cast<const CookieResultRecord*>(record);
    const std::u16string url =
        vq::text::from_utf8(std::string_view(result->address, strnlen(result->address, sizeof(result->address))));
    const std::u16string cookies =
        result->cookie ? vq::text::from_utf8(std::string_view(result->cookie, result->cookie_length)) : u"";
    if (!owner_)
      return;
    if (code == kEngineGetCookieResult)
      owner_->OnGetCookieResult(url, cookies);
    else
      owner_->OnGetCookieExResult(url, cookies);
  } else if (code == kEngineLocalWebPath) {
    const std::u16string path = LocalWebResourcePath();
    auto* buffer = static_cast<char16_t*>(record);
    const size_t count = std::min(path.size(), kLocalWebPathUnits - 1);
    std::copy_n(path.data(), count, buffer);
    buffer[count] = u'\0';
  }
}

void CChromeApp::SetCachePath(const std::u16string& path) {
  cache_path_ = IsFolder(path) ? path : ProductCacheFolder(u"", false);
}

YY::Base::HRESULT CChromeApp::CreateBrowser(uint64_t parent, const std::u16string& url, IChromeHandler* handler,
                                            uint32_t flags, CWebBrowser** sink) {
  if (sink)
    *sink = nullptr;
  if (!host_object_)
    return YY::Base::E_FAIL;
  sinks_.push_back(std::make_unique<CWebBrowser>(this, handler, flags));
  CWebBrowser* made = sinks_.back().get();
  if (sink)
    *sink = made;
  const bool transparent = (flags & CWebBrowser::kFlagTransparent) != 0;
  host_object_->CreateBrowser(made, transparent ? 0 : parent, url.c_str(), transparent,
                              parent != 0 || (flags & CWebBrowser::kFlagTaskbarIcon) != 0);
  return YY::Base::S_OK;
}

std::u16string CChromeApp::LocalWebPathForPages() const { return LocalWebResourcePath(); }

void CChromeApp::ReleaseSink(CWebBrowser* sink) {
  auto found = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& held) { return held.get() == sink; });
  if (found != sinks_.end())
    sinks_.erase(found);
}
