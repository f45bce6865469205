#include "pagehost/new_window_marshal.h"

#include <gtest/gtest.h>

#include "platform/base64/base64.h"

namespace {

std::u16string Record(const std::string& fields) { return std::u16string(fields.begin(), fields.end()); }

TEST(NewWindowMarshal, TheAddressComesFromARecordOnlyWithDataAndSize) {
  const std::string url = vq::platform::base64_encode(std::string_view("https://a.test/p?q=1"));
  const std::string bom_url = vq::platform::base64_encode(std::string_view("\xEF\xBB\xBFhttps://b.test/"));
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string address;
  };
  const Case cases[] = {
      {"plain address", u"https://plain.test/", u"https://plain.test/"},
      {"record with data and size", Record("{\"data\":1,\"size\":2,\"url\":\"" + url + "\"}"), u"https://a.test/p?q=1"},
      {"byte-order mark removed", Record("{\"data\":1,\"size\":2,\"url\":\"" + bom_url + "\"}"), u"https://b.test/"},
      {"size 0 gives the text itself", Record("{\"data\":1,\"size\":0,\"url\":\"" + url + "\"}"),
       Record("{\"data\":1,\"size\":0,\"url\":\"" + url + "\"}")},
      {"undecodable url gives nothing", Record("{\"data\":1,\"size\":2,\"url\":\"abcde\"}"), u""},
      {"missing url gives nothing", Record("{\"data\":1,\"size\":2}"), u""},
      {"not an object", u"[1,2]", u"[1,2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NewWindowAddressFromText(c.text), c.address);
  }
}

TEST(NewWindowMarshal, TheRecordKeepsItsNumbersAndEventName) {
  const CWebNewWindowMarshalData record(
      u"{\"data\":18446744073709551615,\"size\":16,\"event\":44,\"processid\":7,\"event_name\":\"ev\"}");
  EXPECT_EQ(record.data, UINT64_MAX);
  EXPECT_EQ(record.size, 16u);
  EXPECT_EQ(record.event, 44u);
  EXPECT_EQ(record.process_id, 7u);
  EXPECT_EQ(record.event_name, u"ev");
  EXPECT_TRUE(record.url.empty());
}

TEST(NewWindowMarshal, Base64IsStrictAndEndsWithAZero) {
  struct Case {
    const char* text;
    std::optional<std::vector<uint8_t>> bytes;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"YWJj", std::vector<uint8_t>{'a', 'b', 'c', 0}},
      {"YWI=", std::vector<uint8_t>{'a', 'b', 0}},
      {"YQ==", std::vector<uint8_t>{'a', 0}},
      {"YWJ", std::nullopt},
      {"YW J", std::nullopt},
      {"YW\nJ", std::nullopt},
      {"Y=Jj", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
}

}  // namespace
