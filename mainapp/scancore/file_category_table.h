// The result categories: the status groups of the by-path side and the file
// categories of the by-type side, which groups there are, in which order the
// result tree creates and searches them, their key texts and the texts the
// user sees for them; and the ids of file extensions met by the by-type
// side.
//
// Groups: 1 existing, 2 deleted, 3 name lost, 4 directory complete, 5 path
// lost; listed in the order 2, 3, 4, 5, 1. Categories: 6 picture ... 14
// other, listed in id order. Key texts are the catalogue's folder-state and
// category texts ("存在文件" for 1, "图片" for 6 ...), internal keys that
// reach the screen only through the language table. An id or key the table
// does not hold has no text (empty). Extensions (".JPG") get ids from 15 up
// on first registration and keep them for the life of the process, across
// scans; status ids are not in the type maps (GetTypeKey(3) is empty).
//
// The groups, categories and texts are fixed at construction; any thread may
// read them. The display texts come from the language table, which start-up
// fills before any worker runs. The extension ids (RegisterExtension,
// GetTypeId, GetTypeKey) belong to the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

enum StatusGroup : uint32_t {
  kGroupExisting = 1,
  kGroupDeleted = 2,
  kGroupNameLost = 3,
  kGroupDirectoryComplete = 4,
  kGroupPathLost = 5,
};

enum FileCategory : uint32_t {
  kCategoryIdPicture = 6,
  kCategoryIdVideo = 7,
  kCategoryIdAudio = 8,
  kCategoryIdDocument = 9,
  kCategoryIdMail = 10,
  kCategoryIdDatabase = 11,
  kCategoryIdWeb = 12,
  kCategoryIdArchive = 13,
  kCategoryIdOther = 14,
};
inline constexpr uint32_t kFirstExtensionId = 15;

class FileCategoryTable {
 public:
  static FileCategoryTable& GetInstance();
  FileCategoryTable();
  FileCategoryTable(const FileCategoryTable&) = delete;
  FileCategoryTable& operator=(const FileCategoryTable&) = delete;

  const std::array<uint32_t, 9>& Categories() const { return categories_; }
  static bool IsCategoryId(uint32_t id) { return id >= kCategoryIdPicture && id <= kCategoryIdOther; }
  // One of the nine category words.
  bool IsTopCategoryKey(std::u16string_view key) const;
  // A category word or extension text by id; empty when unknown.
  std::u16string GetTypeKey(uint32_t id) const;
  // 0 when unknown.
  uint32_t GetTypeId(std::u16string_view key) const;
  // The id the extension has, or a new one.
  uint32_t RegisterExtension(const std::u16string& extension);

  const std::array<uint32_t, 5>& StatusGroups() const { return groups_; }
  std::u16string GetStatusKey(uint32_t group) const;
  // The key's text in the current language.
  std::u16string GetDisplayText(std::u16string_view key) const;
  std::u16string GetStatusDisplayText(uint32_t group) const { return GetDisplayText(GetStatusKey(group)); }

 private:
  std::array<uint32_t, 5> groups_{kGroupDeleted, kGroupNameLost, kGroupDirectoryComplete, kGroupPathLost,
                                  kGroupExisting};
  std::array<uint32_t, 9> categories_{};
  std::map<std::u16string, uint32_t, std::less<>> type_ids_;
  std::map<uint32_t, std::u16string> type_keys_;
  uint32_t next_extension_id_ = kFirstExtensionId;
};
