#include "updateagent/publisher_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "updateagent/testing/cab_fixtures.h"

namespace {

using namespace update_testing;
using vq::text::from_utf8;

const std::vector<CabMember> kMembers = {{"a.txt", "alpha"}, {"sub/b.txt", std::string(5000, 'b')}};

class PublisherCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Signers().authority.empty()); }

  std::string Signed(const std::string& name, Signer signer, const std::string& digest = "sha256") {
    const std::string plain = MakeCabinet(temp_ / (name + ".plain"), kMembers);
    const std::string path = temp_ / name;
    EXPECT_TRUE(SignCabinet(plain, path, signer, digest));
    return path;
  }
  PublisherPolicy Policy(const std::string& authority = Signers().authority) const {
    return PublisherPolicy{{u"Some Other Ltd.", from_utf8(kTestPublisher)}, authority};
  }
  std::string Check(const std::string& path, const PublisherPolicy& policy) {
    std::string reason;
    return CheckPublisherSignature(from_utf8(path), policy, &reason) ? "ok" : reason;
  }

  vq::platform::ScopedTempFolder temp_;
};

TEST_F(PublisherCheckTest, ACabinetSignedByAListedPublisherPassesAsTheSigningToolSays) {
  const std::string path = Signed("good.cab", Signer::kPublisher);
  EXPECT_EQ(Check(path, Policy()), "ok");
  EXPECT_TRUE(RunQuietly({}, {"osslsigncode", "verify", "-CAfile", Signers().authority, "-in", path}));
}

TEST_F(PublisherCheckTest, ExpiredCertificatesAndNameCasePass) {
  EXPECT_EQ(Check(Signed("expired.cab", Signer::kExpired), Policy()), "ok");
  PublisherPolicy shouting = Policy();
  shouting.publishers = {u"VAULTIQ TEST PUBLISHER"};
  EXPECT_EQ(Check(Signed("case.cab", Signer::kPublisher), shouting), "ok");
}

TEST(PublisherName, OnlyASCIICaseMayDiffer) {
  const std::vector<std::u16string> publishers = {u"Corvix Software Co., Ltd.", u"Kestrel Link Inc."};
  struct Case {
    const char* name;
    std::u16string_view signer;
    bool listed;
  };
  const Case cases[] = {
      {"as listed", u"Corvix Software Co., Ltd.", true},
      {"other ASCII case", u"CORVIX software CO., LTD.", true},
      {"the second entry", u"kestrel link inc.", true},
      {"long s for s", u"Corvix \u017Foftware Co., Ltd.", false},
      {"Kelvin sign for K", u"\u212Aestrel Link Inc.", false},
      {"dotless i for i", u"Kestrel L\u0131nk Inc.", false},
      {"dotted capital I for I", u"CORV\u0130X SOFTWARE CO., LTD.", false},
      {"a prefix", u"Corvix Software", false},
      {"empty", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsListedPublisher(c.signer, publishers), c.listed);
  }
}

TEST_F(PublisherCheckTest, ASignerNameThatOnlyUnicodeFoldsToAListedOneIsRefused) {
  const std::string path = Signed("good.cab", Signer::kPublisher);
  PublisherPolicy look_alike = Policy();
  look_alike.publishers = {u"Vaultiq Te\u017Ft Publi\u017Fher"};
  EXPECT_EQ(Check(path, look_alike), "the signer is not a listed publisher");
}

TEST_F(PublisherCheckTest, WhatIsRefused) {
  const std::string good = Signed("good.cab", Signer::kPublisher);
  const std::string tampered = temp_ / "tampered.cab";
  std::string bytes = vq::platform::read_whole_file(good);
  bytes[0x60] = static_cast<char>(bytes[0x60] ^ 1);  // a byte of the file entries
  ASSERT_TRUE(WriteFileText(tampered, bytes));
  const std::string cut = temp_ / "cut.cab";
  ASSERT_TRUE(WriteFileText(cut, vq::platform::read_whole_file(good).substr(0, bytes.size() - 8)));
  const std::string broken_signature = temp_ / "broken.cab";
  ASSERT_TRUE(WriteFileText(broken_signature, vq::platform::read_whole_file(good)));
  // Inside the signer's signature value, near the end of the blob.
  ASSERT_TRUE(FlipByteFromEnd(broken_signature, 20));

  struct Case {
    const char* name;
    std::string path;
    std::string authority;
    std::string reason;
  };
  const Case cases[] = {
      {"unsigned", MakeCabinet(temp_ / "plain.cab", kMembers), Signers().authority, "no signature reserve"},
      {"missing", temp_ / "missing.cab", Signers().authority, "cannot open the file"},
      {"other publisher", Signed("other.cab", Signer::kOtherName), Signers().authority,
       "the signer is not a listed publisher"},
      {"not for code", Signed("server.cab", Signer::kServerOnly), Signers().authority, "the signer may not sign code"},
      {"self-signed", Signed("self.cab", Signer::kSelfSigned), Signers().authority,
       "the signer does not chain to a trusted authority"},
      {"untrusted authority", good, Signers().other_authority, "the signer does not chain to a trusted authority"},
      {"no authority file", good, temp_ / "none.pem", "no trusted authorities"},
      {"SHA-1", Signed("sha1.cab", Signer::kPublisher, "sha1"), Signers().authority, "digest algorithm not accepted"},
      {"changed after signing", tampered, Signers().authority, "the cabinet does not match its signature"},
      {"cut short", cut, Signers().authority, "signature outside the file"},
      {"broken signature", broken_signature, Signers().authority, "the signature does not verify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.path, Policy(c.authority)), c.reason);
  }
}

}  // namespace
