#include "platform/disks/machine_disks.h"

#include <cctype>

#include "platform/md5/md5.h"
#include "platform/text/guid_text.h"

namespace vq::disks {

std::string guid_from_seed(const std::string& seed) {
  MD5_CTX md5;
  md5.Update(seed.data(), seed.size());
  text::GuidBytes d;
  md5.Final(d.data());
  text::stamp_guid_version(d, 3);  // name-based with MD5
  return text::braced_guid_text(d);
}

std::string braced_guid(const std::string& text) {
  std::string bare = text;
  if (bare.size() == 38 && bare.front() == '{' && bare.back() == '}')
    bare = bare.substr(1, 36);
  if (bare.size() != 36)
    return kZeroGuid;
  for (size_t i = 0; i < bare.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? bare[i] != '-' : !std::isxdigit(static_cast<unsigned char>(bare[i])))
      return kZeroGuid;
    bare[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(bare[i])));
  }
  return "{" + bare + "}";
}

}  // namespace vq::disks
