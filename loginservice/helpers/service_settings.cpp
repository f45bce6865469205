#include "loginservice/helpers/service_settings.h"

#include <string>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "envelope/api_keys.h"

namespace {

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view ascii_prefix) {
  if (text.size() < ascii_prefix.size())
    return false;
  for (size_t i = 0; i < ascii_prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != ascii_prefix[i])
      return false;
  }
  return true;
}

// 127.a.b.c, each part a decimal number of at most 255.
bool IsLoopbackIpv4(std::u16string_view host) {
  int parts = 0;
  int value = -1;
  int first = -1;
  for (const char16_t c : host) {
    if (c == u'.') {
      if (value < 0)
        return false;
      if (parts++ == 0)
        first = value;
      value = -1;
    } else if (c >= u'0' && c <= u'9') {
      value = (value < 0 ? 0 : value * 10) + (c - u'0');
      if (value > 255)
        return false;
    } else {
      return false;
    }
  }
  return parts == 3 && value >= 0 && first == 127;
}

bool IsLoopbackHost(std::u16string_view host) {
  return host == u"localhost" || host == u"[::1]" || IsLoopbackIpv4(host);
}

std::u16string ReadAddress(const vq::platform::SettingsStore& user, const char16_t* name) {
  std::u16string value;
  if (user.get_string(kAccountApiKey, name, &value) != vq::platform::SettingsStatus::Ok || value.empty())
    return {};
  if (!IsServiceAddress(value)) {
    VQ_LOG(kLogError, u"The setting %s is no secure web address; it is not used", name);
    return {};
  }
  return value;
}

}  // namespace

bool IsServiceAddress(std::u16string_view url) {
  for (const char16_t c : url) {
    if (c <= u' ' || c == 0x7F)
      return false;
  }
  const bool secure = StartsWithIgnoringCase(url, u"https://");
  if (!secure && !StartsWithIgnoringCase(url, u"http://"))
    return false;
  std::u16string_view rest = url.substr(secure ? 8 : 7);
  const std::u16string_view authority = rest.substr(0, rest.find_first_of(u"/?#"));
  if (authority.empty() || authority.find(u'@') != std::u16string_view::npos)
    return false;
  std::u16string_view host = authority;
  const size_t colon = authority.rfind(u':');
  if (colon != std::u16string_view::npos && authority.find(u']', colon) == std::u16string_view::npos) {
    const std::u16string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of(u"0123456789") != std::u16string_view::npos ||
        std::stoi(std::string(port.begin(), port.end())) > 65535)
      return false;
    host = authority.substr(0, colon);
  }
  if (host.empty())
    return false;
  return secure || IsLoopbackHost(host);
}

std::u16string ReadPageHost(const vq::platform::SettingsStore& user) {
  std::u16string host = ReadAddress(user, kPageHostSetting);
  // The page paths are joined to it.
  if (!host.empty() && host.back() != u'/')
    host.push_back(u'/');
  return host;
}

std::u16string ReadPageHost() { return ReadPageHost(vq::platform::SettingsStore::current_user()); }

std::u16string ReadAccountSite(const vq::platform::SettingsStore& user) {
  return ReadAddress(user, kAccountSiteSetting);
}

std::u16string ReadAccountSite() { return ReadAccountSite(vq::platform::SettingsStore::current_user()); }

std::u16string BuildPageUrl(std::u16string_view page_host, std::u16string_view page_path, std::u16string_view version) {
  if (page_host.empty())
    return {};
  return std::u16string(page_host) + std::u16string(page_path) + u"?clientVer=" + std::u16string(version);
}

std::u16string BuildLoginPageUrl() { return BuildPageUrl(ReadPageHost(), u"client/login.html", GetOwnFileVersion()); }
std::u16string BuildAccountPageUrl() {
  return BuildPageUrl(ReadPageHost(), u"client/account.html", GetOwnFileVersion());
}
std::u16string BuildCommonPageUrl() { return BuildPageUrl(ReadPageHost(), u"client/common.html", GetOwnFileVersion()); }
