// The text of an edit control: UTF-16 units, a per-unit character format,
// the selection with its caret, and the length limit. It knows nothing of
// fonts or pixels (TextLayout lays it out). Inserted text is outside input:
// it is cut at an embedded NUL, at the first line break of a one-line
// store, and at the limit, never in the middle of a surrogate pair; lone
// surrogates are kept as they are. Line breaks are stored as '\r'.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zuruva {

// Effects bits of a character format.
inline constexpr uint32_t kEffectBold = 0x1;
inline constexpr uint32_t kEffectItalic = 0x2;
inline constexpr uint32_t kEffectUnderline = 0x4;
inline constexpr uint32_t kEffectStrikeOut = 0x8;

// A character format; without a colour of its own the text takes the
// control's default colour, whatever that is when it is drawn.
struct CharFormat {
  bool has_color = false;
  uint32_t color = 0;  // 0xAARRGGBB
  uint32_t effects = 0;
  bool operator==(const CharFormat&) const = default;
};

// A stretch of units sharing one format.
struct TextRun {
  int32_t start = 0;
  int32_t length = 0;
  CharFormat format;
  bool operator==(const TextRun&) const = default;
};

class TextStore {
 public:
  static constexpr int32_t kDefaultLimit = 32767;

  TextStore();

  const std::u16string& text() const { return text_; }
  int32_t length() const { return static_cast<int32_t>(text_.size()); }

  // The limit in units; below 1 it is the default.
  void SetLimit(int32_t limit);
  int32_t limit() const { return limit_; }
  void SetMultiline(bool multiline) { multiline_ = multiline; }
  bool multiline() const { return multiline_; }

  // The selection runs from the anchor to the caret (either way round).
  int32_t anchor() const { return anchor_; }
  int32_t caret() const { return caret_; }
  int32_t sel_min() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int32_t sel_max() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool has_selection() const { return anchor_ != caret_; }
  // Selects start..end; an end of -1 (or past the text) is the end of the
  // text; a start of -1 removes the selection, leaving the caret at its end.
  void SetSel(int32_t start, int32_t end);
  // Moves the caret to a unit index, keeping the anchor when extending.
  void MoveCaretTo(int32_t index, bool extend);
  std::u16string SelectedText() const;

  // Replaces the selection with the text as far as the rules above let it
  // in; the caret ends after it. Returns whether the text changed.
  bool ReplaceSel(std::u16string_view text);
  // Everything replaced by the text; the selection ends empty at the end.
  bool SetText(std::u16string_view text);
  // Backspace and Delete: the selection, else one character before or after
  // the caret (a surrogate pair counts as one).
  bool DeleteBackward();
  bool DeleteForward();

  // A secret store (a password edit's) keeps no undo history and holds its
  // text in one buffer, reserved for the limit, that never moves: Wipe
  // zeroes it and the store is empty again. Turning it on forgets the
  // history (wiped).
  void SetSecret(bool secret);
  bool secret() const { return secret_; }
  void Wipe();

  // Runs an edit the user may undo (as one step; typing right after typing
  // joins the step before). A change made otherwise forgets the history. A
  // secret store keeps none.
  bool UndoableEdit(bool typing, const std::function<bool()>& edit);
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !undo_.empty(); }

  // Gives the selected units the format; with no selection it becomes the
  // format of what is typed next, until the caret moves.
  void SetSelectionFormat(const CharFormat& format);
  CharFormat FormatAt(int32_t index) const;
  // The text as runs of equal format, covering it from start to end.
  std::vector<TextRun> Runs() const;

  // The unit index one character before or after `index`.
  int32_t PrevChar(int32_t index) const;
  int32_t NextChar(int32_t index) const;
  // Start and end of the line (paragraph) holding `index`.
  int32_t LineStart(int32_t index) const;
  int32_t LineEnd(int32_t index) const;

 private:
  uint16_t InternFormat(const CharFormat& format);
  // The part of `text` that may be inserted when `removed` units go.
  std::u16string Admit(std::u16string_view text, int32_t removed) const;
  int32_t Clamp(int32_t index) const;

  struct Snapshot {
    std::u16string text;
    std::vector<uint16_t> unit_format;
    int32_t anchor = 0;
    int32_t caret = 0;
  };
  Snapshot Take() const;
  void Restore(Snapshot snapshot);
  // Returns to the last state of `from`, keeping the present one in `to`.
  bool StepHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
  void ForgetHistory();
  void ReserveSecret();

  std::u16string text_;
  std::vector<uint16_t> unit_format_;  // index into formats_, per unit
  std::vector<CharFormat> formats_;    // 0 is the default format
  int32_t insert_format_ = -1;         // format of the next typing, -1: from the text
  int32_t limit_ = kDefaultLimit;
  bool multiline_ = true;
  int32_t anchor_ = 0;
  int32_t caret_ = 0;
  std::vector<Snapshot> undo_;
  std::vector<Snapshot> redo_;
  bool in_undoable_ = false;
  bool secret_ = false;
  int32_t typing_end_ = -1;  // the caret after the last typing, -1: none
};

}  // namespace zuruva
