// A page's script call as the account service's bridge serves it: the
// input's first line is the key, the rest the call's arguments, sent both
// as the page sends them (a JSON array whose second item is the arguments'
// JSON text) and as the whole array text; what a started HTTP request
// answers is the rest again. The page is at the page host, so every key
// runs; the service behind it only records.

#include <json/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "loginservice/pagewnd/page_bridge.h"
#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "platform/text/utf.h"

// The service's log and settings have nowhere to be: the fuzzer leaves the
// user's folders alone, and no log line costs a disk sync.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CACHE_HOME", "/dev/null/cache", 1);
  setenv("XDG_CONFIG_HOME", "/dev/null/config", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view key = input.substr(0, newline);
  const std::string rest(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

  nuv_page::testing::RecordingWindow window;
  nuv_page::testing::RecordingServices services;
  nuv_page::PageBridge bridge(&window, &services);
  Json::Value call(Json::arrayValue);
  call.append("Vaultiq");
  call.append(rest);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::u16string wrapped[4] = {u"5", vq::text::from_utf8(key),
                                     vq::text::from_utf8(Json::writeString(writer, call)), u""};
  const std::u16string whole[4] = {u"5", wrapped[1], vq::text::from_utf8(rest), u""};
  static_cast<void>(bridge.AppCmdInvoke(wrapped));
  static_cast<void>(bridge.AppCmdInvoke(whole));
  bridge.OnHttpResult(services.http_id, 0, rest);
  return 0;
}
