#include "platform/disks/machine_disks.h"

#include <cctype>
#include <cstdio>

#include "platform/md5/md5.h"

namespace vq::disks {

std::string guid_from_seed(const std::string& seed) {
  MD5_CTX md5;
  md5.Update(seed.data(), seed.size());
  uint8_t d[16];
  md5.Final(d);
  d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x30);  // version 3: name-based with MD5
  d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
  char text[39];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", d[0], d[1],
                d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
  return text;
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
