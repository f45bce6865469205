// Where the account service finds its web pages: the page host (the base
// address of the account pages) and the account site (whose cookies follow
// a sign-in). Both are settings of the current user, beside the account
// API's keys:
//   "Software\Corvix\Vaultiq\AccountApi"
//     "pageHost"     string  e.g. "https://account.example/pages/"
//     "accountSite"  string  e.g. "https://account.example/"
// The deployment writes the maker's addresses; there is no built-in one.
// Only secure addresses are taken, and plain http only for a loopback host
// (a test server on this machine); anything else is logged and not used.
// Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

inline constexpr char16_t kPageHostSetting[] = u"pageHost";
inline constexpr char16_t kAccountSiteSetting[] = u"accountSite";

// "https://" with a host and optional port by the one host rule
// (platform/net/host_port.h), or "http://" with the host "localhost", an
// IPv4 address 127.x.x.x or "[::1]"; schemes in any case; no blank or
// control character.
bool IsServiceAddress(std::u16string_view url);

// The page host, ending in "/"; empty when the setting is missing or not a
// service address.
std::u16string ReadPageHost(const vq::platform::SettingsStore& user);
std::u16string ReadPageHost();
// The account site as written; empty when missing or not a service address.
std::u16string ReadAccountSite(const vq::platform::SettingsStore& user);
std::u16string ReadAccountSite();

// The page host + "client/login.html" (or "client/account.html",
// "client/common.html") + "?clientVer=" and the program's own file version;
// empty without a page host.
std::u16string BuildLoginPageUrl();
std::u16string BuildAccountPageUrl();
std::u16string BuildCommonPageUrl();
std::u16string BuildPageUrl(std::u16string_view page_host, std::u16string_view page_path, std::u16string_view version);
