// The HTTP table of libZelNetBase: which table entry holds which function of
// libcurl's easy interface, and a typed view that calls through a filled
// table.
//
// InitLibs fills a table of kZelExportSlots slots; slot 0 is the leading
// header word, so entry N sits in slot N + 1. The functions have libcurl's
// signatures, option numbers and result codes. Two values lie outside
// libcurl's ranges and mean "connect directly, without any proxy (the
// environment's included)": option kZelNetOptDirectConnect with value 1, and
// CURLOPT_PROXYTYPE with -1.
//
// The library's own choices for every handle from entry 5: only http and
// https (redirects included), no signals, and the CA bundle of the setting
// "caBundle" (a string, a file path) under kZelNetSettingsKey in the
// current user's settings; without it libcurl's default, the system bundle.
//
// ZelNetTable answers as the callers' wrappers must when an entry is empty:
// CURLE_FAILED_INIT (2) for getinfo, perform and setopt, a null handle for
// init, and nothing for the others. It only reads the slots; copying it is
// cheap, and it may be used from any thread while the library stays loaded.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <type_traits>

#include "platform/zel/zel_abi.h"

inline constexpr size_t kZelNetEasyCleanup = 1;
inline constexpr size_t kZelNetEasyEscape = 3;
inline constexpr size_t kZelNetEasyGetinfo = 4;
inline constexpr size_t kZelNetEasyInit = 5;
inline constexpr size_t kZelNetEasyPerform = 7;
inline constexpr size_t kZelNetEasySetopt = 12;
inline constexpr size_t kZelNetFree = 20;
inline constexpr size_t kZelNetGlobalCleanup = 23;
inline constexpr size_t kZelNetGlobalInit = 24;
inline constexpr size_t kZelNetSlistAppend = 44;
inline constexpr size_t kZelNetSlistFreeAll = 45;

constexpr size_t zel_net_slot(size_t entry) { return entry + 1; }
static_assert(zel_net_slot(kZelNetGlobalInit) == kZelNetCheckSlot);

inline constexpr long kZelNetOptDirectConnect = 1024;
inline constexpr long kZelNetNoProxyType = -1;

inline constexpr char16_t kZelNetSettingsKey[] = u"Software\\Corvix\\Vaultiq\\Config";
inline constexpr char16_t kZelNetCaBundleValue[] = u"caBundle";

class ZelNetTable {
 public:
  using EasyCleanupFn = void (*)(CURL*);
  using EasyEscapeFn = char* (*)(CURL*, const char*, int);
  using EasyGetinfoFn = CURLcode (*)(CURL*, CURLINFO, ...);
  using EasyInitFn = CURL* (*)();
  using EasyPerformFn = CURLcode (*)(CURL*);
  using EasySetoptFn = CURLcode (*)(CURL*, CURLoption, ...);
  using FreeFn = void (*)(void*);
  using GlobalCleanupFn = void (*)();
  using GlobalInitFn = CURLcode (*)(long);
  using SlistAppendFn = curl_slist* (*)(curl_slist*, const char*);
  using SlistFreeAllFn = void (*)(curl_slist*);

  // A view of `slots` (kZelExportSlots of them), or of no table at all.
  explicit ZelNetTable(void* const* slots = nullptr) : slots_(slots) {}

  bool empty() const { return slots_ == nullptr; }
  void* entry(size_t number) const {
    return slots_ && zel_net_slot(number) < kZelExportSlots ? slots_[zel_net_slot(number)] : nullptr;
  }

  CURL* EasyInit() const;
  void EasyCleanup(CURL* handle) const;
  CURLcode EasyPerform(CURL* handle) const;
  char* EasyEscape(CURL* handle, const char* text, int length) const;
  void Free(void* text) const;
  CURLcode GlobalInit(long flags) const;
  void GlobalCleanup() const;
  curl_slist* SlistAppend(curl_slist* list, const char* line) const;
  void SlistFreeAll(curl_slist* list) const;

  // The value travels through "...", so it must have the type libcurl reads
  // for the option: long, a pointer (text, list, data, callback) or
  // curl_off_t (which is long here).
  template <typename T>
  CURLcode EasySetopt(CURL* handle, CURLoption option, T value) const {
    static_assert(std::is_same_v<T, long> || std::is_pointer_v<T> || std::is_null_pointer_v<T>,
                  "pass long, curl_off_t or a pointer");
    auto fn = reinterpret_cast<EasySetoptFn>(entry(kZelNetEasySetopt));
    return fn ? fn(handle, option, value) : CURLE_FAILED_INIT;
  }
  template <typename T>
  CURLcode EasyGetinfo(CURL* handle, CURLINFO info, T* out) const {
    auto fn = reinterpret_cast<EasyGetinfoFn>(entry(kZelNetEasyGetinfo));
    return fn ? fn(handle, info, out) : CURLE_FAILED_INIT;
  }

 private:
  void* const* slots_;
};
