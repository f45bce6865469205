#include "mainapp/scancore/file_category_table.h"

#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/ui_texts.h"

const FileCategoryTable& FileCategoryTable::GetInstance() {
  static const FileCategoryTable table;
  return table;
}

std::u16string FileCategoryTable::GetStatusKey(uint32_t group) const {
  switch (group) {
    case kGroupExisting: return u"存在文件";
    case kGroupDeleted: return u"删除的";
    case kGroupNameLost: return u"文件名丢失的";
    case kGroupDirectoryComplete: return u"目录信息完整的";
    case kGroupPathLost: return u"文件路径丢失的";
    default: return {};
  }
}

std::u16string FileCategoryTable::GetDisplayText(std::u16string_view key) const {
  if (key.empty())
    return {};
  const CatalogueMap& ids = FolderTextStrIdMap();
  const auto it = ids.find(std::u16string(key));
  if (it == ids.end())
    return {};
  return GetUiText(it->second.c_str());
}
