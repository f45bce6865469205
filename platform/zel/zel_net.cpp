#include "platform/zel/zel_net.h"

CURL* ZelNetTable::EasyInit() const {
  auto fn = reinterpret_cast<EasyInitFn>(entry(kZelNetEasyInit));
  return fn ? fn() : nullptr;
}

void ZelNetTable::EasyCleanup(CURL* handle) const {
  if (auto fn = reinterpret_cast<EasyCleanupFn>(entry(kZelNetEasyCleanup)))
    fn(handle);
}

CURLcode ZelNetTable::EasyPerform(CURL* handle) const {
  auto fn = reinterpret_cast<EasyPerformFn>(entry(kZelNetEasyPerform));
  return fn ? fn(handle) : CURLE_FAILED_INIT;
}

char* ZelNetTable::EasyEscape(CURL* handle, const char* text, int length) const {
  auto fn = reinterpret_cast<EasyEscapeFn>(entry(kZelNetEasyEscape));
  return fn ? fn(handle, text, length) : nullptr;
}

void ZelNetTable::Free(void* text) const {
  if (auto fn = reinterpret_cast<FreeFn>(entry(kZelNetFree)))
    fn(text);
}

CURLcode ZelNetTable::GlobalInit(long flags) const {
  auto fn = reinterpret_cast<GlobalInitFn>(entry(kZelNetGlobalInit));
  return fn ? fn(flags) : CURLE_FAILED_INIT;
}

void ZelNetTable::GlobalCleanup() const {
  if (auto fn = reinterpret_cast<GlobalCleanupFn>(entry(kZelNetGlobalCleanup)))
    fn();
}

curl_slist* ZelNetTable::SlistAppend(curl_slist* list, const char* line) const {
  auto fn = reinterpret_cast<SlistAppendFn>(entry(kZelNetSlistAppend));
  return fn ? fn(list, line) : nullptr;
}

void ZelNetTable::SlistFreeAll(curl_slist* list) const {
  if (auto fn = reinterpret_cast<SlistFreeAllFn>(entry(kZelNetSlistFreeAll)))
    fn(list);
}
