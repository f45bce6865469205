#include "envelope/api_envelope.h"

#include <gtest/gtest.h>

#include "common/text_utils.h"
#include "envelope/testing/api_test_peer.h"
#include "platform/base64/base64.h"

namespace {

constexpr char kConstant[] = "0123456789abcdef0123456789abcdef";

std::string Unescape(std::string_view text) { return ApiTestPeer::UnescapeField(text); }

std::string Md5(const std::string& text) { return Md5HexString(text.data(), text.size()); }

Json::Value Request(const char* method, const Json::Value& params) {
  Json::Value request(Json::objectValue);
  request["method"] = method;
  request["params"] = params;
  return request;
}

Json::Value Params() {
  Json::Value params(Json::objectValue);
  params["account"] = "user@example.com";
  params["code"] = 1234;
  return params;
}

TEST(ApiRequest, ThePeerOpensWhatIsSealedAndChecksTheSignature) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  struct Case {
    const char* name;
    const char* method;
    bool q_signed;
  };
  const Case cases[] = {{"GET signs q and skey", "GET", true},
                        {"POST signs skey only", "POST", false},
                        {"lower-case get is no GET", "get", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value out;
    ASSERT_EQ(BuildSignedApiRequest(Request(c.method, Params()), {{u"app", u"中文"}, {u"z", u"1"}}, peer.public_key(),
                                    kConstant, &out),
              1);
    EXPECT_EQ(out["app"].asString(), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(out["z"].asString(), "1");
    const std::string q = Unescape(out["q"].asString()), skey = Unescape(out["skey"].asString());
    EXPECT_EQ(peer.OpenSealedRequest(out["q"].asString(), out["skey"].asString()),
              Json::StyledWriter().write(Params()));
    const std::string pairs =
        "app=\xE4\xB8\xAD\xE6\x96\x87&" + (c.q_signed ? "q=" + q + "&" : std::string()) + "skey=" + skey + "&z=1";
    EXPECT_EQ(out["sign"].asString(), Md5(pairs + kConstant));
  }
}

TEST(ApiRequest, FieldsAreEscapedAndFreshEachTime) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  Json::Value first, second;
  BuildSignedApiRequest(Request("POST", Params()), {}, peer.public_key(), kConstant, &first);
  BuildSignedApiRequest(Request("POST", Params()), {}, peer.public_key(), kConstant, &second);
  EXPECT_NE(first["q"], second["q"]);
  EXPECT_NE(first["skey"], second["skey"]);
  for (const char* field : {"q", "skey"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(first[field].asString().find_first_of("+="), std::string::npos);
  }
  EXPECT_TRUE(vq::platform::base64_decode(Unescape(first["q"].asString())));
  EXPECT_TRUE(peer.DecryptPieces(Unescape(first["skey"].asString())));
  EXPECT_EQ(EscapeSealedField("a+b=c/d|&|e!'()*-._~:"), "a%2bb%3dc/d%7c%26%7ce!'()*-._~:");
  EXPECT_EQ(EscapeSealedField(std::string("\0\xFF", 2)), "%00%ff");
}

TEST(ApiRequest, ThirtyTwoBytesOfParametersGiveThreeBlocks) {
  Json::Value params(Json::objectValue);
  params["k"] = std::string(16, 'x');
  ASSERT_EQ(Json::StyledWriter().write(params).size(), 32u);
  Json::Value out;
  BuildSignedApiRequest(Request("GET", params), {}, SharedApiTestPeer().public_key(), kConstant, &out);
  const std::string q = Unescape(out["q"].asString());
  EXPECT_EQ(q.size(), 64u);
  EXPECT_EQ(vq::platform::base64_decode(q)->size(), 48u);
}

TEST(ApiRequest, NothingToSealLeavesTheFieldsEmpty) {
  struct Case {
    const char* name;
    Json::Value request;
    const char* signed_pairs;
  };
  const Case cases[] = {
      {"no parameters", Json::Value(Json::objectValue), "a=1&skey="},
      {"request not an object", Json::Value(Json::arrayValue), "a=1&skey="},
      {"null parameters", Request("GET", Json::Value()), "a=1&q=&skey="},
      {"parameters not an object", Request("GET", Json::Value("text")), "a=1&q=&skey="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value out;
    EXPECT_EQ(BuildSignedApiRequest(c.request, {{u"a", u"1"}}, SharedApiTestPeer().public_key(), kConstant, &out), 1);
    EXPECT_EQ(out["q"].asString(), "");
    EXPECT_EQ(out["skey"].asString(), "");
    EXPECT_EQ(out["sign"].asString(), Md5(std::string(c.signed_pairs) + kConstant));
  }
}

Json::Value Data() {
  Json::Value data(Json::objectValue);
  data["uid"] = 42;
  data["nick"] = "\xE5\xB0\x8F\xE6\x98\x8E";
  return data;
}

TEST(ApiReply, SignedRepliesOfEveryTypeOpen) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  Json::Value with_skey = peer.SealReply(2, Data());
  with_skey["skey"] = with_skey["t_str"];
  with_skey.removeMember("t_str");
  Json::Value upper_case_sig = peer.SealReply(1, Data());
  std::string digest = Md5(upper_case_sig["data"].asString());
  std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
  upper_case_sig["sig"] = peer.SignPieces(digest);
  Json::Value errno_text = peer.SealReply(1, Data());
  errno_text["errno"] = "0";

  struct Case {
    const char* name;
    Json::Value reply;
    Json::Value data;
  };
  const Case cases[] = {
      {"type 1", peer.SealReply(1, Data()), Data()},
      {"type 2 with t_str", peer.SealReply(2, Data()), Data()},
      {"type 2 with skey", with_skey, Data()},
      {"type 0 keeps its text", peer.SealReply(0, Data()), Json::FastWriter().write(Data())},
      {"unknown type keeps its text", peer.SealReply(7, Data()), Json::FastWriter().write(Data())},
      {"upper-case digest", upper_case_sig, Data()},
      {"errno as text", errno_text, Data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value root;
    int error = -1;
    ASSERT_TRUE(ParseApiReply(ApiTestPeer::Text(c.reply), &root, peer.public_key(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(root["data"], c.data);
  }
}

TEST(ApiReply, TamperedCutAndUnsignedRepliesAreRefused) {
  const ApiTestPeer& peer = SharedApiTestPeer();
  const ApiTestPeer stranger(1024);
  auto edited = [&](int type, auto edit) {
    Json::Value reply = peer.SealReply(type, Data());
    edit(reply);
    return ApiTestPeer::Text(reply);
  };
  Json::Value other_data = Data();
  other_data["uid"] = 0;
  const std::string full = ApiTestPeer::Text(peer.SealReply(2, Data()));

  struct Case {
    const char* name;
    std::string text;
    int error;
  };
  const Case cases[] = {
      // Unsigned replies are refused whatever their type, type 0 included.
      {"unsigned type 0", R"({"errno": "0", "type": 0})", 0},
      {"unsigned type 0 with data", edited(0, [](Json::Value& r) { r.removeMember("sig"); }), 0},
      {"unsigned type 1", edited(1, [](Json::Value& r) { r.removeMember("sig"); }), 0},
      {"signature not a text", edited(1, [](Json::Value& r) { r["sig"] = 5; }), 0},
      {"signed by someone else",
       edited(1, [&](Json::Value& r) { r["sig"] = stranger.SignPieces(Md5(r["data"].asString())); }), 0},
      {"other data under the old signature",
       edited(1, [&](Json::Value& r) { r["data"] = peer.SealReply(1, other_data)["data"]; }), 0},
      {"type 0 text changed", edited(0, [](Json::Value& r) { r["data"] = r["data"].asString() + " "; }), 0},
      {"type 2 data cut",
       edited(2,
              [](Json::Value& r) {
                const std::string data = r["data"].asString();
                r["data"] = data.substr(0, data.size() - 8);
              }),
       0},
      {"type 2 key not from the service",
       edited(2,
              [&](Json::Value& r) {
                r["t_str"] =
                    stranger.SignPieces(R"({"iv": "AAAAAAAAAAAAAAAAAAAAAA==", "key": "AAAAAAAAAAAAAAAAAAAAAA=="})");
              }),
       0},
      {"type 2 without a key", edited(2, [](Json::Value& r) { r.removeMember("t_str"); }), 0},
      {"signed empty data",
       edited(0,
              [&](Json::Value& r) {
                r["data"] = "";
                peer.Resign(&r);
              }),
       0},
      {"data not a text", edited(0, [](Json::Value& r) { r["data"] = Json::Value(Json::objectValue); }), 0},
      {"type 1 that is no JSON",
       edited(1,
              [&](Json::Value& r) {
                r["data"] = peer.SignPieces("not json");
                peer.Resign(&r);
              }),
       0},
      {"error number", R"({"errno": 5})", 5},
      {"error number as text", R"({"errno": "5", "type": 0})", 5},
      {"reply cut short", full.substr(0, full.size() / 2), 0},
      {"not JSON", "<html>", 0},
      {"not an object", "[1, 2]", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value root;
    int error = 0;
    EXPECT_FALSE(ParseApiReply(c.text, &root, peer.public_key(), &error));
    EXPECT_EQ(error, c.error);
    Json::Value parsed;
    if (Json::Reader().parse(c.text, parsed) && parsed.isObject()) {
      EXPECT_EQ(root, parsed);  // "data" as it came
    }
  }
}

}  // namespace
