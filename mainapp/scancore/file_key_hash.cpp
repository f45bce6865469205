#include "mainapp/scancore/file_key_hash.h"

namespace {

constexpr uint32_t kFnvOffsetBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

template <typename Word>
uint32_t fnv1a(Word word) {
  uint32_t hash = kFnvOffsetBasis;
  for (size_t i = 0; i < sizeof(Word); ++i) {
    hash ^= static_cast<uint8_t>(word >> (8 * i));
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

uint32_t FileKeyHash(const ScanItemComKey& key) { return fnv1a(key.volume) ^ fnv1a(key.group) ^ fnv1a(key.context); }
