// Where the volume or region of one result tree lies: a volume opened by
// its drive letter (and, for its unformatted regions, where they start on
// that volume), or a volume or region of a physical disk, named by the
// whole disk number and its start on the disk. The previewer is told the
// same through the tree's location object. Plain values; any thread.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

struct TreeSource {
  char16_t letter = 0;  // drive letter of a volume's trees; 0 for a disk's
  int disk = -1;        // the disk's number for a disk's trees
  uint64_t offset = 0;  // start of the volume or region on its device

  static TreeSource Volume(char16_t letter, uint64_t offset = 0) { return {letter, -1, offset}; }
  static TreeSource Disk(int disk, uint64_t offset) { return {0, disk, offset}; }
  bool HasDriveLetter() const { return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z'); }
};

// The name of a tree's root: "D:" for the volume of drive D, "D:(1)" for its
// first unformatted region; `name`, then "name(1)" ... for a disk's trees.
std::u16string TreeRootName(const TreeSource& source, int index, const std::u16string& name);

// The location object the previewer reads a file's device from:
// {"vol": "D"} for a lettered volume's trees, {"disk": 12, "offset": N} for
// a disk's. The caller adds the file's extents as "data".
Json::Value TreeLocation(const TreeSource& source);
