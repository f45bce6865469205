// The maker-library table of the account service and the lazy helper that
// loads one library of it.
//
// One row per library, in this order: ZelBase, ZelConf, ZelUtil, ZelNetBase,
// each with its locator (maker_dll_locator.h) and, except ZelConf, an
// export-table callback. A callback answers requests from the helper:
//   0  with a table and a count above 0: calls the library's "InitLibs",
//      copies at most 256 (and at most *count) function pointers into the
//      table, sets *count to what it copied and returns 0; -1 when the
//      export is missing or fails.
//   ZelBase, ZelUtil: requests 1, 2 and 3 return 0, others -1. "InitLibs"
//      receives {256, 256 zeroed pointers}.
//   ZelNetBase: "InitLibs" receives {two zeroed header words, 256 zeroed
//      pointers}, and its entry 23 (the network library's initialisation)
//      must answer 0 when called with 2; requests 1 and 3 call entry 22 of
//      the caller's table (its clean-up) and return 0; 2 returns 0; others
//      -1.
// Pointer-sized slots stand in for the designed 32-bit words
// (platform/zel/zel_abi.h).
//
// CZelPublicDLLHelper finds its row's library at first use and loads it
// through platform/module, so a library outside the program's own folder is
// never loaded, whatever the locator answered. Its members may be called
// from any thread; loading and the table fill happen once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/module/module.h"

using MakerDllLocator = uint32_t (*)(char16_t* out, size_t capacity);
using MakerExportTableCallback = int (*)(int request, void** table, uint32_t* count);

struct MakerDllRow {
  const char16_t* file_name;
  MakerDllLocator locate;
  MakerExportTableCallback export_table;  // null: none
};

enum class MakerDll { kZelBase = 0, kZelConf = 1, kZelUtil = 2, kZelNetBase = 3 };
inline constexpr size_t kMakerTableEntries = 256;
inline constexpr size_t kZelNetInitEntry = 23;
inline constexpr size_t kZelNetCleanupEntry = 22;

const MakerDllRow& GetMakerDllRow(MakerDll which);

int ZelBaseExportTable(int request, void** table, uint32_t* count);
int ZelUtilExportTable(int request, void** table, uint32_t* count);
int ZelNetBaseExportTable(int request, void** table, uint32_t* count);

class CZelPublicDLLHelper {
 public:
  enum Export { kCreateObject = 0, kInitLibs = 1 };

  explicit CZelPublicDLLHelper(const MakerDllRow& row) : row_(row) {}

  // The export by index, after finding and loading the library at the first
  // call; null when the library or the export is missing.
  void* GetExport(int index);
  // Entry `index` of the library's function table, filled once through the
  // row's callback; null for an index of 256 or more, a row without
  // callback, or a failed fill.
  void* GetTableEntry(size_t index);

  bool loaded();
  // Where the locator found the library (empty when it did not).
  std::u16string path();

 private:
  void LoadOnce();

  MakerDllRow row_;
  std::once_flag load_once_;
  vq::platform::Module module_;
  std::u16string path_;
  void* exports_[2] = {nullptr, nullptr};
  std::once_flag table_once_;
  bool table_filled_ = false;
  std::array<void*, kMakerTableEntries> table_{};
};

// The process's helper of each row.
CZelPublicDLLHelper& GetMakerDllHelper(MakerDll which);
