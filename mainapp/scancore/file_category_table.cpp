#include "mainapp/scancore/file_category_table.h"

#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/ui_texts.h"

namespace {

constexpr const char16_t* kCategoryWords[] = {
    kCategoryPicture,  kCategoryVideo, kCategoryAudio,   kCategoryDocument, kCategoryMail,
    kCategoryDatabase, kCategoryWeb,   kCategoryArchive, kCategoryOther,
};

}  // namespace

FileCategoryTable& FileCategoryTable::GetInstance() {
  static FileCategoryTable table;
  return table;
}

FileCategoryTable::FileCategoryTable() {
  uint32_t id = kCategoryIdPicture;
  for (size_t i = 0; i < categories_.size(); ++i, ++id) {
    categories_[i] = id;
    type_ids_.emplace(kCategoryWords[i], id);
    type_keys_.emplace(id, kCategoryWords[i]);
  }
}

bool FileCategoryTable::IsTopCategoryKey(std::u16string_view key) const {
  const uint32_t id = GetTypeId(key);
  return IsCategoryId(id);
}

std::u16string FileCategoryTable::GetTypeKey(uint32_t id) const {
  const auto it = type_keys_.find(id);
  return it == type_keys_.end() ? std::u16string() : it->second;
}

uint32_t FileCategoryTable::GetTypeId(std::u16string_view key) const {
  const auto it = type_ids_.find(key);
  return it == type_ids_.end() ? 0 : it->second;
}

uint32_t FileCategoryTable::RegisterExtension(const std::u16string& extension) {
  if (const uint32_t known = GetTypeId(extension); known != 0)
    return known;
  const uint32_t id = next_extension_id_++;
  type_ids_.emplace(extension, id);
  type_keys_.emplace(id, extension);
  return id;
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
