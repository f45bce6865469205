#include "mainapp/scancore/ui_item_info.h"

namespace {

// A fixed field of the engine's record, up to its terminator or its end.
template <size_t N>
std::u16string_view field_text(const char16_t (&field)[N]) {
  const std::u16string_view all(field, N);
  return all.substr(0, all.find(u'\0'));
}

}  // namespace

RowRecordGuard& RowRecordGuard::Get() {
  // Never destroyed: the model's singleton retires rows as it goes at exit.
  static auto* guard = new RowRecordGuard;
  return *guard;
}

UIItemInfo::UIItemInfo(const UIItemInfo& other)
    : kind(other.kind),
      path_known(other.path_known),
      second_flag(other.second_flag),
      generation_(other.generation_),
      key(other.key),
      size(other.size),
      time(other.time),
      own_(other.own_ ? std::make_unique<OwnTexts>(*other.own_) : nullptr),
      record_(other.record_) {}

UIItemInfo& UIItemInfo::operator=(const UIItemInfo& other) {
  if (this != &other)
    *this = UIItemInfo(other);
  return *this;
}

UIItemInfo::OwnTexts& UIItemInfo::Own() {
  if (!own_)
    own_ = std::make_unique<OwnTexts>();
  return *own_;
}

// Reads the record under the guard: `read` gets it, or is not called when
// the row has none or the model let it go.
template <typename Read>
static void ReadRecord(const HostRecord* record, uint32_t generation, Read read) {
  if (record == nullptr)
    return;
  RowRecordGuard& guard = RowRecordGuard::Get();
  const auto lock = guard.Read();
  if (generation == guard.Generation() && *record)
    read(**record);
}

std::u16string UIItemInfo::Name() const {
  if (own_ && own_->name)
    return *own_->name;
  std::u16string name;
  ReadRecord(record_, generation_, [&name](const host_fileinfo& record) {
    if (record.name)
      name = record.name;
  });
  return name;
}

RowTimeText UIItemInfo::TimeText() const {
  if (own_ && own_->time_text)
    return *own_->time_text;
  RowTimeText text;
  ReadRecord(record_, generation_, [&text](const host_fileinfo& record) { text = field_text(record.modify_time); });
  return text;
}

ScanItemComKey UIItemInfo::ParentKey() const {
  if (own_ && own_->parent_key)
    return *own_->parent_key;
  ScanItemComKey parent;
  ReadRecord(record_, generation_, [this, &parent](const host_fileinfo& record) {
    parent = {key.volume, key.group, reinterpret_cast<uintptr_t>(record.parent_context)};
  });
  return parent;
}

uint32_t UIItemInfo::Attributes() const {
  if (own_ && own_->attributes)
    return *own_->attributes;
  uint32_t attributes = 0;
  ReadRecord(record_, generation_, [&attributes](const host_fileinfo& record) { attributes = record.attributes; });
  return attributes;
}

void UIItemInfo::SetName(std::u16string name) { Own().name = std::move(name); }
void UIItemInfo::SetTimeText(std::u16string_view text) { Own().time_text = RowTimeText(text); }
void UIItemInfo::SetParentKey(const ScanItemComKey& parent) { Own().parent_key = parent; }
void UIItemInfo::SetAttributes(uint32_t attributes) { Own().attributes = attributes; }

void UIItemInfo::ReadFrom(const HostRecord* record) {
  own_.reset();
  record_ = record;
  generation_ = RowRecordGuard::Get().Generation();
}
