#include "platform/ipc/object_name.h"

#include "platform/folders/folders.h"
#include "platform/folders/runtime_folder.h"
#include "platform/text/utf.h"

namespace vq::platform {

namespace {

constexpr size_t kMaxEncodedName = 240;

}  // namespace

std::string encode_object_name(std::u16string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = vq::text::to_utf8(name);
  std::string encoded;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || (c == '.' && i > 0);
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded.size() > kMaxEncodedName ? std::string() : encoded;
}

std::string object_path(std::string_view kind, std::u16string_view name) {
  const std::string encoded = encode_object_name(name);
  if (encoded.empty())
    return {};
  const std::string folder = user_runtime_subfolder(kind);
  return folder.empty() ? std::string() : join_path(folder, encoded);
}

}  // namespace vq::platform
