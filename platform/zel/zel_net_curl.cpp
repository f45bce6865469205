// The HTTP table backed by libcurl's easy interface: what libZelNetBase's
// InitLibs hands out, and what a program that carries no libZelNetBase (the
// installer) fills for itself.
//
// Handles come with the library's own defaults (see zel_net.h), and the
// setopt entry understands the two values outside libcurl's ranges; every
// other option goes to libcurl unchanged, read from the arguments with the
// type libcurl's option number says.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <string>

#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_net.h"
#include "platform/zel/zel_net_curl.h"

namespace {

std::string configured_ca_bundle() {
  std::u16string path;
  if (vq::platform::SettingsStore::current_user().get_string(kZelNetSettingsKey, kZelNetCaBundleValue, &path) !=
      vq::platform::SettingsStatus::Ok)
    return {};
  return vq::text::to_utf8(path);
}

CURL* easy_init() {
  CURL* handle = curl_easy_init();
  if (!handle)
    return nullptr;
  // Pages and services hand us URLs: nothing but the web protocols may be
  // reached through them, by redirects neither.
  if (curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) != CURLE_OK) {
    curl_easy_cleanup(handle);
    return nullptr;
  }
  std::string bundle = configured_ca_bundle();
  if (!bundle.empty() && curl_easy_setopt(handle, CURLOPT_CAINFO, bundle.c_str()) != CURLE_OK) {
    curl_easy_cleanup(handle);
    return nullptr;
  }
  return handle;
}

CURLcode connect_directly(CURL* handle) { return curl_easy_setopt(handle, CURLOPT_PROXY, ""); }

CURLcode easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  CURLcode result;
  const long number = option;
  if (number == kZelNetOptDirectConnect) {
    result = va_arg(args, long) == 1 ? connect_directly(handle) : CURLE_BAD_FUNCTION_ARGUMENT;
  } else if (option == CURLOPT_PROXYTYPE) {
    const long type = va_arg(args, long);
    result = type == kZelNetNoProxyType ? connect_directly(handle) : curl_easy_setopt(handle, option, type);
  } else if (number < CURLOPTTYPE_OBJECTPOINT) {  // NOLINT(bugprone-branch-clone): like off_t's where it is long
    result = curl_easy_setopt(handle, option, va_arg(args, long));
  } else if (number >= CURLOPTTYPE_FUNCTIONPOINT && number < CURLOPTTYPE_OFF_T) {
    result = curl_easy_setopt(handle, option, va_arg(args, void (*)()));
  } else if (number >= CURLOPTTYPE_OFF_T && number < CURLOPTTYPE_BLOB) {
    result = curl_easy_setopt(handle, option, va_arg(args, curl_off_t));
  } else {
    // Objects, strings and blobs all come as pointers.
    result = curl_easy_setopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

template <typename F>
void put(void** table, size_t entry, F function) {
  table[zel_net_slot(entry)] = reinterpret_cast<void*>(function);
}

}  // namespace

void fill_zel_net_table(void** table) {
  put(table, kZelNetEasyCleanup, &curl_easy_cleanup);
  put(table, kZelNetEasyEscape, &curl_easy_escape);
  put(table, kZelNetEasyGetinfo, &curl_easy_getinfo);
  put(table, kZelNetEasyInit, &easy_init);
  put(table, kZelNetEasyPerform, &curl_easy_perform);
  put(table, kZelNetEasySetopt, &easy_setopt);
  put(table, kZelNetFree, &curl_free);
  put(table, kZelNetGlobalCleanup, &curl_global_cleanup);
  put(table, kZelNetGlobalInit, &curl_global_init);
  put(table, kZelNetSlistAppend, &curl_slist_append);
  put(table, kZelNetSlistFreeAll, &curl_slist_free_all);
}
