// The two identifiers of the machine that every statistics event carries:
//   "mid"  32 lower-case hex digits, MidDigest of processor, disk and
//          adapter texts
//   "m2"   44 characters: a 40-digit body (SHA-1 of adapter, disk and
//          processor texts; "eeeeeeee" + 32 of those digits in a process
//          without root; "ffffffff" + 32 random digits when no adapter or
//          disk text is found; 40 zeros), the flags byte and a CRC-8, both
//          as two hex digits
// Both are cached in the machine hive of the settings store under
// "Software\Wardline\Skyrise" ("mid" = id + MidDigest(id), "mid_old",
// "m2", "m2_old"); a cache that fails its check is rebuilt. The machine hive
// may not be writable for this user: a failed write is ignored, the value is
// then made again by the next process.
//
// MachineIdentifier does the work with what it is given (tests hand it a
// store, facts and a wait); GetMachineIdText and GetMachineId2Text compute
// once per process from the machine itself and keep the result. Any thread;
// one MachineIdentifier is used from one thread at a time. Nothing throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "install/machineid/hardware_facts.h"
#include "platform/settings/settings_store.h"

inline constexpr char16_t kMachineIdKey[] = u"Software\\Wardline\\Skyrise";
inline constexpr char kMidFailedText[] = "Mid2Failed";

// Bits of the m2 flags byte.
inline constexpr uint32_t kM2Adapter = 0x01;
inline constexpr uint32_t kM2Disk = 0x02;
inline constexpr uint32_t kM2Processor = 0x08;
inline constexpr uint32_t kM2Random = 0x10;
inline constexpr uint32_t kM2Hashed = 0x20;

// The texts found for one m2 and which of them were found.
struct M2Record {
  std::string adapter;
  std::string disk;
  std::string processor;
  uint32_t bits = 0;
};

struct M2Hash {
  std::string text;
  bool storable = false;
};

// The m2 of a record. `random16` gives the 16 bytes of a new random id
// (false when none can be made).
M2Hash ComputeM2Hash(const M2Record& record, bool elevated, const std::function<bool(uint8_t (&)[16])>& random16);

// A 44-character text whose last two hex digits are the CRC-8 of the rest.
bool IsValidM2(std::u16string_view text);

class MachineIdentifier {
 public:
  struct Options {
    bool elevated = false;
    // The pause before a second look for a missing adapter or disk.
    std::function<void(std::chrono::milliseconds)> wait;
    std::function<bool(uint8_t (&)[16])> random16;
  };

  MachineIdentifier(vq::platform::SettingsStore store, HardwareSource* hardware, Options options);

  // The 32-digit mid.
  std::string Mid();
  // The 44-character m2.
  std::string M2();

 private:
  struct CachedM2 {
    bool valid = false;
    bool random = false;
    std::string value;
  };
  CachedM2 ReadCachedM2() const;
  void StoreMid(const std::string& id);
  void StoreM2(const std::string& value, const std::string& previous);
  void Collect(M2Record& record, uint32_t wanted);

  vq::platform::SettingsStore store_;
  HardwareSource* hardware_;
  Options options_;
};

// The process's identifiers: the machine's hardware, the machine hive,
// elevated when running as root; made on first call and kept.
const std::u16string& GetMachineIdText();
const std::u16string& GetMachineId2Text();
