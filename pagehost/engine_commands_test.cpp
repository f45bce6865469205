// Cookie and proxy requests as the engine receives them: every record is
// compared byte by byte with the one the stub engine logged.
#include "pagehost/engine_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pagehost/pagehost_test_support.h"
#include "platform/net/testing/url_address_cases.h"
#include "platform/text/utf.h"

namespace {

using pagehost::CrackCookieAddress;
using pagehost::EngineCommands;

std::string Hex(const void* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const auto b = static_cast<const unsigned char*>(bytes)[i];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N);
  std::memcpy(field, text.data(), text.size());
}

struct ShortFields {
  std::string address, name, value, domain, path;
  uint8_t flag_a = 0, flag_b = 0;
};

// The stub's line for a short record.
std::string ShortLine(int code, const ShortFields& f) {
  ShortCookieRecord record{};
  Put(record.address, f.address);
  Put(record.name, f.name);
  Put(record.value, f.value);
  Put(record.domain, f.domain);
  Put(record.path, f.path);
  record.flag_a = f.flag_a;
  record.flag_b = f.flag_b;
  return "host-command code=" + std::to_string(code) + " bytes=" + Hex(&record, sizeof(record));
}

struct LongFields {
  std::string address, name, domain, path, expiry, value;
  uint8_t secure = 0, http_only = 0;
};

std::string LongLine(const LongFields& f) {
  LongCookieRecord record{};
  record.size = sizeof(record);
  Put(record.address, f.address);
  Put(record.name, f.name);
  Put(record.domain, f.domain);
  Put(record.path, f.path);
  Put(record.expiry, f.expiry);
  record.secure = f.secure;
  record.http_only = f.http_only;
  record.value_length = static_cast<uint32_t>(f.value.size());
  return "host-command code=7 bytes=" + Hex(&record, offsetof(LongCookieRecord, value)) +
         " value=" + Hex(f.value.data(), f.value.size());
}

std::string SpecialProxyLine(const std::u16string& first, const std::u16string& second) {
  SpecialProxyRecord record{};
  std::copy(first.begin(), first.end(), record.first);
  std::copy(second.begin(), second.end(), record.second);
  return "host-command code=9 bytes=" + Hex(&record, sizeof(record));
}

TEST(CookieAddress, UrlsSplitIntoSchemeHostAndPort) {
  struct Case {
    const char16_t* url;
    const char16_t* address;  // null: does not split
  };
  const Case cases[] = {
      {u"https://a.test/path?q", u"https://a.test:443/"},
      {u"http://a.test", u"http://a.test:80/"},
      {u"HTTP://user:pw@a.test:8080/x", u"HTTP://a.test:8080/"},
      {u"http://[::1]:81/", u"http://[::1]:81/"},
      {u"custom://host/", u"custom://host:0/"},
      {u"a.test/path", nullptr},
      {u"http:///path", nullptr},
      {u"http://a.test:99999/", nullptr},
      {u"http://a.test:/", nullptr},
      {u"http://[::1/", nullptr},
      {u"ht tp://a.test/", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.url));
    const auto address = CrackCookieAddress(c.url);
    ASSERT_EQ(address.has_value(), c.address != nullptr);
    if (address) {
      EXPECT_EQ(address->Text(), c.address);
    }
  }
}

TEST(CookieAddress, TheSharedUrlCases) {
  for (const vq::platform::testing::UrlAddressCase& c : vq::platform::testing::kUrlAddressCases) {
    SCOPED_TRACE(c.url);
    const auto address = CrackCookieAddress(vq::text::from_utf8(c.url));
    ASSERT_EQ(address.has_value(), c.usable);
    if (address) {
      EXPECT_EQ(address->scheme, vq::text::from_utf8(c.scheme));
      EXPECT_EQ(address->host, vq::text::from_utf8(c.host));
      EXPECT_EQ(address->port, c.port);
    }
  }
}

class EngineCommandsTest : public pagehost::testing::StubEngineFixture {
 protected:
  // The host commands the stub logged while `act` ran with commands whose
  // short values stay below `short_below` bytes; and whether `act` reported
  // a command.
  std::vector<std::string> Commands(const std::function<bool(EngineCommands&)>& act, bool* sent,
                                    size_t short_below = 256) {
    Run({[&] {
      EngineCommands commands(app_.GetHostObject(), short_below);
      *sent = act(commands);
    }});
    return LogLines("host-command");
  }
};

TEST_F(EngineCommandsTest, EveryRequestBecomesItsRecords) {
  const std::string v255(255, 'v'), v300(300, 'w');
  const std::u16string long_proxy(300, u'p');
  struct Case {
    const char* name;
    std::function<bool(EngineCommands&)> act;
    std::vector<std::string> lines;  // empty: nothing reaches the engine
  };
  const Case cases[] = {
      {"a cookie without a value", [](auto& c) { return c.SetCookie(u"http://a.test/", u"a="); }, {}},
      {"a cookie without a name", [](auto& c) { return c.SetCookie(u"http://a.test/", u"=b"); }, {}},
      {"a cookie without =", [](auto& c) { return c.SetCookie(u"http://a.test/", u"ab"); }, {}},
      {"an address that does not split", [](auto& c) { return c.SetCookie(u"a.test", u"a=b"); }, {}},
      {"the value runs to the end",
       [](auto& c) { return c.SetCookie(u"http://a.test/x", u"a=b=c"); },
       {ShortLine(1, {"http://a.test:80/", "a", "b=c", "a.test", "/"})}},
      {"https marks it secure",
       [](auto& c) { return c.SetCookie(u"https://a.test/", u"sid=1"); },
       {ShortLine(1, {"https://a.test:443/", "sid", "1", "a.test", "/", 1})}},
      {"255 bytes fit the short record",
       [&](auto& c) { return c.SetCookie(u"http://a.test/", u"n=" + vq::text::from_utf8(v255)); },
       {ShortLine(1, {"http://a.test:80/", "n", v255, "a.test", "/"})}},
      {"300 bytes go through command 7",
       [&](auto& c) { return c.SetCookie(u"https://a.test/", u"n=" + vq::text::from_utf8(v300)); },
       {LongLine({"https://a.test:443/", "n", "a.test", "/", "", v300, 1})}},
      {"a name longer than its field is dropped",
       [](auto& c) { return c.SetCookie(u"http://a.test/", std::u16string(256, u'n') + u"=v"); },
       {}},
      {"cookie lines, each with the address's host",
       [](auto& c) {
         return c.SetCookieEx(u"http://a.test/x",
                              u"cookie[0]: a=1; domain=other.test; path=/p; secure\n"
                              u"cookie[1]: b=2; expires=Tue; httponly\n");
       },
       {LongLine({"http://a.test:80/", "a", "a.test", "/p", "", "1", 1, 0}),
        LongLine({"http://a.test:80/", "b", "a.test", "", "Tue", "2", 0, 1})}},
      {"cookie lines with one path too long are dropped whole",
       [](auto& c) {
         return c.SetCookieEx(u"http://a.test/",
                              u"cookie[0]: a=1\ncookie[1]: b=2; path=" + std::u16string(256, u'p') + u"\n");
       },
       {}},
      {"no cookie lines", [](auto& c) { return c.SetCookieEx(u"http://a.test/", u"a=1"); }, {}},
      {"a read keeps the address as given",
       [](auto& c) { return c.GetCookie(u"https://a.test/x", true); },
       {ShortLine(2, {"https://a.test/x", "", "", "", "", 0, 1})}},
      {"a named read with both flags",
       [](auto& c) { return c.GetCookieEx(u"sid", u"https://a.test/x", true, false); },
       {ShortLine(23, {"https://a.test/x", "sid", "", "", "", 0, 1})}},
      {"a named read with the second flag",
       [](auto& c) { return c.GetCookieEx(u"sid", u"https://a.test/x", false, true); },
       {ShortLine(23, {"https://a.test/x", "sid", "", "", "", 1, 0})}},
      {"a named read of an empty address", [](auto& c) { return c.GetCookieEx(u"sid", u"", true, true); }, {}},
      {"a delete rebuilds the address",
       [](auto& c) { return c.DeleteCookie(u"https://a.test/x?y", u"sid"); },
       {ShortLine(3, {"https://a.test:443/", "sid"})}},
      {"a style below -2", [](auto& c) { return c.SetProxyStyle(-3); }, {}},
      {"style -2", [](auto& c) { return c.SetProxyStyle(-2); }, {"host-command code=8 style=-2"}},
      {"a special proxy keeps 259 and 2047 characters",
       [&](auto& c) { return c.SetSpecialProxy(long_proxy, std::u16string(3000, u's')); },
       {"host-command code=8 style=0", SpecialProxyLine(long_proxy.substr(0, 259), std::u16string(2047, u's'))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool sent = false;
    EXPECT_EQ(Commands(c.act, &sent), c.lines);
    EXPECT_EQ(sent, !c.lines.empty());
  }
}

TEST_F(EngineCommandsTest, TheRenderProcessSends255BytesThroughCommand7) {
  const std::string v255(255, 'v');
  bool sent = false;
  EXPECT_EQ(
      Commands([&](auto& c) { return c.SetCookie(u"http://a.test/", u"n=" + vq::text::from_utf8(v255)); }, &sent, 255),
      std::vector<std::string>{LongLine({"http://a.test:80/", "n", "a.test", "/", "", v255})});
}

TEST(EngineCommands, NothingHappensWithoutTheEnginesHostObject) {
  EngineCommands commands(nullptr, 256);
  EXPECT_FALSE(commands.SetCookie(u"http://a.test/", u"a=b"));
  EXPECT_FALSE(commands.GetCookie(u"http://a.test/", true));
  EXPECT_FALSE(commands.SetProxyStyle(0));
  EXPECT_FALSE(commands.SetSpecialProxy(u"a", u"b"));
}

}  // namespace
