#include "updateagent/sealed_request.h"

#include <gtest/gtest.h>

#include "common/text_utils.h"
#include "envelope/testing/api_test_peer.h"

namespace {

constexpr char kConstant[] = "00112233445566778899aabbccddeeff";

ApiParams CommonParams() {
  return {{u"arch", u"x64"},
          {u"m2", u"M2"},
          {u"mid", u"MID"},
          {u"rand", u"100001"},
          {u"system_version", u"12.0.0"},
          {u"timestamp", u"1700000000"}};
}

Json::Value Description(const char* method) {
  Json::Value description(Json::objectValue);
  description["url"] = "https://host.test/main/v1/upgrade/info";
  description["method"] = method;
  description["hash"] = 1001;
  description["data"]["app_name"] = "Vaultiq";
  description["data"]["silent"] = 1;
  return description;
}

// The pairs of a query text ("?a=1&b=2") in their order.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t at = 1;
  while (at < query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos)
      end = query.size();
    const std::string pair = query.substr(at, end - at);
    pairs.emplace_back(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
    at = end + 1;
  }
  return pairs;
}

std::string Md5Of(const std::string& text) { return Md5HexString(text.data(), text.size()); }

TEST(BuildSealedRequest, APostSignsTheRawKeyAndSendsThePayloadAsItsBody) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  ApiParams params = CommonParams();
  SealedRequest sealed;
  ASSERT_TRUE(BuildSealedRequest(Description("POST"), &params, peer.public_key(), kConstant, &sealed));

  const auto pairs = Pairs(sealed.query);
  std::vector<std::string> names;
  for (const auto& [name, value] : pairs)
    names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"arch", "m2", "mid", "rand", "sign", "skey", "system_version", "timestamp"}));
  const std::string escaped_skey = pairs[5].second;
  const std::string raw_skey = ApiTestPeer::UnescapeField(escaped_skey);
  EXPECT_EQ(raw_skey.find("|&|"), std::string::npos);  // one RSA piece
  EXPECT_EQ(escaped_skey.find('='), std::string::npos);
  EXPECT_EQ(escaped_skey.find('+'), std::string::npos);
  EXPECT_EQ(escaped_skey, EscapeSealedField(raw_skey));
  EXPECT_EQ(pairs[4].second, Md5Of("arch=x64&m2=M2&mid=MID&rand=100001&skey=" + raw_skey +
                                   "&system_version=12.0.0&timestamp=1700000000" + kConstant));

  ASSERT_EQ(sealed.post_body.rfind("q=", 0), 0u);
  const auto opened = peer.OpenSealedRequest(sealed.post_body.substr(2), escaped_skey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, Json::StyledWriter().write(Description("POST")["data"]));
  EXPECT_EQ(sealed.correlation, "1001");

  // Every request has a key of its own.
  ApiParams again = CommonParams();
  SealedRequest second;
  ASSERT_TRUE(BuildSealedRequest(Description("POST"), &again, peer.public_key(), kConstant, &second));
  EXPECT_NE(second.post_body, sealed.post_body);
  const auto envelope = [&](const SealedRequest& request) {
    return peer.DecryptPieces(ApiTestPeer::UnescapeField(Pairs(request.query)[5].second)).value_or("");
  };
  EXPECT_NE(envelope(second), envelope(sealed));
}

TEST(BuildSealedRequest, AGetSignsAndCarriesTheQueryPayload) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  ApiParams params = CommonParams();
  SealedRequest sealed;
  ASSERT_TRUE(BuildSealedRequest(Description("GET"), &params, peer.public_key(), kConstant, &sealed));
  EXPECT_TRUE(sealed.post_body.empty());
  std::map<std::string, std::string> query;
  for (const auto& [name, value] : Pairs(sealed.query))
    query[name] = value;
  ASSERT_TRUE(query.count("q"));
  const std::string raw_q = ApiTestPeer::UnescapeField(query["q"]);
  const std::string raw_skey = ApiTestPeer::UnescapeField(query["skey"]);
  EXPECT_EQ(query["sign"], Md5Of("arch=x64&m2=M2&mid=MID&q=" + raw_q + "&rand=100001&skey=" + raw_skey +
                                 "&system_version=12.0.0&timestamp=1700000000" + kConstant));
  EXPECT_TRUE(peer.OpenSealedRequest(query["q"], query["skey"]));
}

TEST(BuildSealedRequest, DescriptionFieldsAndWhatIsMissing) {
  const RsaPublicKey& key = SharedApiTestPeer().public_key();
  ApiParams params;
  SealedRequest sealed;
  EXPECT_FALSE(BuildSealedRequest(Json::Value("text"), &params, key, kConstant, &sealed));

  Json::Value description = Description("POST");
  description["hash"] = "42";
  description["cookie"] = "a=b";
  description["set_post_data"] = "0";
  description.removeMember("data");
  params = {};
  ASSERT_TRUE(BuildSealedRequest(description, &params, key, kConstant, &sealed));
  EXPECT_EQ(sealed.correlation, "42");
  EXPECT_EQ(sealed.cookie, "a=b");
  EXPECT_TRUE(sealed.post_body.empty());
  EXPECT_EQ(sealed.query, "?sign=" + Md5Of(std::string("skey=") + kConstant) + "&skey=");

  description["callbackName"] = "onUpdate";
  params = {};
  ASSERT_TRUE(BuildSealedRequest(description, &params, key, kConstant, &sealed));
  EXPECT_EQ(sealed.correlation, "onUpdate");
}

TEST(UnsealUpdateReply, TypesErrorsAndWhetherTheReplyWasSigned) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  Json::Value info(Json::objectValue);
  info["ugradeInfo"]["version"] = "1.2.3";
  Json::Value tampered = peer.SealReply(1, info);
  tampered["data"] = tampered["data"].asString().substr(4);
  Json::Value unsigned_reply(Json::objectValue);
  unsigned_reply["errno"] = 0;
  unsigned_reply["data"] = info;
  Json::Value errno_text = unsigned_reply;
  errno_text["errno"] = "5";
  Json::Value empty_data = peer.SealReply(1, info);
  empty_data["data"] = "";
  Json::Value other_type(Json::objectValue);
  other_type["type"] = 7;
  other_type["data"] = "as it is";

  struct Case {
    const char* name;
    Json::Value reply;
    bool ok;
    bool is_signed;
  };
  const Case cases[] = {
      {"no type", unsigned_reply, true, false},        {"errno as text", errno_text, false, false},
      {"type 1", peer.SealReply(1, info), true, true}, {"type 2", peer.SealReply(2, info), true, true},
      {"type 1 tampered", tampered, false, false},     {"type 1 without data", empty_data, false, false},
      {"unknown type", other_type, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value reply = c.reply;
    bool is_signed = !c.is_signed;
    EXPECT_EQ(UnsealUpdateReply(&reply, peer.public_key(), &is_signed), c.ok);
    if (!c.ok)
      continue;
    EXPECT_EQ(is_signed, c.is_signed);
    if (c.is_signed || std::string(c.name) == "no type") {
      EXPECT_EQ(reply["data"]["ugradeInfo"]["version"].asString(), "1.2.3");
    }
  }
}

}  // namespace
