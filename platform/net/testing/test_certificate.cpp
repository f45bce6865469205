#include "platform/net/testing/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/net/testing/test_http_server.h"

namespace vq::net::testing {

namespace {

constexpr const char* kServerNames =
    "DNS:localhost,DNS:vaultiq.test,DNS:*.vaultiq.test,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,IP:127.0.0.4,"
    "IP:127.0.0.5,IP:127.0.0.6,IP:127.0.0.7,IP:127.0.0.8";

// A certificate for `key` named `common_name`, signed by `issuer_key` (its
// own when `issuer` is null: self-signed).
X509* make_certificate(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key) {
  X509* cert = X509_new();
  if (!cert)
    return nullptr;
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  bool ok = add_certificate_extension(cert, signer, NID_subject_key_identifier, "hash");
  if (issuer) {
    ok = ok && add_certificate_extension(cert, signer, NID_authority_key_identifier, "keyid:always") &&
         add_certificate_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
         add_certificate_extension(cert, signer, NID_key_usage, "critical,digitalSignature") &&
         add_certificate_extension(cert, signer, NID_ext_key_usage, "serverAuth") &&
         add_certificate_extension(cert, signer, NID_subject_alt_name, kServerNames);
  } else {
    ok = ok && add_certificate_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
         add_certificate_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  if (!ok || X509_sign(cert, issuer_key, EVP_sha256()) <= 0) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

struct Store {
  TestCertificates certificates;
  std::string folder;
  bool made = false;

  Store() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vq-test-ca-XXXXXX";
    if (!mkdtemp(pattern.data()))
      return;
    folder = pattern;
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* server_key = EVP_EC_gen("P-256");
    X509* ca = ca_key ? make_certificate(ca_key, "Vaultiq Test CA", 1, nullptr, ca_key) : nullptr;
    X509* server = ca && server_key ? make_certificate(server_key, "localhost", 2, ca, ca_key) : nullptr;
    std::string file = folder + "/ca.pem";
    FILE* out = server ? std::fopen(file.c_str(), "w") : nullptr;
    const bool written = out && PEM_write_X509(out, ca) == 1;
    if (out)
      std::fclose(out);
    X509_free(ca);
    EVP_PKEY_free(ca_key);
    if (!written) {
      X509_free(server);
      EVP_PKEY_free(server_key);
      return;
    }
    certificates = {file, server, server_key};
    made = true;
  }
  ~Store() {
    X509_free(certificates.server_certificate);
    EVP_PKEY_free(certificates.server_key);
    std::error_code ignored;
    if (!folder.empty())
      std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

bool add_certificate_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext)
    return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

const TestCertificates* test_certificates() {
  static Store store;
  return store.made ? &store.certificates : nullptr;
}

const std::string& test_certificate_authority() {
  static const std::string none;
  const TestCertificates* certificates = test_certificates();
  return certificates ? certificates->ca_file : none;
}

}  // namespace vq::net::testing
