#include "mainapp/scancore/recovery_item_info.h"

#include "common/text_utils.h"
#include "platform/text/wformat.h"

std::u16string RecoveryItemInfo::GetTotalSizeText() const { return FormatFileSize(static_cast<uint64_t>(total_size_)); }

std::u16string RecoveryItemInfo::GetUsedSizeText() const { return FormatFileSize(static_cast<uint64_t>(used_size_)); }

int64_t RecoveryItemInfo::GetDiskOffset(const std::u16string& disk_id) const {
  const auto found = disk_offsets_.find(disk_id);
  return found == disk_offsets_.end() ? 0 : found->second;
}

std::u16string RecoveryItemInfo::GetDiskOffsetText(const std::u16string& disk_id) const {
  const auto found = disk_offsets_.find(disk_id);
  return found == disk_offsets_.end() ? std::u16string() : vq::text::wformat(u"%I64d", found->second);
}

void RecoveryItemInfo::SetDriveLetterAndLabel(std::u16string letter, std::u16string label) {
  name_ = letter + u":" + label;
  drive_letter_ = std::move(letter);
  label_ = std::move(label);
}
