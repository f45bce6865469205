#include "loginservice/helpers/service_settings.h"

#include <string>
#include <string_view>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "envelope/api_keys.h"
#include "platform/net/host_port.h"
#include "platform/text/utf.h"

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

// "localhost", "[::1]" or an IPv4 address 127.x.x.x.
bool IsLoopbackHost(std::string_view host) {
  return host == "localhost" || host == "[::1]" || (host.starts_with("127.") && vq::platform::is_ipv4_address(host));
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
  const vq::platform::Result<vq::platform::HostPort> host =
      vq::platform::parse_host_port(vq::text::to_utf8(authority), secure ? 443 : 80);
  if (!host)
    return false;
  return secure || IsLoopbackHost(host->host);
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
