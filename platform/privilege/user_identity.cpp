#include "platform/privilege/user_identity.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace vq::platform {

namespace {

// A decimal user id; "4294967295" ((uid_t)-1) is the "not set" login id.
std::optional<uid_t> parse_uid(const std::string& text) {
  if (text.empty() || text.size() > 10)
    return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value >= static_cast<uid_t>(-1))
    return std::nullopt;
  return static_cast<uid_t>(value);
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

uid_t effective_user_id() { return ::geteuid(); }

std::optional<UserIdentity> lookup_user(uid_t uid) {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (error != 0 || !found)
    return std::nullopt;
  UserIdentity user;
  user.uid = found->pw_uid;
  user.gid = found->pw_gid;
  user.name = found->pw_name ? found->pw_name : "";
  user.home = found->pw_dir ? found->pw_dir : "";
  int count = 32;
  for (;;) {
    user.groups.resize(static_cast<size_t>(count));
    int capacity = count;
    if (::getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count) >= 0) {
      user.groups.resize(static_cast<size_t>(count));
      break;
    }
    if (capacity >= 65536) {
      user.groups = {user.gid};  // the primary group at least
      break;
    }
    count = count > capacity ? count : capacity * 2;
  }
  return user;
}

SessionUserSources read_session_user_sources() {
  SessionUserSources sources;
  std::ifstream in("/proc/self/loginuid");
  std::getline(in, sources.login_uid);
  sources.pkexec_uid = env_text("PKEXEC_UID");
  sources.sudo_uid = env_text("SUDO_UID");
  return sources;
}

std::optional<UserIdentity> session_user(const SessionUserSources& sources) {
  for (const std::string* text : {&sources.login_uid, &sources.pkexec_uid, &sources.sudo_uid}) {
    if (std::optional<uid_t> uid = parse_uid(*text)) {
      if (std::optional<UserIdentity> user = lookup_user(*uid))
        return user;
    }
  }
  return std::nullopt;
}

std::optional<UserIdentity> session_user() { return session_user(read_session_user_sources()); }

}  // namespace vq::platform
