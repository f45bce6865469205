// The file-type catalogue: constant tables that classify a file by its
// extension and name the language strings and skin images that show a
// category, a folder state or a file in each icon size.
//
// Keys are wide texts ordered by plain UTF-16 code units (case-sensitive);
// extension keys are upper case with their dot (".JPG"). Categories are
// identified by fixed Chinese texts, which are internal keys: they reach the
// screen only through the language-string table. The tables are built once
// on first use and read-only afterwards; any thread may read them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

inline constexpr char16_t kCategoryPicture[] = u"图片";
inline constexpr char16_t kCategoryVideo[] = u"视频";
inline constexpr char16_t kCategoryAudio[] = u"音频";
inline constexpr char16_t kCategoryDocument[] = u"文档";
inline constexpr char16_t kCategoryMail[] = u"邮件";
inline constexpr char16_t kCategoryDatabase[] = u"数据库";
inline constexpr char16_t kCategoryWeb[] = u"网络";
inline constexpr char16_t kCategoryArchive[] = u"压缩文件";
inline constexpr char16_t kCategoryOther[] = u"其它";
inline constexpr char16_t kCategoryFolder[] = u"目录";
inline constexpr char16_t kCategoryVolume[] = u"分区";

using CatalogueMap = std::map<std::u16string, std::u16string>;

// Category and folder-state texts -> "STRID_..." language-string ids (14).
const CatalogueMap& FolderTextStrIdMap();
// Ten document extensions and five categories -> image names (15 each).
const CatalogueMap& FileIcon48Map();
const CatalogueMap& FileListIcon20Map();
const CatalogueMap& FileIcon56Map();
// The eleven categories -> 20-px category icons.
const CatalogueMap& CategoryIcon20Map();
// Extension -> one of the eight file categories (626 extensions).
const CatalogueMap& ExtensionCategoryMap();
// Entries of the extension table as written: 627, ".X3F" standing twice
// (the first entry is kept).
size_t ExtensionTableEntryCount();

// The category of an extension with its dot, in any case: its upper-cased
// form looked up in ExtensionCategoryMap, "其它" when absent or empty.
std::u16string GetFileCategory(std::u16string_view extension);

// The short key of a file's preview icon: "epub", "xls", "mobi", "pdf",
// "ppt", "txt", "doc" for those document kinds, else by category "tupian",
// "shipin", "yinpin", and "qita" for every other category or none.
std::u16string GetPreviewIconKey(std::u16string_view extension);
