#include "pagehost/page_request.h"

#include <json/json.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/beneath.h"
#include "platform/json/json_text.h"
#include "platform/text/percent_decode.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::UniqueFd;

// An absolute path with "." and ".." resolved and no empty pieces; nullopt
// for a relative path or ".." above the root.
std::optional<std::string> CanonicalPath(std::string_view path) {
  if (path.empty() || path.front() != '/')
    return std::nullopt;
  std::vector<std::string_view> pieces;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos)
      end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    if (piece == "..") {
      if (pieces.empty())
        return std::nullopt;
      pieces.pop_back();
    } else if (!piece.empty() && piece != ".") {
      pieces.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view piece : pieces) {
    out += '/';
    out += piece;
  }
  return out.empty() ? std::string("/") : out;
}

// The part of `path` below `folder`, or nullopt when it is not below it.
std::optional<std::string> RelativeBelow(std::string_view path, std::u16string_view folder) {
  const std::optional<std::string> file = CanonicalPath(path);
  const std::optional<std::string> base = CanonicalPath(vq::text::to_utf8(folder));
  if (!file || !base || *base == "/")
    return std::nullopt;
  if (file->size() <= base->size() + 1 || !file->starts_with(*base) || (*file)[base->size()] != '/')
    return std::nullopt;
  return file->substr(base->size() + 1);
}

// The file named by the request, opened below the local web path.
UniqueFd OpenBelow(const std::string& relative, std::u16string_view local_web_path, int32_t* failure) {
  const vq::platform::Result<UniqueFd> folder = vq::platform::open_folder_to_resolve(vq::text::to_utf8(local_web_path));
  if (!folder) {
    *failure = kPageRequestMissing;
    return {};
  }
  int error = 0;
  UniqueFd file = vq::platform::open_file_beneath(folder->get(), relative, &error);
  if (!file.valid()) {
    // A link, or anything that is not there, counts as missing.
    const bool missing = error == ENOENT || error == ELOOP || error == EXDEV || error == ENOTDIR || error == EINVAL;
    *failure = missing ? kPageRequestMissing : kPageRequestCannotOpen;
    return {};
  }
  const vq::platform::Result<vq::platform::FileFacts> facts = vq::platform::file_facts(file.get());
  if (!facts || facts->kind != vq::platform::FileKind::regular) {
    *failure = kPageRequestCannotOpen;
    return {};
  }
  return file;
}

PageRequestAnswer ReadBytes(EngineBrowser* browser, int fd, const Json::Value& request) {
  const int64_t read_size = request["readsize"].asInt64();
  const Json::Value& offset_value = request["offset"];
  const int64_t offset = offset_value.isInt64() ? offset_value.asInt64() : 0;
  if (read_size <= 0 || read_size > kMaxPageReadSize || offset < 0)
    return {};
  BufferCommandRecord buffer{0, static_cast<uint32_t>(read_size), nullptr};
  browser->ExecuteCommand(kEngineAllocateBuffer, &buffer);
  if (!buffer.data)
    return {kPageRequestNoBuffer};
  if (!vq::platform::read_exact_at(fd, static_cast<uint64_t>(offset), buffer.data, static_cast<size_t>(read_size)))
    return {kPageRequestCannotRead};
  return {static_cast<int32_t>(read_size), buffer.data, static_cast<uint32_t>(read_size)};
}

}  // namespace

bool IsLocalWebPage(std::u16string_view url, std::u16string_view local_web_path) {
  const std::string text = vq::text::to_utf8(url);
  constexpr std::string_view kScheme = "file://";
  if (local_web_path.empty() || text.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), text.begin(), [](char a, char b) { return a == (b | 0x20); }))
    return false;
  std::string_view rest = std::string_view(text).substr(kScheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return false;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost")
    return false;
  std::string_view path = rest.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  return RelativeBelow(vq::text::percent_decode(path).bytes, local_web_path).has_value();
}

PageRequestAnswer ServeReadRequest(EngineBrowser* browser, std::string_view json, std::u16string_view local_web_path) {
  Json::Value request;
  if (!vq::json::parse_text(json, &request) || !request.isObject())
    return {};
  const Json::Value& file_value = request["file"];
  const std::optional<std::string> relative =
      file_value.isString() ? RelativeBelow(file_value.asString(), local_web_path) : std::nullopt;
  if (!relative)
    return {kPageRequestMissing};
  int32_t failure = kPageRequestBad;
  UniqueFd file = OpenBelow(*relative, local_web_path, &failure);
  if (!file.valid())
    return {failure};
  if (request["getfilesize"].isInt64() && request["getfilesize"].asInt64() == 1) {
    // An open file whose facts cannot be had counts as empty.
    const vq::platform::Result<vq::platform::FileFacts> facts = vq::platform::file_facts(file.get());
    return {static_cast<int32_t>(static_cast<uint32_t>(facts ? facts->size : 0))};
  }
  if (request["readsize"].isInt64())
    return ReadBytes(browser, file.get(), request);
  return {};
}
