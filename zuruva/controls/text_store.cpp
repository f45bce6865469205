#include "zuruva/controls/text_store.h"

#include <string.h>

#include <algorithm>

namespace zuruva {
namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Distinct formats kept; beyond this, new ones fall back to the default.
constexpr size_t kMaxFormats = 0xFFFF;
// Undo steps kept; the oldest go first.
constexpr size_t kMaxUndo = 100;

void WipeText(std::u16string& text) {
  explicit_bzero(text.data(), text.capacity() * sizeof(char16_t));
  text.clear();
}

}  // namespace

TextStore::TextStore() : formats_(1) {}

void TextStore::SetLimit(int32_t limit) {
  limit_ = limit < 1 ? kDefaultLimit : limit;
  if (secret_)
    ReserveSecret();
}

// Room for the limit, so typing never moves the text; text moved to a
// larger buffer leaves zeroes behind.
void TextStore::ReserveSecret() {
  if (text_.capacity() >= static_cast<size_t>(limit_))
    return;
  std::u16string grown;
  grown.reserve(static_cast<size_t>(limit_));
  grown.assign(text_);
  WipeText(text_);
  text_.swap(grown);
}

void TextStore::ForgetHistory() {
  undo_.clear();
  redo_.clear();
  typing_end_ = -1;
}

void TextStore::SetSecret(bool secret) {
  secret_ = secret;
  if (!secret)
    return;
  // What the edit held before may already be a secret.
  for (std::vector<Snapshot>* history : {&undo_, &redo_}) {
    for (Snapshot& snapshot : *history)
      WipeText(snapshot.text);
  }
  ForgetHistory();
  ReserveSecret();
}

void TextStore::Wipe() {
  WipeText(text_);
  unit_format_.clear();
  anchor_ = caret_ = 0;
  insert_format_ = -1;
  ForgetHistory();
}

int32_t TextStore::Clamp(int32_t index) const { return std::clamp(index, 0, length()); }

void TextStore::SetSel(int32_t start, int32_t end) {
  insert_format_ = -1;
  if (start < 0) {
    anchor_ = caret_ = sel_max();
    return;
  }
  if (end < 0 || end > length())
    end = length();
  anchor_ = Clamp(start);
  caret_ = Clamp(end);
}

void TextStore::MoveCaretTo(int32_t index, bool extend) {
  insert_format_ = -1;
  caret_ = Clamp(index);
  if (!extend)
    anchor_ = caret_;
}

std::u16string TextStore::SelectedText() const { return text_.substr(sel_min(), sel_max() - sel_min()); }

std::u16string TextStore::Admit(std::u16string_view text, int32_t removed) const {
  size_t end = text.find(u'\0');
  if (end == std::u16string_view::npos)
    end = text.size();
  std::u16string out;
  out.reserve(std::min<size_t>(end, static_cast<size_t>(limit_)));
  const size_t room = static_cast<size_t>(std::max(0, limit_ - (length() - removed)));
  for (size_t i = 0; i < end && out.size() < room; ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (!multiline_)
        break;
      if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n')
        ++i;
      c = u'\r';
    }
    if (IsHigh(c) && i + 1 < end && IsLow(text[i + 1])) {
      if (out.size() + 2 > room)
        break;
      out.push_back(c);
      c = text[++i];
    }
    out.push_back(c);
  }
  return out;
}

bool TextStore::ReplaceSel(std::u16string_view text) {
  const int32_t start = sel_min();
  const int32_t removed = sel_max() - start;
  const std::u16string admitted = Admit(text, removed);
  if (removed == 0 && admitted.empty())
    return false;
  uint16_t format = 0;
  if (insert_format_ >= 0)
    format = static_cast<uint16_t>(insert_format_);
  else if (start > 0)
    format = unit_format_[start - 1];
  if (!in_undoable_)
    ForgetHistory();
  text_.replace(start, removed, admitted);
  unit_format_.erase(unit_format_.begin() + start, unit_format_.begin() + start + removed);
  unit_format_.insert(unit_format_.begin() + start, admitted.size(), format);
  anchor_ = caret_ = start + static_cast<int32_t>(admitted.size());
  return true;
}

bool TextStore::SetText(std::u16string_view text) {
  const bool was_empty = text_.empty();
  SetSel(0, -1);
  insert_format_ = 0;
  const bool changed = ReplaceSel(text);
  insert_format_ = -1;
  return changed || !was_empty;
}

bool TextStore::DeleteBackward() {
  if (!has_selection()) {
    if (caret_ == 0)
      return false;
    anchor_ = PrevChar(caret_);
  }
  return ReplaceSel(u"");
}

bool TextStore::DeleteForward() {
  if (!has_selection()) {
    if (caret_ == length())
      return false;
    anchor_ = NextChar(caret_);
  }
  return ReplaceSel(u"");
}

uint16_t TextStore::InternFormat(const CharFormat& format) {
  const auto it = std::find(formats_.begin(), formats_.end(), format);
  if (it != formats_.end())
    return static_cast<uint16_t>(it - formats_.begin());
  if (formats_.size() >= kMaxFormats)
    return 0;
  formats_.push_back(format);
  return static_cast<uint16_t>(formats_.size() - 1);
}

void TextStore::SetSelectionFormat(const CharFormat& format) {
  const uint16_t index = InternFormat(format);
  if (!has_selection()) {
    insert_format_ = index;
    return;
  }
  std::fill(unit_format_.begin() + sel_min(), unit_format_.begin() + sel_max(), index);
}

CharFormat TextStore::FormatAt(int32_t index) const {
  if (index < 0 || index >= length())
    return CharFormat{};
  return formats_[unit_format_[index]];
}

std::vector<TextRun> TextStore::Runs() const {
  std::vector<TextRun> runs;
  for (int32_t i = 0; i < length();) {
    int32_t j = i + 1;
    while (j < length() && unit_format_[j] == unit_format_[i])
      ++j;
    runs.push_back(TextRun{i, j - i, formats_[unit_format_[i]]});
    i = j;
  }
  return runs;
}

int32_t TextStore::PrevChar(int32_t index) const {
  index = Clamp(index);
  if (index == 0)
    return 0;
  --index;
  if (index > 0 && IsLow(text_[index]) && IsHigh(text_[index - 1]))
    --index;
  return index;
}

int32_t TextStore::NextChar(int32_t index) const {
  index = Clamp(index);
  if (index == length())
    return index;
  ++index;
  if (index < length() && IsLow(text_[index]) && IsHigh(text_[index - 1]))
    ++index;
  return index;
}

int32_t TextStore::LineStart(int32_t index) const {
  index = Clamp(index);
  while (index > 0 && text_[index - 1] != u'\r')
    --index;
  return index;
}

int32_t TextStore::LineEnd(int32_t index) const {
  index = Clamp(index);
  while (index < length() && text_[index] != u'\r')
    ++index;
  return index;
}

TextStore::Snapshot TextStore::Take() const { return Snapshot{text_, unit_format_, anchor_, caret_}; }

void TextStore::Restore(Snapshot snapshot) {
  text_ = std::move(snapshot.text);
  unit_format_ = std::move(snapshot.unit_format);
  anchor_ = snapshot.anchor;
  caret_ = snapshot.caret;
  insert_format_ = -1;
  typing_end_ = -1;
}

bool TextStore::UndoableEdit(bool typing, const std::function<bool()>& edit) {
  if (secret_)
    return edit();
  const bool joins = typing && typing_end_ == caret_ && !has_selection() && !undo_.empty();
  Snapshot before = Take();
  in_undoable_ = true;
  const bool changed = edit();
  in_undoable_ = false;
  if (!changed)
    return false;
  redo_.clear();
  if (!joins) {
    if (undo_.size() == kMaxUndo)
      undo_.erase(undo_.begin());
    undo_.push_back(std::move(before));
  }
  typing_end_ = typing ? caret_ : -1;
  return true;
}

bool TextStore::Undo() { return StepHistory(undo_, redo_); }

bool TextStore::Redo() { return StepHistory(redo_, undo_); }

bool TextStore::StepHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (from.empty())
    return false;
  to.push_back(Take());
  Restore(std::move(from.back()));
  from.pop_back();
  return true;
}

}  // namespace zuruva
