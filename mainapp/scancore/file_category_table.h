// The result categories of the status groups: which groups there are, in
// which order the result tree creates and searches them, their key texts and
// the texts the user sees for them.
//
// Groups: 1 existing, 2 deleted, 3 name lost, 4 directory complete, 5 path
// lost; listed in the order 2, 3, 4, 5, 1. Key texts are the catalogue's
// folder-state texts ("存在文件" for 1 ...), internal keys that reach the
// screen only through the language table. An id or key the table does not
// hold has no text (empty).
//
// Built on first use and read-only afterwards; any thread may read it. The
// display texts come from the language table, which start-up fills before
// any worker runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum StatusGroup : uint32_t {
  kGroupExisting = 1,
  kGroupDeleted = 2,
  kGroupNameLost = 3,
  kGroupDirectoryComplete = 4,
  kGroupPathLost = 5,
};

class FileCategoryTable {
 public:
  static const FileCategoryTable& GetInstance();

  const std::array<uint32_t, 5>& StatusGroups() const { return groups_; }
  std::u16string GetStatusKey(uint32_t group) const;
  // The key's text in the current language.
  std::u16string GetDisplayText(std::u16string_view key) const;
  std::u16string GetStatusDisplayText(uint32_t group) const { return GetDisplayText(GetStatusKey(group)); }

 private:
  std::array<uint32_t, 5> groups_{kGroupDeleted, kGroupNameLost, kGroupDirectoryComplete, kGroupPathLost,
                                  kGroupExisting};
};
