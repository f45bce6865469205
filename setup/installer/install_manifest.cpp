#include "setup/installer/install_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/fd/unique_fd.h"
#include "platform/folders/folders.h"
#include "setup/installer/replace_file.h"

namespace {

using vq::platform::UniqueFd;

std::optional<std::string> ReadBounded(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxManifestBytes)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (count <= 0)
      return std::nullopt;
    done += static_cast<size_t>(count);
  }
  return bytes;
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
  return ReplaceFile(vq::platform::join_path(folder, kInstallManifestName), text, 0644);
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
