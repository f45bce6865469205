#include "mainapp/windows/recovery_layout.h"

#include <vector>

#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/path_sanitiser.h"
#include "platform/folders/beneath.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

constexpr char16_t kOtherCategory[] = u"其它";

// Splits at '\' and '/', each piece fixed as one name; empty pieces go.
std::u16string JoinPieces(std::u16string_view path) {
  std::u16string joined;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos)
      end = path.size();
    const std::u16string_view piece = path.substr(start, end - start);
    if (!piece.empty()) {
      if (!joined.empty())
        joined += u'/';
      joined += SanitizeRecoveryName(piece);
    }
    start = end + 1;
  }
  return joined;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::u16string RecoveryFolderName(std::u16string_view label, const std::tm& local) {
  std::u16string name(label);
  for (char16_t& c : name) {
    if (c == u'/')
      c = u'_';
  }
  return vq::text::wformat(u"%s%d%02d%02d%02d%02d%02d", name, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour, local.tm_min, local.tm_sec);
}

std::u16string RecoveryDestination(std::u16string_view chosen, std::u16string_view label, const std::tm& local) {
  std::u16string destination(chosen);
  if (destination.empty() || destination.back() != u'/')
    destination += u'/';
  return destination + RecoveryFolderName(label, local) + u'/';
}

std::u16string NameExtension(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot + 1 == name.size())
    return {};
  return std::u16string(name.substr(dot));
}

std::u16string EnginePathParent(std::u16string_view engine_path, std::u16string_view lost_drive) {
  const size_t last = engine_path.rfind(u'\\');
  if (last == std::u16string_view::npos)
    return {};
  std::u16string parent(engine_path.substr(0, last));
  parent = ReplaceAll(std::move(parent), u":\\", u"\\");
  if (!parent.empty() && parent.back() == u':')
    parent.pop_back();
  parent = ReplaceAll(std::move(parent), u"*", lost_drive);
  return JoinPieces(parent);
}

std::u16string RecoveryFileName(std::u16string_view name) { return SanitizeRecoveryName(name); }

std::u16string RecoveryRelativeFolder(int layout, const RecoveryItemFacts& item) {
  switch (layout) {
    case kRecvSortByType: {
      if (!item.contexts)
        return {};
      const std::u16string extension = NameExtension(item.name);
      const std::u16string category = GetFileCategory(extension);
      if (category.empty() || category == kOtherCategory)
        return kOtherCategory;
      std::u16string upper;
      for (char16_t c : extension.substr(1))
        upper += vq::text::upper_case(c);
      return SanitizeRecoveryName(category) + u'/' + SanitizeRecoveryName(upper);
    }
    case kRecvKeepStructure: {
      std::u16string parent = EnginePathParent(item.engine_path, item.lost_drive);
      if (item.has_path)
        return parent;
      // Items that lost their place sit under their group, with what is
      // left of their folder path below it.
      const std::u16string group = item.group_text.empty() ? std::u16string() : SanitizeRecoveryName(item.group_text);
      if (parent.empty() || group.empty())
        return group.empty() ? parent : group;
      return group + u'/' + parent;
    }
    default: return {};
  }
}

std::string UniqueNameBeneath(int folder_fd, const std::string& name) {
  if (!vq::platform::exists_beneath(folder_fd, name))
    return name;
  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : std::string();
  for (int n = 2; n < 10000; ++n) {
    std::string candidate = stem;
    candidate += " (" + std::to_string(n) + ")";
    candidate += extension;
    if (!vq::platform::exists_beneath(folder_fd, candidate))
      return candidate;
  }
  return {};
}

std::u16string TimeBasedName(std::u16string_view name, const std::tm& local, int milliseconds) {
  const std::u16string extension = NameExtension(name);
  return vq::text::wformat(u"%02d%02d%02d%03d", local.tm_hour, local.tm_min, local.tm_sec, milliseconds) +
         (extension.empty() ? std::u16string() : SanitizeRecoveryName(extension));
}
