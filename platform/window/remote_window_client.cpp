// The asking side of remote_window.h: one connection per request.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/message_ids.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_wire.h"

namespace vq::win {

namespace {

using vq::platform::Deadline;
using namespace remote;

// How long one serving process may take to answer a plain request, and the
// time a copy may take beyond its own time-out to travel both ways.
constexpr auto kAnswerWait = std::chrono::milliseconds(2000);
constexpr auto kTransferWait = std::chrono::milliseconds(500);

std::optional<std::vector<uint8_t>> transact(int32_t pid, Kind kind, const PayloadWriter& request, Deadline deadline) {
  const std::string path = socket_path_for(pid);
  if (path.empty())
    return std::nullopt;
  vq::platform::Connection c = vq::platform::connect_user_socket(path, deadline);
  if (c.status == vq::platform::ConnectStatus::refused) {
    vq::platform::remove_stale_socket(path);
    return std::nullopt;
  }
  if (c.status != vq::platform::ConnectStatus::connected)
    return std::nullopt;
  const auto code = static_cast<uint32_t>(kind);
  if (!write_frame(c.fd.get(), code, request.data(), deadline))
    return std::nullopt;
  return read_frame(c.fd.get(), code | kReplyBit, deadline);
}

// Process ids of the sockets in the folder, the caller's own left out.
std::vector<int32_t> serving_processes() {
  std::vector<int32_t> pids;
  const std::string folder = socket_folder();
  DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (dir == nullptr)
    return pids;
  const int32_t self = static_cast<int32_t>(::getpid());
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (e->d_name[0] >= '1' && e->d_name[0] <= '9' && *end == '\0' && pid > 0 && pid <= 0x7FFFFFFF && pid != self)
      pids.push_back(static_cast<int32_t>(pid));
  }
  ::closedir(dir);
  return pids;
}

}  // namespace

RemoteWindow find_remote_window(const char16_t* class_name, const char16_t* title) {
  PayloadWriter request;
  request.text(class_name).text(title);
  for (int32_t pid : serving_processes()) {
    auto reply = transact(pid, Kind::find, request, vq::platform::deadline_after(kAnswerWait));
    if (!reply)
      continue;
    PayloadReader in(*reply);
    const uint64_t handle = in.u64();
    if (in.ok() && handle != 0)
      return RemoteWindow{pid, handle};
  }
  return {};
}

std::optional<RemoteWindowState> remote_window_state(const RemoteWindow& window) {
  if (!window)
    return std::nullopt;
  auto reply =
      transact(window.pid, Kind::state, PayloadWriter().u64(window.handle), vq::platform::deadline_after(kAnswerWait));
  if (!reply)
    return std::nullopt;
  PayloadReader in(*reply);
  const uint32_t flags = in.u32();
  if (!in.ok() || !(flags & kStateExists))
    return std::nullopt;
  return RemoteWindowState{(flags & kStateVisible) != 0, (flags & kStateIconic) != 0};
}

bool remote_show_window(const RemoteWindow& window, int32_t command) {
  if (!window)
    return false;
  auto reply = transact(window.pid, Kind::show, PayloadWriter().u64(window.handle).u32(static_cast<uint32_t>(command)),
                        vq::platform::deadline_after(kAnswerWait * 2));
  if (!reply)
    return false;
  PayloadReader in(*reply);
  return in.u32() == 1 && in.ok();
}

bool remote_post_message(const RemoteWindow& window, uint32_t message, WParam wparam, LParam lparam) {
  if (!window || message < WM_USER)
    return false;
  PayloadWriter request;
  request.u64(window.handle).u32(message).u64(wparam).i64(lparam);
  auto reply = transact(window.pid, Kind::post, request, vq::platform::deadline_after(kAnswerWait));
  if (!reply)
    return false;
  PayloadReader in(*reply);
  return in.u32() == 1 && in.ok();
}

bool remote_send_copy_data(const RemoteWindow& window, uintptr_t dw_data, std::span<const uint8_t> bytes,
                           uint32_t timeout_ms, LResult* result) {
  if (result)
    *result = 0;
  if (!window || bytes.size() > kMaxCopyDataBytes)
    return false;
  PayloadWriter request;
  request.u64(window.handle).u64(dw_data).u32(timeout_ms).bytes(bytes);
  const Deadline deadline = vq::platform::deadline_after(std::chrono::milliseconds(timeout_ms) + kTransferWait);
  auto reply = transact(window.pid, Kind::copy_data, request, deadline);
  if (!reply)
    return false;
  PayloadReader in(*reply);
  const uint32_t status = in.u32();
  const int64_t answer = in.i64();
  if (!in.ok() || status != static_cast<uint32_t>(CopyStatus::delivered))
    return false;
  if (result)
    *result = static_cast<LResult>(answer);
  return true;
}

}  // namespace vq::win
