#include "zuruva/core/skin_path.h"

#include "platform/text/utf.h"

namespace zuruva {
namespace {

void CollapseDoubled(std::u16string& s, char16_t sep) {
  const char16_t doubled[] = {sep, sep, 0};
  for (size_t at = s.find(doubled); at != std::u16string::npos; at = s.find(doubled, at))
    s.erase(at, 1);
}

void ReplaceChar(std::u16string& s, char16_t from, char16_t to) {
  for (char16_t& c : s) {
    if (c == from)
      c = to;
  }
}

bool EndsWithSeparator(std::u16string_view s) { return !s.empty() && (s.back() == u'\\' || s.back() == u'/'); }

// Removes "../" at `at` with the segment before it; returns where to go on,
// or npos when there is nothing to fold (a ".." segment or the start).
size_t FoldParent(std::u16string& s, size_t at) {
  if (at == 0)
    return std::u16string::npos;
  const size_t sep = at >= 2 ? s.rfind(u'/', at - 2) : std::u16string::npos;
  const size_t seg_start = sep == std::u16string::npos ? 0 : sep + 1;
  if (s.compare(seg_start, at - 1 - seg_start, u"..") == 0)
    return std::u16string::npos;
  s.erase(seg_start, at + 3 - seg_start);
  return sep == std::u16string::npos ? 0 : sep;
}

}  // namespace

std::u16string NormalizeZipPath(const char16_t* path) {
  if (path == nullptr)
    return {};
  std::u16string s(path);
  ReplaceChar(s, u'\\', u'/');
  CollapseDoubled(s, u'/');
  size_t i = 0;
  while (i < s.size()) {
    const bool segment_start = i == 0 || s[i - 1] == u'/';
    if (segment_start && s[i] == u'/') {
      s.erase(i, 1);
      continue;
    }
    if (segment_start && s.compare(i, 2, u"./") == 0) {
      s.erase(i, 2);
      continue;
    }
    if (segment_start && s.compare(i, 3, u"../") == 0) {
      const size_t next = FoldParent(s, i);
      i = next == std::u16string::npos ? i + 3 : next;
      continue;
    }
    ++i;
  }
  return s;
}

std::u16string NormalizeFilePath(const char16_t* path) {
  if (path == nullptr)
    return {};
  std::u16string s(path);
  ReplaceChar(s, u'\\', u'/');
  CollapseDoubled(s, u'/');
  return s;
}

std::string ArchiveKey(const char16_t* path) {
  const std::u16string normal = NormalizeZipPath(path);
  if (normal.empty() || normal == u".." || normal.starts_with(u"../"))
    return {};
  std::string key = vq::text::to_utf8(normal);
  if (key.size() >= 256)
    return {};
  return key;
}

std::string DiskPath(std::u16string_view path) {
  const std::u16string copy(path);
  return vq::text::to_utf8(NormalizeFilePath(copy.c_str()));
}

std::u16string JoinSkinDir(std::u16string_view root, std::u16string_view folder) {
  // An empty root or folder adds no separator of its own, so an empty root
  // never turns a relative folder into an absolute path.
  std::u16string joined(root);
  if (!joined.empty() && !EndsWithSeparator(joined))
    joined += u'\\';
  joined += folder;
  if (!joined.empty() && !EndsWithSeparator(joined))
    joined += u'\\';
  return joined;
}

bool IsAbsoluteSkinPath(std::u16string_view path) {
  return !path.empty() && (path.front() == u'/' || path.front() == u'\\');
}

}  // namespace zuruva
