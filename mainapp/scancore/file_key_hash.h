// The hash of the result tree's keys: the exclusive or of the 32-bit FNV-1a
// hashes of the key's three words, each hashed over its bytes, least
// significant first. The group word has four bytes; the volume and context
// words are pointer-sized here and are hashed whole, so keys that differ
// only above bit 31 still hash apart. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mainapp/scancore/scan_item_key.h"

uint32_t FileKeyHash(const ScanItemComKey& key);

struct ScanItemComKeyHash {
  size_t operator()(const ScanItemComKey& key) const { return FileKeyHash(key); }
};
