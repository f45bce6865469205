// Test support: an HTTP/1.1 server inside the test process, for the tests of
// everything that talks HTTP(S) through libZelNetBase (requests, downloads,
// usage events, installer statistics, update requests).
//
// The server listens on one or more loopback addresses (127.0.0.x), all on
// the same port, over plain HTTP or over TLS with a certificate made when the
// process first asks for one (test_certificate_authority): its CA is written
// to a PEM file that a test trusts through the CA-bundle setting. The server
// certificate names "localhost", "vaultiq.test", "*.vaultiq.test" and the
// addresses 127.0.0.1-127.0.0.8.
//
// Each path answers with a fixed response or a handler's; other paths get
// 404. A response can be whole, cut short after some body bytes (the
// connection closes), stalled after some body bytes (held until the client
// gives up or the server stops), or dropped without a byte. Every request is
// recorded with its raw head, so tests can check the exact bytes sent.
//
// One connection per request ("Connection: close"); each connection runs on
// its own thread, so a stalled response never holds up another. Handlers run
// on those threads. Destroying the server wakes stalled responses, closes
// every socket and joins every thread. Making a server ignores SIGPIPE in
// the test process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq::net::testing {

struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string head;    // request line and headers, as received
  std::string body;
  std::string local_address;  // which of the server's addresses took it
  // The first header of that name (compared ignoring ASCII case), its value
  // without surrounding blanks; empty when absent.
  std::string header(std::string_view name) const;
};

struct HttpResponse {
  enum class Mode {
    Whole,     // the whole body
    Truncate,  // `sent` body bytes, then the connection closes
    Stall,     // `sent` body bytes, then nothing until the client leaves
    Drop,      // the connection closes without an answer
  };
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Mode mode = Mode::Whole;
  size_t sent = 0;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class TestHttpServer {
 public:
  struct Options {
    std::vector<std::string> addresses{"127.0.0.1"};
    bool tls = false;
    uint16_t port = 0;  // 0: a free port
  };

  TestHttpServer() : TestHttpServer(Options{}) {}
  explicit TestHttpServer(Options options);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // False when a socket could not be set up; the reason is in error().
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  // "http(s)://address:port" + path.
  std::string url(std::string_view path, std::string_view address = "127.0.0.1") const;

  void Handle(const std::string& path, HttpResponse response);
  void Handle(const std::string& path, HttpHandler handler);

  std::vector<HttpRequest> requests() const;
  // Waits until `count` responses have reached their stall (or the time
  // has passed); true when they have.
  bool WaitForStalls(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  uint16_t port_ = 0;
};

// The PEM file of the certificate authority that signed the servers'
// certificate; made once per process in a private temporary folder.
const std::string& test_certificate_authority();

// A loopback port where connections are refused (bound, never listening),
// kept that way while the object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace vq::net::testing
