#include "mainapp/scancore/tree_source.h"

#include "common/json_utils.h"
#include "platform/text/wformat.h"

std::u16string TreeRootName(const TreeSource& source, int index, const std::u16string& name) {
  if (source.HasDriveLetter())
    return index == 0 ? vq::text::wformat(u"%c:", source.letter) : vq::text::wformat(u"%c:(%d)", source.letter, index);
  return index == 0 ? name : vq::text::wformat(u"%s(%d)", name, index);
}

Json::Value TreeLocation(const TreeSource& source) {
  Json::Value location(Json::objectValue);
  if (source.HasDriveLetter()) {
    JsonSetCString(location["vol"], std::u16string(1, source.letter));
  } else {
    location["disk"] = source.disk;
    location["offset"] = Json::UInt64(source.offset);
  }
  return location;
}
