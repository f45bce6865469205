// Whether a volume is a locked BitLocker volume, and unlocking it.
//
// A volume is named by its volume path "\\?\Volume{GUID}\" (trailing
// backslashes optional) from the disk model's lists; the volume table of
// platform/disks says which device it is. Locked means: BitLocker's
// signature on the volume and no decrypted mapping stacked on it. Unlocking
// runs cryptsetup's BitLocker support with the passphrase the user typed,
// handed over on its input (platform/disks/bitlocker_unlock.h); the
// passphrase never reaches a command line or the log.
//
// Results are HRESULT-style numbers: 0 success, 87 a missing argument,
// kBitLockerStillLocked when the volume stayed locked, kVolumeUnknown when
// no listed volume has that path. DetectVolumesLockBitLocker and
// BitLockerTryUnLock may run on any thread; BitLockerUnLock waits for
// cryptsetup (a second or more), so the windows call
// BitLockerUnLockOnWorker, which runs it on the DISK queue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr int32_t kMissingArgument = 87;
inline constexpr int32_t kBitLockerStillLocked = static_cast<int32_t>(0x80310000);
inline constexpr int32_t kBitLockerUnlockFailed = static_cast<int32_t>(0x80310001);
inline constexpr int32_t kVolumeUnknown = static_cast<int32_t>(0x80041002);

// Volume paths separated by "\r\n"; `locked` is set when one of them is
// locked (the others after it are not looked at).
int32_t DetectVolumesLockBitLocker(std::u16string_view volume_paths, bool* locked);

// Reads the lock; when locked and `may_unlock`, runs the unlock with the
// passphrase and reads the lock again.
int32_t BitLockerTryUnLock(std::u16string_view volume_path, std::u16string_view passphrase, bool may_unlock);

// 0 when the volume can be read now.
int32_t BitLockerUnLock(std::u16string_view volume_path, std::u16string_view passphrase);

// BitLockerUnLock on the DISK queue; `done` gets the result on the UI queue
// (the calling UI thread is woken for it). The passphrase is wiped once
// cryptsetup has it.
void BitLockerUnLockOnWorker(std::u16string volume_path, std::u16string passphrase,
                             std::function<void(int32_t result)> done);

// Tests: the unlock tool, what says whether a mapping decrypts a device, and
// whether the program counts as root; an empty tool restores the system's.
void SetBitLockerSystemForTesting(std::string tool, std::function<bool(const std::string& device)> mapping_exists,
                                  bool root = true);
