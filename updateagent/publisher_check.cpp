#include "updateagent/publisher_check.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/fd/file.h"
#include "platform/fd/unique_fd.h"
#include "platform/text/utf.h"
#include "updateagent/cab_signature.h"
#include "updateagent/update_service_settings.h"

namespace {

constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kCabinetDataOid[] = "1.3.6.1.4.1.311.2.1.25";
constexpr size_t kMaxDisplayName = 510;

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

bool Fail(std::string* reason, const char* text) {
  if (reason)
    *reason = text;
  return false;
}

// One DER element at `p` (of `length` bytes): its content, and where the
// next element begins. Indefinite lengths are refused.
struct Element {
  int tag = 0;
  const uint8_t* begin = nullptr;  // the element's header
  const uint8_t* content = nullptr;
  long content_length = 0;
  const uint8_t* end = nullptr;
};

bool ReadElement(const uint8_t* p, long length, Element* out) {
  const uint8_t* cursor = p;
  long content_length = 0;
  int tag = 0, cls = 0;
  const int flags = ASN1_get_object(&cursor, &content_length, &tag, &cls, length);
  if ((flags & 0x80) || flags == 0x21 || cls != V_ASN1_UNIVERSAL)
    return false;
  *out = Element{tag, p, cursor, content_length, cursor + content_length};
  return true;
}

std::string OidText(const Element& element) {
  const uint8_t* p = element.begin;
  Owned<ASN1_OBJECT, ASN1_OBJECT_free> object(d2i_ASN1_OBJECT(nullptr, &p, element.end - element.begin));
  char text[128];
  if (!object || OBJ_obj2txt(text, sizeof text, object.get(), 1) <= 0)
    return {};
  return text;
}

int OidNid(const Element& element) {
  const uint8_t* p = element.begin;
  Owned<ASN1_OBJECT, ASN1_OBJECT_free> object(d2i_ASN1_OBJECT(nullptr, &p, element.end - element.begin));
  return object ? OBJ_obj2nid(object.get()) : NID_undef;
}

struct IndirectData {
  const uint8_t* signed_content = nullptr;  // the SEQUENCE's content octets
  long signed_length = 0;
  int digest_nid = NID_undef;
  std::vector<uint8_t> digest;
};

// SEQUENCE { SEQUENCE { OID type, ANY }, SEQUENCE { SEQUENCE { OID, ANY }, OCTET STRING } }
bool ParseIndirectData(const uint8_t* der, long length, IndirectData* out, std::string* reason) {
  Element outer, data, type, message_digest, algorithm, algorithm_oid, digest;
  if (!ReadElement(der, length, &outer) || outer.tag != V_ASN1_SEQUENCE ||
      !ReadElement(outer.content, outer.content_length, &data) || data.tag != V_ASN1_SEQUENCE ||
      !ReadElement(data.content, data.content_length, &type) || type.tag != V_ASN1_OBJECT ||
      !ReadElement(data.end, outer.end - data.end, &message_digest) || message_digest.tag != V_ASN1_SEQUENCE ||
      !ReadElement(message_digest.content, message_digest.content_length, &algorithm) ||
      algorithm.tag != V_ASN1_SEQUENCE || !ReadElement(algorithm.content, algorithm.content_length, &algorithm_oid) ||
      algorithm_oid.tag != V_ASN1_OBJECT || !ReadElement(algorithm.end, message_digest.end - algorithm.end, &digest) ||
      digest.tag != V_ASN1_OCTET_STRING)
    return Fail(reason, "malformed indirect data");
  if (OidText(type) != kCabinetDataOid)
    return Fail(reason, "the signature is not for a cabinet");
  out->signed_content = outer.content;
  out->signed_length = outer.content_length;
  out->digest_nid = OidNid(algorithm_oid);
  out->digest.assign(digest.content, digest.content + digest.content_length);
  return true;
}

const EVP_MD* AcceptedDigest(int nid) {
  switch (nid) {
    case NID_sha256: return EVP_sha256();
    case NID_sha384: return EVP_sha384();
    case NID_sha512: return EVP_sha512();
    default: return nullptr;  // MD5 and SHA-1 no longer bind a file to its signature
  }
}

int AcceptExpired(int ok, X509_STORE_CTX* context) {
  if (!ok && X509_STORE_CTX_get_error(context) == X509_V_ERR_CERT_HAS_EXPIRED) {
    X509_STORE_CTX_set_error(context, X509_V_OK);
    return 1;
  }
  return ok;
}

bool ChainIsTrusted(X509* signer, STACK_OF(X509) * carried, const std::string& authorities, std::string* reason) {
  Owned<X509_STORE, X509_STORE_free> store(X509_STORE_new());
  if (!store || authorities.empty() || X509_STORE_load_file(store.get(), authorities.c_str()) != 1)
    return Fail(reason, "no trusted authorities");
  X509_STORE_set_verify_cb(store.get(), AcceptExpired);
  Owned<X509_STORE_CTX, X509_STORE_CTX_free> context(X509_STORE_CTX_new());
  if (!context || X509_STORE_CTX_init(context.get(), store.get(), signer, carried) != 1)
    return Fail(reason, "no verification context");
  if (X509_verify_cert(context.get()) != 1)
    return Fail(reason, "the signer does not chain to a trusted authority");
  if (!(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN))
    return Fail(reason, "the signer may not sign code");
  return true;
}

// Common name, else organisational unit, else organisation, else e-mail.
std::u16string DisplayName(X509* certificate) {
  const X509_NAME* subject = X509_get_subject_name(certificate);
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    const int index = X509_NAME_get_index_by_NID(subject, nid, -1);
    if (index < 0)
      continue;
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length < 0)
      return {};
    std::u16string name = vq::text::from_utf8(std::string_view(reinterpret_cast<char*>(utf8), length));
    OPENSSL_free(utf8);
    return name;
  }
  return {};
}

// The signature over `content` verifies, and its signer is a listed
// publisher of a trusted chain.
bool SignedByPublisher(PKCS7* p7, BIO* content, const PublisherPolicy& policy, std::string* reason) {
  if (!content || PKCS7_verify(p7, nullptr, nullptr, content, nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
    return Fail(reason, "the signature does not verify");
  auto free_list = [](STACK_OF(X509) * list) { sk_X509_free(list); };
  std::unique_ptr<STACK_OF(X509), decltype(free_list)> signers(PKCS7_get0_signers(p7, nullptr, 0), free_list);
  X509* signer = signers && sk_X509_num(signers.get()) > 0 ? sk_X509_value(signers.get(), 0) : nullptr;
  if (!signer)
    return Fail(reason, "no signer certificate");
  if (!ChainIsTrusted(signer, p7->d.sign->cert, policy.authorities_file, reason))
    return false;
  const std::u16string name = DisplayName(signer);
  if (name.empty() || name.size() > kMaxDisplayName)
    return Fail(reason, "unreadable signer name");
  if (!IsListedPublisher(name, policy.publishers))
    return Fail(reason, "the signer is not a listed publisher");
  return true;
}

}  // namespace

bool IsListedPublisher(std::u16string_view name, const std::vector<std::u16string>& publishers) {
  return std::any_of(publishers.begin(), publishers.end(), [name](const std::u16string& publisher) {
    return vq::text::equals_ignore_ascii_case(name, publisher);
  });
}

bool CheckPublisherSignature(const std::u16string& path, const PublisherPolicy& policy, std::string* reason) {
  const vq::platform::Result<vq::platform::UniqueFd> fd = vq::platform::open_for_reading(vq::text::to_utf8(path), true);
  if (!fd)
    return Fail(reason, "cannot open the file");
  CabSignatureLocation location;
  std::vector<uint8_t> blob;
  if (!LocateCabSignature(fd->get(), &location, reason))
    return false;
  if (!ReadCabSignature(fd->get(), location, &blob))
    return Fail(reason, "unreadable signature");
  const uint8_t* p = blob.data();
  Owned<PKCS7, PKCS7_free> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(blob.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents)
    return Fail(reason, "no signed data");
  PKCS7* inner = p7->d.sign->contents;
  char type[64];
  if (OBJ_obj2txt(type, sizeof type, inner->type, 1) <= 0 || std::strcmp(type, kIndirectDataOid) != 0 ||
      !inner->d.other || inner->d.other->type != V_ASN1_SEQUENCE || !inner->d.other->value.sequence)
    return Fail(reason, "no indirect data");
  const ASN1_STRING* sequence = inner->d.other->value.sequence;
  IndirectData data;
  if (!ParseIndirectData(ASN1_STRING_get0_data(sequence), ASN1_STRING_length(sequence), &data, reason))
    return false;
  const EVP_MD* md = AcceptedDigest(data.digest_nid);
  if (!md)
    return Fail(reason, "digest algorithm not accepted");
  std::vector<uint8_t> digest;
  if (!CabDigest(fd->get(), location, md, &digest))
    return Fail(reason, "unreadable cabinet");
  if (digest != data.digest)
    return Fail(reason, "the cabinet does not match its signature");
  Owned<BIO, BIO_free_all> content(BIO_new_mem_buf(data.signed_content, static_cast<int>(data.signed_length)));
  return SignedByPublisher(p7.get(), content.get(), policy, reason);
}

bool CheckDetachedPublisherSignature(const std::u16string& path, const std::vector<uint8_t>& signature,
                                     const PublisherPolicy& policy, std::string* reason) {
  if (signature.empty() || signature.size() > kMaxCabSignatureBytes)
    return Fail(reason, "no signature");
  const uint8_t* p = signature.data();
  Owned<PKCS7, PKCS7_free> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(signature.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !PKCS7_get_detached(p7.get()))
    return Fail(reason, "no detached signed data");
  STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(p7.get());
  if (!infos || sk_PKCS7_SIGNER_INFO_num(infos) != 1)
    return Fail(reason, "not one signer");
  X509_ALGOR* digest = nullptr;
  PKCS7_SIGNER_INFO_get0_algs(sk_PKCS7_SIGNER_INFO_value(infos, 0), nullptr, &digest, nullptr);
  if (!digest || !AcceptedDigest(OBJ_obj2nid(digest->algorithm)))
    return Fail(reason, "digest algorithm not accepted");
  const vq::platform::Result<vq::platform::UniqueFd> fd = vq::platform::open_for_reading(vq::text::to_utf8(path), true);
  if (!fd)
    return Fail(reason, "cannot open the file");
  Owned<BIO, BIO_free_all> content(BIO_new_fd(fd->get(), BIO_NOCLOSE));
  return SignedByPublisher(p7.get(), content.get(), policy, reason);
}

bool CheckPublisherSignature(const std::u16string& path, const PublisherPolicy& policy) {
  return CheckPublisherSignature(path, policy, nullptr);
}

PublisherPolicy CurrentPublisherPolicy() {
  UpdateServiceSettings settings = LoadUpdateServiceSettings();
  return PublisherPolicy{std::move(settings.publishers), std::move(settings.publisher_authorities)};
}
