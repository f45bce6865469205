#include "makerbase/maker_dll_table.h"

#include <algorithm>
#include <cstring>

#include "makerbase/maker_dll_locator.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_abi.h"

namespace {

using CleanupFn = void (*)();

// Calls "InitLibs" with a zeroed block whose pointers start after `header`
// words (the first of them `first_word`); copies the pointers out.
int FillFromInitLibs(MakerDll which, size_t header, uintptr_t first_word, bool check_network_init, void** table,
                     uint32_t* count) {
  auto init = reinterpret_cast<ZelInitLibsFn>(GetMakerDllHelper(which).GetExport(CZelPublicDLLHelper::kInitLibs));
  if (!init)
    return -1;
  std::array<void*, kZelExportSlots> block{};
  static_assert(kZelExportSlots >= 2 + kMakerTableEntries);
  block[0] = reinterpret_cast<void*>(first_word);
  if (init(block.data()) < 0)
    return -1;
  void** pointers = block.data() + header;
  if (check_network_init) {
    auto network_init = reinterpret_cast<ZelNetCheckFn>(pointers[kZelNetInitEntry]);
    if (!network_init || network_init(2) != 0)
      return -1;
  }
  const uint32_t copied = std::min<uint32_t>(*count, kMakerTableEntries);
  std::copy(pointers, pointers + copied, table);
  *count = copied;
  return 0;
}

int BaseStyleTable(MakerDll which, int request, void** table, uint32_t* count) {
  if (request == 0) {
    if (!table || !count || *count == 0)
      return -1;
    return FillFromInitLibs(which, 1, kMakerTableEntries, false, table, count);
  }
  return request >= 1 && request <= 3 ? 0 : -1;
}

const MakerDllRow kRows[] = {
    {u"ZelBase.dll", &LocateZelBase, &ZelBaseExportTable},
    {u"ZelConf.dll", &LocateZelConf, nullptr},
    {u"ZelUtil.dll", &LocateZelUtil, &ZelUtilExportTable},
    {u"ZelNetBase.dll", &LocateZelNetBase, &ZelNetBaseExportTable},
};

}  // namespace

const MakerDllRow& GetMakerDllRow(MakerDll which) { return kRows[static_cast<size_t>(which)]; }

int ZelBaseExportTable(int request, void** table, uint32_t* count) {
  return BaseStyleTable(MakerDll::kZelBase, request, table, count);
}

int ZelUtilExportTable(int request, void** table, uint32_t* count) {
  return BaseStyleTable(MakerDll::kZelUtil, request, table, count);
}

int ZelNetBaseExportTable(int request, void** table, uint32_t* count) {
  switch (request) {
    case 0:
      if (!table || !count || *count == 0)
        return -1;
      return FillFromInitLibs(MakerDll::kZelNetBase, 2, 0, true, table, count);
    case 1:
    case 3:
      if (table && table[kZelNetCleanupEntry])
        reinterpret_cast<CleanupFn>(table[kZelNetCleanupEntry])();
      return 0;
    case 2: return 0;
    default: return -1;
  }
}

void CZelPublicDLLHelper::LoadOnce() {
  std::call_once(load_once_, [this] {
    char16_t found[kHardeningPathLimit] = {};
    if (!row_.locate || row_.locate(found, kHardeningPathLimit) != 0)
      return;
    path_ = found;
    // Refused unless the file lies in the program's own folder.
    module_ = vq::platform::Module::load_path(vq::text::to_utf8(path_));
    exports_[kCreateObject] = module_.symbol("CreateObject");
    exports_[kInitLibs] = module_.symbol("InitLibs");
  });
}

void* CZelPublicDLLHelper::GetExport(int index) {
  LoadOnce();
  return index == kCreateObject || index == kInitLibs ? exports_[index] : nullptr;
}

void* CZelPublicDLLHelper::GetTableEntry(size_t index) {
  if (index >= kMakerTableEntries || !row_.export_table)
    return nullptr;
  std::call_once(table_once_, [this] {
    uint32_t count = kMakerTableEntries;
    table_filled_ = row_.export_table(0, table_.data(), &count) == 0;
  });
  return table_filled_ ? table_[index] : nullptr;
}

bool CZelPublicDLLHelper::loaded() {
  LoadOnce();
  return module_.loaded();
}

std::u16string CZelPublicDLLHelper::path() {
  LoadOnce();
  return path_;
}

CZelPublicDLLHelper& GetMakerDllHelper(MakerDll which) {
  static CZelPublicDLLHelper helpers[] = {CZelPublicDLLHelper(kRows[0]), CZelPublicDLLHelper(kRows[1]),
                                          CZelPublicDLLHelper(kRows[2]), CZelPublicDLLHelper(kRows[3])};
  return helpers[static_cast<size_t>(which)];
}
