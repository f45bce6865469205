#include "common/app_paths.h"

#include <vector>

#include "common/cached_text.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/version/file_version.h"

using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

std::u16string Slashes(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& c : out) {
    if (c == u'\\')
      c = u'/';
  }
  return out;
}

}  // namespace

std::u16string PathJoin(std::u16string_view folder, std::u16string_view name) {
  std::u16string joined = Slashes(folder);
  std::u16string tail = Slashes(name);
  size_t skip = tail.find_first_not_of(u'/');
  tail.erase(0, skip == std::u16string::npos ? tail.size() : skip);
  if (!tail.empty()) {
    if (!joined.empty() && joined.back() != u'/')
      joined += u'/';
    joined += tail;
  }
  const bool absolute = !joined.empty() && joined[0] == u'/';
  const bool trailing = joined.size() > 1 && joined.back() == u'/';
  std::vector<std::u16string> pieces;
  size_t pos = 0;
  while (pos <= joined.size()) {
    size_t end = joined.find(u'/', pos);
    if (end == std::u16string::npos)
      end = joined.size();
    std::u16string piece = joined.substr(pos, end - pos);
    if (piece == u"..") {
      if (!pieces.empty())
        pieces.pop_back();
    } else if (!piece.empty() && piece != u".") {
      pieces.push_back(std::move(piece));
    }
    pos = end + 1;
  }
  std::u16string out = absolute ? u"/" : u"";
  for (size_t i = 0; i < pieces.size(); ++i)
    out += (i ? u"/" : u"") + pieces[i];
  if (trailing && !pieces.empty())
    out += u'/';
  return out;
}

std::u16string GetParentFolder(std::u16string_view path) {
  std::u16string out = Slashes(path);
  while (out.size() > 1 && out.back() == u'/')
    out.pop_back();
  size_t slash = out.rfind(u'/');
  if (slash == std::u16string::npos)
    return {};
  return slash == 0 ? u"/" : out.substr(0, slash);
}

std::u16string GetUserDataFolder(std::u16string_view relative) {
  std::string base = vq::platform::xdg_data_home();
  if (base.empty())
    return {};
  std::string folder = vq::platform::join_path(base, "Vaultiq");
  (void)vq::platform::create_folders(folder, 0700);  // a missing folder fails its first use
  std::u16string wide = from_utf8(folder);
  return relative.empty() ? wide : PathJoin(wide, relative);
}

std::u16string GetPreviewCacheFolder() {
  static CachedText cache;
  return cache.Get([] { return GetUserDataFolder(kPreviewCacheRelative); });
}

std::u16string GetProgramFilePath(std::u16string_view name) {
  std::string folder = vq::platform::program_folder();
  if (folder.empty())
    return {};
  return name.empty() ? from_utf8(folder) : PathJoin(from_utf8(folder), name);
}

std::u16string GetProgramFolderFile(std::u16string_view name) { return GetProgramFilePath(name); }

std::u16string GetMainExePath() {
  static CachedText cache;
  return cache.Get([] { return GetProgramFilePath(kMainExeName); });
}

std::u16string GetDesktopFolder() {
  static CachedText cache;
  return cache.Get([] { return from_utf8(vq::platform::desktop_folder()); });
}

std::u16string GetDocumentsFolder() {
  static CachedText cache;
  return cache.Get([] { return from_utf8(vq::platform::documents_folder()); });
}

std::u16string GetFileVersionString(std::u16string_view path, int* major, int* minor, int* patch, int* build) {
  if (path.empty())
    return {};
  vq::platform::FileVersion version{};
  if (vq::platform::read_file_version(to_utf8(path), &version) == vq::platform::FileVersionStatus::NoFile)
    return {};
  int* outs[] = {major, minor, patch, build};
  for (size_t i = 0; i < 4; ++i) {
    if (outs[i])
      *outs[i] = static_cast<int>(version[i]);
  }
  return vq::text::wformat(u"%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
}

std::u16string GetOwnFileVersion() {
  static CachedText cache;
  return cache.Get([] { return GetFileVersionString(u"/proc/self/exe"); });
}

bool GetRealOsVersion(vq::platform::OsVersion* out) { return out && vq::platform::read_os_version(out); }

std::u16string GetOsVersionText() {
  static CachedText cache;
  return cache.Get([] {
    vq::platform::OsVersion version;
    if (!GetRealOsVersion(&version))
      return std::u16string(u"0.0.0");
    return vq::text::wformat(u"%u.%u.%u", version.major, version.minor, version.build);
  });
}
