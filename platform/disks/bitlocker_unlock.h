// BitLocker volumes on Linux: a volume is unlocked while a decrypted mapping
// made by cryptsetup's BitLocker support is stacked on its partition, and is
// unlocked by making one ("cryptsetup bitlkOpen").
//
// The passphrase reaches cryptsetup on its standard input, never in its
// arguments or environment, and this layer neither logs nor keeps it; the
// caller wipes its own copy. Opening waits for cryptsetup (its key
// derivation takes a second or more): call it on a worker. Making a mapping
// needs root: a program that is not root runs cryptsetup through pkexec,
// with the administrator's consent (platform/process/administrator.h).
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq::disks {

// The system's cryptsetup: the one in /usr/sbin or /sbin.
std::string system_cryptsetup();

// The name of the mapping that decrypts `device` ("/dev/sdb1" ->
// "vaultiq-bitlk-sdb1"; anything but letters, digits, '-' and '_' becomes
// '_').
std::string bitlocker_mapping_name(const std::string& device);

// cryptsetup's exit code for a passphrase that opens no key slot.
inline constexpr int kCryptsetupWrongPassphrase = 2;

// Runs "<tool> bitlkOpen --key-file=- <device> <mapping name>" with the
// passphrase as its input, as `root` runs it (itself, or through pkexec),
// and waits for it. Its exit code (0: unlocked; pkexec's own when the
// administrator refused), or -1 when it could not be started.
[[nodiscard]] int open_bitlocker_volume(const std::string& tool, const std::string& device, std::string_view passphrase,
                                        bool root);

// Whether a BitLocker mapping is stacked on the block device `device`.
bool bitlocker_mapping_exists(const std::string& device, const std::string& sys_root = "/sys");

// Of the devices stacked on a device (their names, "dm-0"), the one that is
// a BitLocker mapping; empty when none is.
std::string bitlocker_mapping_among(const std::string& sys_root, const std::vector<std::string>& holders);

}  // namespace vq::disks
