// Who a process runs as, and who the desktop session belongs to, in place of
// the elevation state of a process token and the token of the desktop shell.
//
// "Elevated" means an effective user id of 0. The session's user is the
// user who logged in, even when this process was started through sudo or
// pkexec: the audit login id (/proc/self/loginuid, which a process cannot
// change for itself), else the id pkexec leaves in PKEXEC_UID, else the id
// sudo leaves in SUDO_UID. Only a user the password database knows counts.
//
// Any thread; nothing is cached (the sources are read on each call).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vq::platform {

struct UserIdentity {
  uid_t uid = 0;
  gid_t gid = 0;              // primary group
  std::vector<gid_t> groups;  // supplementary groups, the primary one included
  std::string name;
  std::string home;
};

// The effective user id is 0.
bool running_as_root();
// The user the process acts as (its effective user id).
uid_t effective_user_id();

// The password database's entry for `uid` with its group list; nullopt when
// there is none.
[[nodiscard]] std::optional<UserIdentity> lookup_user(uid_t uid);

// The texts the session's user is read from.
struct SessionUserSources {
  std::string login_uid;   // content of /proc/self/loginuid ("4294967295": none)
  std::string pkexec_uid;  // PKEXEC_UID
  std::string sudo_uid;    // SUDO_UID
};
SessionUserSources read_session_user_sources();

// The first of the sources that names a known user; nullopt when none does.
[[nodiscard]] std::optional<UserIdentity> session_user(const SessionUserSources& sources);
[[nodiscard]] std::optional<UserIdentity> session_user();

}  // namespace vq::platform
