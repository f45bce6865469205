// The maker's run-time libraries: finding and loading them, the loader of
// libZelNetBase that start-up runs, and the two machine identifiers that
// libZelBase computes for the usage events.
//
// Libraries load only from the program's own folder (platform/module): a
// library found anywhere else could be planted. Windows names map to Linux
// file names ("Zelnetbase.dll" -> "libZelNetBase.so").
//
// Failures never reach the user: they end in false, 2 or an empty
// identifier, and start-up goes on. Any thread; the loader serialises
// loading with its lock, the identifier caches are guarded.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/module/module.h"
#include "platform/zel/zel_abi.h"

// The full path of a maker library in the program folder (whether or not
// the file is there).
std::u16string FindMakerDll(std::u16string_view file_name);

// Loads a library by name (or a full path in the program folder); the
// returned object keeps it loaded.
vq::platform::Module LoadSystemLibrary(std::u16string_view file_name);

class ZelNetBaseLoader {
 public:
  enum State { kNotTried = 0, kLoaded = 1, kFailed = 2 };

  // Loads the library at `path`, lets "InitLibs" fill the export table and
  // calls entry 24 (slot kZelNetCheckSlot) with 2. True when all of
  // that succeeds; otherwise the library is unloaded. Decided once: later
  // calls return the first outcome without trying again.
  bool Load(const std::u16string& path);
  State GetState() const { return static_cast<State>(state_.load()); }
  // The table "InitLibs" filled (zel_net.h reads it); every slot is null
  // unless the library is loaded.
  void* const* Table() const { return table_.data(); }
  // At exit: when loaded, libcurl's global clean-up (entry 23); then the
  // library is unloaded and the state goes back to not tried. Nothing may
  // use the table any more.
  void Unload();

 private:
  std::mutex lock_;
  std::atomic<int> state_{kNotTried};
  vq::platform::Module module_;
  std::array<void*, kZelExportSlots> table_{};
};

// The process-wide loader.
ZelNetBaseLoader& GetZelNetBaseLoader();
// 0 when libZelNetBase is loaded, 2 otherwise (a missing file gives 2 at
// once). The argument is not used.
int LoadZelNetBase(int unused);
bool LoadZelNetBaseFrom(const std::u16string& path);

// The identifier that `library`'s CreateObject gives for `iid`, read into a
// buffer of `capacity` units; empty when the library, its export or the
// object fails.
std::u16string ReadMakerMachineId(std::u16string_view library, const ZelGuid& iid, uint32_t capacity);
// "m2" ({88D6FFD4-...}, up to 50 characters) and "mid" ({5A3479B1-...}, up
// to 260), cached once obtained.
std::u16string GetMachineId();
std::u16string GetMachineId2();
