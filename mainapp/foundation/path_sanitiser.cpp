#include "mainapp/foundation/path_sanitiser.h"

#include <algorithm>

#include "mainapp/foundation/app_paths.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsForbidden(char16_t c) {
  return c < 0x20 || c == 0x7F || std::u16string_view(u"<>\":|?*").find(c) != std::u16string_view::npos;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool IsReservedName(std::u16string_view base) {
  static const char16_t* const kFixed[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (const char16_t* name : kFixed) {
    if (vq::text::equals_ignore_case(base, name))
      return true;
  }
  // COM0-COM9 and LPT0-LPT9.
  return base.size() == 4 && base[3] >= u'0' && base[3] <= u'9' &&
         (vq::text::equals_ignore_case(base.substr(0, 3), u"COM") ||
          vq::text::equals_ignore_case(base.substr(0, 3), u"LPT"));
}

void TrimTrailingDots(std::u16string& text) {
  while (!text.empty() && text.back() == u'.')
    text.pop_back();
}

std::u16string FixComponent(std::u16string_view piece) {
  while (!piece.empty() && IsBlank(piece.front()))
    piece.remove_prefix(1);
  while (!piece.empty() && IsBlank(piece.back()))
    piece.remove_suffix(1);
  std::u16string component(piece);
  TrimTrailingDots(component);
  const size_t base_size = std::min(component.find(u'.'), component.size());
  if (IsReservedName(std::u16string_view(component).substr(0, base_size)))
    component = component.substr(0, base_size) + u"_" + component.substr(base_size);
  TrimTrailingDots(component);
  return component.empty() ? std::u16string(u"unnamed") : component;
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
  std::u16string base = PathJoin(folder, u"");
  std::u16string full = PathJoin(path, u"");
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
