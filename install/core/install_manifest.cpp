#include "install/core/install_manifest.h"

#include <set>

#include "platform/fd/small_file.h"
#include "platform/folders/folders.h"

namespace {

std::optional<std::string> ReadBounded(const std::string& path) {
  vq::platform::Result<std::string> bytes = vq::platform::read_small_file(path, kMaxManifestBytes);
  if (!bytes)
    return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/')
    return false;
  std::string_view rest = path;
  if (rest.back() == '/')
    rest.remove_suffix(1);
  for (const char c : rest) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return false;
  }
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (piece.empty() || piece == "." || piece == "..")
      return false;
    if (slash == std::string_view::npos)
      return true;
    rest.remove_prefix(slash + 1);
  }
}

std::optional<std::vector<std::string>> ReadInstallManifest(const std::string& folder) {
  const std::optional<std::string> text = ReadBounded(vq::platform::join_path(folder, kInstallManifestName));
  if (!text)
    return std::nullopt;
  std::vector<std::string> paths;
  size_t start = 0;
  bool header = true;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos)
      end = text->size();
    const std::string line = text->substr(start, end - start);
    start = end + 1;
    if (header) {
      if (line != kInstallManifestHeader)
        return std::nullopt;
      header = false;
    } else if (IsSafeRelativePath(line)) {
      paths.push_back(line);
    }
  }
  if (header)
    return std::nullopt;
  return paths;
}

bool WriteInstallManifest(const std::string& folder, const std::vector<std::string>& paths) {
  std::string text = std::string(kInstallManifestHeader) + "\n";
  for (const std::string& path : paths) {
    if (!IsSafeRelativePath(path))
      return false;
    text += path + "\n";
  }
  return vq::platform::replace_file(vq::platform::join_path(folder, kInstallManifestName), text, 0644).ok();
}

std::vector<std::string> MergeManifestPaths(const std::vector<std::string>& earlier,
                                            const std::vector<std::string>& added) {
  std::vector<std::string> merged = earlier;
  std::set<std::string> present(earlier.begin(), earlier.end());
  for (const std::string& path : added) {
    if (present.insert(path).second)
      merged.push_back(path);
  }
  return merged;
}
