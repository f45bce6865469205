// Test support: the process's test certificate authority and the server
// certificate it signed (see test_http_server.h for the names it covers).
// Made on first use with OpenSSL, kept for the life of the process; any
// thread.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace vq::net::testing {

struct TestCertificates {
  std::string ca_file;  // PEM of the authority, for clients to trust
  X509* server_certificate = nullptr;
  EVP_PKEY* server_key = nullptr;
};

// Null when OpenSSL could not make them.
const TestCertificates* test_certificates();

// Adds the extension `nid` with its configuration text (as in OpenSSL's
// configuration files, "critical,CA:TRUE") to a certificate `issuer` signs.
bool add_certificate_extension(X509* cert, X509* issuer, int nid, const char* value);

}  // namespace vq::net::testing
