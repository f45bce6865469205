#include "mainapp/foundation/path_sanitiser.h"

#include <algorithm>

#include "common/app_paths.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsForbidden(char16_t c) {
  return c < 0x20 || c == 0x7F || std::u16string_view(u"<>\":|?*").find(c) != std::u16string_view::npos;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Linux file systems take names of up to 255 bytes (NAME_MAX); a longer
// name would fail with ENAMETOOLONG when the file is created.
constexpr size_t kMaxComponentBytes = 255;

bool IsReservedDigit(char16_t c) {
  // Windows reserves COM and LPT with the superscript digits as well.
  return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

bool IsReservedName(std::u16string_view base) {
  static const char16_t* const kFixed[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (const char16_t* name : kFixed) {
    if (vq::text::equals_ignore_case(base, name))
      return true;
  }
  return base.size() == 4 && IsReservedDigit(base[3]) &&
         (vq::text::equals_ignore_case(base.substr(0, 3), u"COM") ||
          vq::text::equals_ignore_case(base.substr(0, 3), u"LPT"));
}

// Dots and blanks go together: removing the dots of "a. ." leaves a blank at
// the end, which Windows drops as well.
void TrimTrailingDotsAndBlanks(std::u16string& text) {
  while (!text.empty() && (text.back() == u'.' || IsBlank(text.back())))
    text.pop_back();
}

// The longest start of `text` whose UTF-8 form fits in `budget` bytes, never
// splitting a surrogate pair; *bytes gets its size.
std::u16string_view FittingStart(std::u16string_view text, size_t budget, size_t* bytes = nullptr) {
  size_t used = 0, i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    const size_t size = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    if (used + size > budget)
      break;
    used += size;
    i += pair ? 2 : 1;
  }
  if (bytes)
    *bytes = used;
  return text.substr(0, i);
}

std::u16string CleanComponent(std::u16string_view piece) {
  while (!piece.empty() && IsBlank(piece.front()))
    piece.remove_prefix(1);
  std::u16string component(piece);
  TrimTrailingDotsAndBlanks(component);
  const size_t base_size = std::min(component.find(u'.'), component.size());
  if (IsReservedName(std::u16string_view(component).substr(0, base_size)))
    component = component.substr(0, base_size) + u"_" + component.substr(base_size);
  TrimTrailingDotsAndBlanks(component);
  return component.empty() ? std::u16string(u"unnamed") : component;
}

// Cuts a name that is too long for the file system, keeping its extension
// (what follows the last dot) when that is short enough to leave room.
std::u16string Shorten(std::u16string_view component) {
  std::u16string_view extension;
  const size_t dot = component.rfind(u'.');
  size_t extension_bytes = 0;
  if (dot != std::u16string_view::npos && dot > 0) {
    extension = component.substr(dot);
    if (FittingStart(extension, kMaxComponentBytes / 2, &extension_bytes).size() != extension.size()) {
      extension = {};  // that long, it is part of the name
      extension_bytes = 0;
    }
  }
  std::u16string_view base = component.substr(0, component.size() - extension.size());
  return std::u16string(FittingStart(base, kMaxComponentBytes - extension_bytes)) + std::u16string(extension);
}

std::u16string FixComponent(std::u16string_view piece) {
  std::u16string component = CleanComponent(piece);
  if (FittingStart(component, kMaxComponentBytes).size() == component.size())
    return component;
  // The cut may leave dots or blanks at the end, or even a reserved name.
  return CleanComponent(Shorten(component));
}

// `path` as an absolute path: a relative one is taken from the current
// folder. Empty when there is none.
std::u16string Absolute(std::u16string_view path) {
  if (!path.empty() && IsSeparator(path.front()))
    return std::u16string(path);
  const std::string current = vq::platform::current_folder();
  if (path.empty() || current.empty())
    return {};
  return PathJoin(vq::text::from_utf8(current), path);
}

}  // namespace

std::u16string ReplaceInvalidPathChars(std::u16string_view path) {
  // No drive prefix is let through: "C:" becomes "C_" like any other colon,
  // so nothing in a recovered path can name a place of its own.
  std::u16string out;
  bool in_run = false;
  for (char16_t c : path) {
    if (IsForbidden(c)) {
      if (!in_run)
        out += u'_';
      in_run = true;
    } else {
      out += c;
      in_run = false;
    }
  }
  return out;
}

std::u16string FixPathComponents(std::u16string_view path) {
  std::u16string out;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end]))
      ++end;
    if (end > pos) {
      if (!out.empty())
        out += u'/';
      out += FixComponent(path.substr(pos, end - pos));
    }
    pos = end + 1;
  }
  return out;
}

std::u16string SanitizeRecoveryPath(std::u16string_view path) {
  if (path.empty())
    return {};
  return FixPathComponents(ReplaceInvalidPathChars(path));
}

std::u16string SanitizeRecoveryName(std::u16string_view name) {
  std::u16string flat(name);
  for (char16_t& c : flat) {
    if (IsSeparator(c))
      c = u'_';
  }
  // Even an empty name must become one piece.
  return FixComponent(ReplaceInvalidPathChars(flat));
}

bool IsPathUnderFolder(std::u16string_view folder, std::u16string_view path) {
  // PathJoin drops ".." above the start of a path, which is right only for
  // an absolute one.
  std::u16string base = PathJoin(Absolute(folder), u"");
  std::u16string full = PathJoin(Absolute(path), u"");
  while (base.size() > 1 && base.back() == u'/')
    base.pop_back();
  while (full.size() > 1 && full.back() == u'/')
    full.pop_back();
  if (base.empty() || full.size() <= base.size() || full.compare(0, base.size(), base) != 0)
    return false;
  return base == u"/" || full[base.size()] == u'/';
}

std::u16string JoinRecoveryPath(std::u16string_view destination, std::u16string_view relative) {
  std::u16string cleaned = SanitizeRecoveryPath(relative);
  if (destination.empty() || cleaned.empty())
    return {};
  std::u16string joined(destination);
  if (joined.back() != u'/')
    joined += u'/';
  joined += cleaned;
  return IsPathUnderFolder(destination, joined) ? joined : std::u16string();
}

bool CanCreateFile(std::u16string_view path) {
  return !path.empty() && vq::platform::can_create_file(vq::text::to_utf8(path));
}
