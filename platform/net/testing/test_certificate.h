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

}  // namespace vq::net::testing
