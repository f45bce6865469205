#include "pagehost/engine_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/log_writer.h"
#include "pagehost/cookie_text.h"
#include "platform/net/url_address.h"
#include "platform/text/utf.h"

namespace pagehost {

namespace {

constexpr char16_t kSecureScheme[] = u"https";

// Puts `text` as UTF-8 with a terminating zero into a zeroed field; false
// when it does not fit.
template <size_t N>
bool PutField(char (&field)[N], std::u16string_view text) {
  const std::string utf8 = vq::text::to_utf8(text);
  if (utf8.size() >= N)
    return false;
  std::memcpy(field, utf8.data(), utf8.size());
  return true;
}

// Cuts `text` to the field, which keeps a terminating zero.
template <size_t N>
void PutCutField(char16_t (&field)[N], std::u16string_view text) {
  const size_t count = std::min(text.size(), N - 1);
  std::copy_n(text.data(), count, field);
}

bool Dropped(const char* request, const char* field) {
  VQ_LOG(kLogWarn, u"%hs dropped: its %hs does not fit the engine's record", request, field);
  return false;
}

}  // namespace

std::u16string CookieAddress::Text() const {
  const std::string port_text = std::to_string(port);
  return scheme + u"://" + host + u":" + vq::text::widen_ascii(port_text) + u"/";
}

std::optional<CookieAddress> CrackCookieAddress(std::u16string_view url) {
  const vq::platform::Result<vq::platform::UrlAddress> parsed = vq::platform::parse_url_address(vq::text::to_utf8(url));
  if (!parsed)
    return std::nullopt;
  return CookieAddress{vq::text::from_utf8(parsed->scheme), vq::text::from_utf8(parsed->host_port.host),
                       parsed->host_port.port};
}

bool EngineCommands::SetCookie(std::u16string_view url, std::u16string_view cookie) {
  const std::optional<CookieAddress> address = host_ ? CrackCookieAddress(url) : std::nullopt;
  if (!address)
    return false;
  const size_t equals = cookie.find(u'=');
  if (equals == std::u16string_view::npos || equals == 0 || equals + 1 == cookie.size())
    return false;
  const std::u16string_view name = cookie.substr(0, equals);
  const std::u16string_view value = cookie.substr(equals + 1);
  const bool secure = vq::text::equals_ignore_ascii_case(address->scheme, kSecureScheme);
  const std::string value_utf8 = vq::text::to_utf8(value);
  if (value_utf8.size() < short_value_below_) {
    ShortCookieRecord record{};
    if (!PutField(record.address, address->Text()) || !PutField(record.name, name) || !PutField(record.value, value) ||
        !PutField(record.domain, address->host) || !PutField(record.path, u"/"))
      return Dropped("IPC_Process_SetCookie", "address, name or value");
    record.flag_a = secure ? 1 : 0;
    host_->ExecuteCommand(kEngineSetCookie, &record);
    return true;
  }
  LongCookieRecord record{};
  record.size = sizeof(record);
  if (!PutField(record.address, address->Text()) || !PutField(record.name, name) ||
      !PutField(record.domain, address->host) || !PutField(record.path, u"/") || value_utf8.size() > UINT32_MAX)
    return Dropped("IPC_Process_SetCookie", "address or name");
  record.secure = secure ? 1 : 0;
  record.value_length = static_cast<uint32_t>(value_utf8.size());
  record.value = value_utf8.data();
  host_->ExecuteCommand(kEngineSetCookieLong, &record);
  return true;
}

bool EngineCommands::SetCookieEx(std::u16string_view url, std::u16string_view cookie_lines) {
  const std::optional<CookieAddress> address = host_ ? CrackCookieAddress(url) : std::nullopt;
  if (!address)
    return false;
  CookieHelper::CookieSet set;
  if (!set.Parse(std::u16string(cookie_lines)) || set.items.empty())
    return false;
  // All or none: a cookie that does not fit drops the whole request.
  std::vector<LongCookieRecord> records(set.items.size());
  std::vector<std::string> values;
  values.reserve(set.items.size());
  for (size_t i = 0; i < set.items.size(); ++i) {
    const CookieHelper::CookieItem& item = set.items[i];
    LongCookieRecord& record = records[i];
    record.size = sizeof(record);
    if (!PutField(record.address, address->Text()) || !PutField(record.name, item.name) ||
        !PutField(record.domain, address->host) || !PutField(record.path, item.path) ||
        !PutField(record.expiry, item.expires))
      return Dropped("IPC_Process_SetCookieEx", "address, name, path or expiry");
    record.secure = item.secure ? 1 : 0;
    record.http_only = item.httponly ? 1 : 0;
    values.push_back(vq::text::to_utf8(item.value));
    if (values.back().size() > UINT32_MAX)
      return Dropped("IPC_Process_SetCookieEx", "value");
  }
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].value_length = static_cast<uint32_t>(values[i].size());
    records[i].value = values[i].data();
    host_->ExecuteCommand(kEngineSetCookieLong, &records[i]);
  }
  return true;
}

bool EngineCommands::GetCookie(std::u16string_view url, bool flag) {
  if (!host_ || !CrackCookieAddress(url))
    return false;
  ShortCookieRecord record{};
  if (!PutField(record.address, url))
    return Dropped("IPC_Process_GetCookie", "address");
  record.flag_b = flag ? 1 : 0;
  host_->ExecuteCommand(kEngineGetCookie, &record);
  return true;
}

bool EngineCommands::GetCookieEx(std::u16string_view name, std::u16string_view url, bool first_flag, bool second_flag) {
  if (!host_ || url.empty() || !CrackCookieAddress(url))
    return false;
  ShortCookieRecord record{};
  if (!PutField(record.address, url) || !PutField(record.name, name))
    return Dropped("IPC_Process_GetCookieEx", "address or name");
  record.flag_a = second_flag ? 1 : 0;
  record.flag_b = first_flag ? 1 : 0;
  host_->ExecuteCommand(kEngineGetCookieEx, &record);
  return true;
}

bool EngineCommands::DeleteCookie(std::u16string_view url, std::u16string_view name) {
  const std::optional<CookieAddress> address = host_ && !url.empty() ? CrackCookieAddress(url) : std::nullopt;
  if (!address)
    return false;
  ShortCookieRecord record{};
  if (!PutField(record.address, address->Text()) || !PutField(record.name, name))
    return Dropped("IPC_Process_DeleteCookies", "address or name");
  host_->ExecuteCommand(kEngineDeleteCookie, &record);
  return true;
}

bool EngineCommands::SetProxyStyle(int32_t style) {
  if (!host_ || style < -2)
    return false;
  host_->ExecuteCommand(kEngineSetProxyStyle, &style);
  return true;
}

bool EngineCommands::SetSpecialProxy(std::u16string_view first, std::u16string_view second) {
  if (!host_)
    return false;
  int32_t style = 0;
  host_->ExecuteCommand(kEngineSetProxyStyle, &style);
  SpecialProxyRecord record{};
  PutCutField(record.first, first);
  PutCutField(record.second, second);
  host_->ExecuteCommand(kEngineSetSpecialProxy, &record);
  return true;
}

}  // namespace pagehost
