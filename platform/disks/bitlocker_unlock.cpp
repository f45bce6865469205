#include "platform/disks/bitlocker_unlock.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>

#include "platform/disks/block_devices.h"
#include "platform/process/administrator.h"
#include "platform/process/run_process.h"

namespace vq::disks {

namespace {

constexpr char kBitLockerMapping[] = "CRYPT-BITLK-";

}  // namespace

std::string system_cryptsetup() {
  for (const char* path : {"/usr/sbin/cryptsetup", "/sbin/cryptsetup"}) {
    struct stat st {};
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode))
      return path;
  }
  return "/usr/sbin/cryptsetup";
}

std::string bitlocker_mapping_name(const std::string& device) {
  std::string name = "vaultiq-bitlk-" + device.substr(device.rfind('/') + 1);
  for (char& c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain)
      c = '_';
  }
  return name;
}

int open_bitlocker_volume(const std::string& tool, const std::string& device, std::string_view passphrase, bool root) {
  // "--key-file=-" takes the input as it is, to its end: a passphrase may
  // hold any character, a line end included.
  const platform::Command command =
      platform::as_administrator(tool, {"bitlkOpen", "--key-file=-", device, bitlocker_mapping_name(device)}, root);
  const platform::ProcessOutcome outcome =
      platform::run_process_with_input(command.program, command.arguments, passphrase, std::nullopt);
  return outcome.started ? outcome.exit_code : -1;
}

bool bitlocker_mapping_exists(const std::string& device, const std::string& sys_root) {
  struct stat st {};
  if (device.empty() || ::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
    return false;
  const std::string folder = sys_root + "/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                             std::to_string(minor(st.st_rdev)) + "/holders";
  std::vector<std::string> holders;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.')
        holders.emplace_back(e->d_name);
    }
    ::closedir(dir);
  }
  return !bitlocker_mapping_among(sys_root, holders).empty();
}

std::string bitlocker_mapping_among(const std::string& sys_root, const std::vector<std::string>& holders) {
  for (const std::string& holder : holders) {
    if (device_mapper_uuid(sys_root, holder).rfind(kBitLockerMapping, 0) == 0)
      return holder;
  }
  return {};
}

}  // namespace vq::disks
