// The user's runtime folder: where the product's per-user sockets and shared
// memory live, in place of the session-wide namespaces of named objects.
//
//   $XDG_RUNTIME_DIR/vaultiq   when the variable names an absolute folder
//                              that belongs to this user with mode 0700
//   <private cache>/run        otherwise (no login session: cron, ssh
//                              without a session manager)
//
// The folder and every sub-folder asked for are created with mode 0700 and
// refused when they turn out to be a link, not a folder or someone else's, so
// only this user can reach what is inside. A fixed name in a shared /tmp is
// never used. Any thread; the environment is read at every call; an empty
// text means the folder cannot be had.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

std::string user_runtime_folder();

// A sub-folder ("windows", "shm") of the runtime folder, created private;
// empty when the name is not one plain file name.
std::string user_runtime_subfolder(std::string_view name);

}  // namespace vq::platform
