#include "loginservice/helpers/service_helpers.h"

#include <ctime>
#include <mutex>
#include <random>

#include "common/app_paths.h"
#include "common/json_utils.h"
#include "common/maker_libs.h"
#include "common/text_utils.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/version/os_version.h"

namespace {

constexpr size_t kComputerNameLength = 16;

// A text worth keeping once it is not empty; computed again until then.
class KeptText {
 public:
  template <typename Compute>
  std::u16string Get(Compute compute) {
    std::lock_guard lock(lock_);
    if (text_.empty())
      text_ = compute();
    return text_;
  }

 private:
  std::mutex lock_;
  std::u16string text_;
};

}  // namespace

std::u16string NewTraceId() { return NewGuidDigits(); }

std::u16string BuildAppModelId(std::u16string_view app_name) {
  return std::u16string(kAppModelIdPrefix) + u"_" + std::u16string(app_name);
}

std::u16string GetComputerNameText() {
  static KeptText kept;
  return kept.Get([] { return vq::text::from_utf8(vq::platform::host_name()).substr(0, kComputerNameLength); });
}

std::u16string GetOsName() {
  static KeptText kept;
  return kept.Get([] {
    vq::platform::OsVersion version;
    return read_os_version(&version) ? vq::text::from_utf8(version.pretty_name) : std::u16string();
  });
}

const RequestParams& GetCommonRequestParams() {
  static const RequestParams params = [] {
    std::mt19937 engine{std::random_device{}()};
    RequestParams p;
    p[u"rand"] = vq::text::wformat(u"%d", std::uniform_int_distribution<int>(100000, 999998)(engine));
    p[u"timestamp"] = vq::text::wformat(u"%I64d", static_cast<int64_t>(std::time(nullptr)));
    p[u"m2"] = GetMachineId();
    p[u"mid"] = GetMachineId2();
    p[u"sysver"] = GetOsVersionText();
    p[u"arch"] = u"x64";  // the only build there is
    p[u"version"] = GetOwnFileVersion();
    return p;
  }();
  return params;
}

void JsonArrayToStringSet(const Json::Value& value, std::set<std::u16string>* out) {
  if (!value.isArray())
    return;
  for (const Json::Value& element : value) {
    std::u16string text;
    if (JsonGetString(element, text))
      out->insert(text);
  }
}
