#include "platform/net/testing/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/fd/unique_fd.h"
#include "platform/net/testing/test_certificate.h"

namespace vq::net::testing {

using vq::platform::UniqueFd;

namespace {

constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 64 * 1024 * 1024;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// One accepted connection, plain or TLS.
class Connection {
 public:
  Connection(UniqueFd fd, SSL* ssl) : fd_(std::move(fd)), ssl_(ssl) {}
  ~Connection() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  int fd() const { return fd_.get(); }
  long read(char* buffer, size_t size) {
    if (ssl_) {
      int n = SSL_read(ssl_, buffer, static_cast<int>(size));
      return n > 0 ? n : -1;
    }
    ssize_t n = ::recv(fd_.get(), buffer, size, 0);
    return n > 0 ? n : -1;
  }
  bool write(std::string_view data) {
    while (!data.empty()) {
      long n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 20)))
                    : ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  UniqueFd fd_;
  SSL* ssl_;
};

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
  size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    size_t start = at + 2;
    size_t end = head.find("\r\n", start);
    std::string_view line(head.data() + start, (end == std::string::npos ? head.size() : end) - start);
    size_t colon = line.find(':');
    if (colon != std::string_view::npos && iequals(line.substr(0, colon), name))
      return std::string(trim(line.substr(colon + 1)));
    at = end;
  }
  return {};
}

struct TestHttpServer::Impl {
  struct Listener {
    UniqueFd fd;
    std::string address;
  };

  bool tls = false;
  SSL_CTX* ssl_ctx = nullptr;
  std::vector<Listener> listeners;
  UniqueFd stop_event;  // readable once the server stops
  std::thread acceptor;

  mutable std::mutex mu;
  std::map<std::string, HttpHandler> handlers;
  std::vector<HttpRequest> requests;
  std::vector<std::thread> connections;
  size_t stalled = 0;
  std::condition_variable stall_reached;

  ~Impl() {
    if (stop_event.valid()) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(stop_event.get(), &one, sizeof one);
    }
    if (acceptor.joinable())
      acceptor.join();
    std::vector<std::thread> running;
    {
      std::lock_guard lock(mu);
      running.swap(connections);
    }
    for (std::thread& t : running)
      t.join();
    if (ssl_ctx)
      SSL_CTX_free(ssl_ctx);
  }

  void accept_loop() {
    std::vector<pollfd> fds;
    fds.push_back({stop_event.get(), POLLIN, 0});
    for (const Listener& l : listeners)
      fds.push_back({l.fd.get(), POLLIN, 0});
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
        return;
      if (fds[0].revents)
        return;
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN))
          continue;
        UniqueFd client(::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid())
          continue;
        std::string address = listeners[i - 1].address;
        std::lock_guard lock(mu);
        connections.emplace_back([this, fd = std::move(client), address]() mutable { serve(std::move(fd), address); });
      }
    }
  }

  // Waits until the client closes its side or the server stops.
  void hold(int fd) {
    pollfd fds[2] = {{fd, POLLIN | POLLRDHUP, 0}, {stop_event.get(), POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
  }

  bool read_request(Connection& c, HttpRequest* request) {
    std::string data;
    char buffer[16384];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      if (data.size() > kMaxHead)
        return false;
      long n = c.read(buffer, sizeof buffer);
      if (n <= 0)
        return false;
      data.append(buffer, static_cast<size_t>(n));
    }
    request->head = data.substr(0, end + 2);
    std::string_view line(request->head.data(), request->head.find("\r\n"));
    size_t space = line.find(' ');
    size_t second = line.find(' ', space + 1);
    if (space == std::string_view::npos || second == std::string_view::npos)
      return false;
    request->method = std::string(line.substr(0, space));
    request->target = std::string(line.substr(space + 1, second - space - 1));
    size_t length = std::strtoull(request->header("Content-Length").c_str(), nullptr, 10);
    if (length > kMaxBody)
      return false;
    if (iequals(request->header("Expect"), "100-continue") && !c.write("HTTP/1.1 100 Continue\r\n\r\n"))
      return false;
    request->body = data.substr(end + 4);
    while (request->body.size() < length) {
      long n = c.read(buffer, sizeof buffer);
      if (n <= 0)
        return false;
      request->body.append(buffer, static_cast<size_t>(n));
    }
    request->body.resize(std::min(request->body.size(), length));
    return true;
  }

  HttpResponse answer(const HttpRequest& request) {
    HttpHandler handler;
    {
      std::lock_guard lock(mu);
      requests.push_back(request);
      std::string path = request.target.substr(0, request.target.find('?'));
      if (auto it = handlers.find(path); it != handlers.end())
        handler = it->second;
    }
    if (!handler)
      return HttpResponse{404, "not found"};
    return handler(request);
  }

  void serve(UniqueFd fd, const std::string& address) {
    SSL* ssl = nullptr;
    if (tls) {
      ssl = SSL_new(ssl_ctx);
      if (!ssl)
        return;
      SSL_set_fd(ssl, fd.get());
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        ERR_clear_error();
        return;
      }
    }
    Connection c(std::move(fd), ssl);
    HttpRequest request;
    request.local_address = address;
    if (!read_request(c, &request))
      return;
    HttpResponse response = answer(request);
    if (response.mode == HttpResponse::Mode::Drop)
      return;
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    if (response.status != 204)
      head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers)
      head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!c.write(head))
      return;
    if (response.mode == HttpResponse::Mode::Whole) {
      c.write(response.body);
      return;
    }
    c.write(std::string_view(response.body).substr(0, response.sent));
    if (response.mode == HttpResponse::Mode::Stall) {
      {
        std::lock_guard lock(mu);
        ++stalled;
        stall_reached.notify_all();
      }
      hold(c.fd());
    }
  }
};

TestHttpServer::TestHttpServer(Options options) : impl_(std::make_unique<Impl>()) {
  // TLS writes to a client that has gone must fail, not end the test process.
  ::signal(SIGPIPE, SIG_IGN);
  impl_->tls = options.tls;
  if (options.tls) {
    const TestCertificates* certificates = test_certificates();
    impl_->ssl_ctx = certificates ? SSL_CTX_new(TLS_server_method()) : nullptr;
    if (!impl_->ssl_ctx || SSL_CTX_use_certificate(impl_->ssl_ctx, certificates->server_certificate) != 1 ||
        SSL_CTX_use_PrivateKey(impl_->ssl_ctx, certificates->server_key) != 1) {
      error_ = "no TLS context";
      return;
    }
  }
  port_ = options.port;
  for (const std::string& address : options.addresses) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port_);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd.get(), 64) != 0) {
      error_ = "cannot listen on " + address + ": " + std::strerror(errno);
      return;
    }
    socklen_t length = sizeof sa;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&sa), &length);
    port_ = ntohs(sa.sin_port);
    impl_->listeners.push_back({std::move(fd), address});
  }
  impl_->stop_event = UniqueFd(::eventfd(0, EFD_CLOEXEC));
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

TestHttpServer::~TestHttpServer() = default;

std::string TestHttpServer::url(std::string_view path, std::string_view address) const {
  return std::string(impl_->tls ? "https://" : "http://") + std::string(address) + ":" + std::to_string(port_) +
         std::string(path);
}

void TestHttpServer::Handle(const std::string& path, HttpResponse response) {
  Handle(path, [response](const HttpRequest&) { return response; });
}

void TestHttpServer::Handle(const std::string& path, HttpHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->handlers[path] = std::move(handler);
}

std::vector<HttpRequest> TestHttpServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

bool TestHttpServer::WaitForStalls(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mu);
  return impl_->stall_reached.wait_for(lock, timeout, [&] { return impl_->stalled >= count; });
}

RefusingPort::RefusingPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sa;
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length) == 0)
    port_ = ntohs(sa.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace vq::net::testing
