// The telemetry library's binding to libZelNetBase (platform/zel/zel_net.h)
// and the one request it makes: an HTTPS POST of an event's JSON.
//
// NetBaseClient loads libZelNetBase from the program folder on the first
// Init, counting users; the last Release runs libcurl's global clean-up and
// unloads it, so a later Init loads it afresh. A failed load is not kept:
// the next Init tries again. Init and Release may come from any thread.
//
// Post runs on the calling thread (the upload thread) with one handle of its
// own: certificate checks on, no proxy, "Content-Type: application/json",
// never verbose (the body would reach the log), and when a resolve entry is
// given the host's connections go to that address. The body comes back
// neither to the caller nor into memory: only the status counts. When the
// abort flag is set the transfer ends at libcurl's next progress call, so a
// stop never waits for a slow service.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/module/module.h"
#include "platform/zel/zel_abi.h"
#include "platform/zel/zel_net.h"

namespace vq::telemetry {

// Times of one request: seconds as libcurl measures them, and how long the
// body took to go out, in milliseconds.
struct PostTimings {
  double name_lookup = 0;
  double connect = 0;
  double app_connect = 0;
  double start_transfer = 0;
  double total = 0;
  uint32_t upload_ms = 0;
};

struct PostResult {
  // The HTTP status, or libcurl's result code when the request failed below
  // HTTP (2 without the library).
  long code = CURLE_FAILED_INIT;
  PostTimings timings;
  bool delivered() const { return code == 200; }
};

// What sends one request; tests give scripted answers.
class Poster {
 public:
  virtual ~Poster() = default;
  // `resolve` is empty for plain name resolution, else "host:port:address".
  virtual PostResult Post(const std::string& url, const std::string& body, const std::string& resolve) = 0;
};

class NetBaseClient final : public Poster {
 public:
  struct Limits {
    long timeout_ms = 20000;
    long connect_timeout_ms = 10000;
  };

  explicit NetBaseClient(const std::atomic<bool>* abort = nullptr) : abort_(abort) {}
  ~NetBaseClient() override;
  NetBaseClient(const NetBaseClient&) = delete;
  NetBaseClient& operator=(const NetBaseClient&) = delete;

  // True when libZelNetBase is loaded and ready; each true answer is one
  // user to Release.
  bool Init();
  void Release();
  bool loaded() const;

  void set_limits(Limits limits) { limits_ = limits; }
  PostResult Post(const std::string& url, const std::string& body, const std::string& resolve) override;

 private:
  static int OnProgress(void* self, double, double, double upload_total, double uploaded);
  CURLcode Configure(CURL* handle, const std::string& url, const std::string& body, curl_slist* resolve,
                     curl_slist* headers);
  ZelNetTable Table() const;

  mutable std::mutex lock_;
  int users_ = 0;
  platform::Module module_;
  std::array<void*, kZelExportSlots> table_{};
  const std::atomic<bool>* abort_;
  Limits limits_;
  // Written by the progress callback of the request in flight.
  uint64_t upload_done_ms_ = 0;
};

}  // namespace vq::telemetry
