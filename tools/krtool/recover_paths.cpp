#include "tools/krtool/recover_paths.h"

#include <algorithm>

#include "platform/text/utf.h"

namespace krtool {

std::string safe_component(const std::u16string& piece) {
  std::u16string clean;
  for (char16_t c : piece)
    clean += (c == u'/' || c == 0) ? u'_' : c;
  if (clean.empty() || clean == u"." || clean == u"..")
    clean = u"_" + clean;
  return vq::text::to_utf8(clean);
}

std::string relative_destination(const std::u16string& item_path, bool folder_lost) {
  // Every component but a volume's, which names the volume and not a folder.
  std::string out = folder_lost ? kLostFilesFolder : "";
  size_t begin = 0;
  const size_t end_of_first = std::min(item_path.find(u'\\'), item_path.size());
  // Quick-scan paths start at the volume ("C:"); paths of folders the deep
  // scan rebuilt and of lost items start at the folder, which must not be lost.
  bool first = end_of_first > 0 && item_path[end_of_first - 1] == u':';
  for (size_t i = 0; i <= item_path.size(); ++i) {
    if (i == item_path.size() || item_path[i] == u'\\') {
      if (!first) {
        // Two appends: g++ 12 warns (-Wrestrict) on "/" + a temporary string.
        if (!out.empty())
          out += '/';
        out += safe_component(item_path.substr(begin, i - begin));
      }
      first = false;
      begin = i + 1;
    }
  }
  // A path of the volume alone names no file of its own.
  if (out.empty())
    out = safe_component(u"");
  return out;
}

std::string destination(const std::string& root, const std::u16string& item_path, bool folder_lost) {
  return root + "/" + relative_destination(item_path, folder_lost);
}

}  // namespace krtool
