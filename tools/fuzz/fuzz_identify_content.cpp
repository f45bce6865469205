// Content identification and the container classifiers on arbitrary bytes:
// the input is one read of a deep scan, held in a block of exactly its
// length, so any read past its end is caught.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/deep/classify_container.h"
#include "engine/deep/compound_file.h"
#include "engine/deep/identify_content.h"
#include "engine/deep/zip_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size ? size : 1]);
  if (size)
    std::memcpy(buffer.get(), data, size);
  std::u16string extension;
  int32_t pending = 0;
  const int32_t kind = kr::identify_content(buffer.get(), size, &pending, &extension);
  if (pending < 0 || kind < 0 || kind > kr::kHighestContentKind)
    abort();
  static_cast<void>(kr::classify_container(buffer.get(), size, &extension));
  int32_t zip_pending = 0;
  static_cast<void>(kr::classify_zip_package(buffer.get(), size, &zip_pending));
  if (zip_pending < 0)
    abort();
  static_cast<void>(kr::classify_by_central_directory(buffer.get(), size));
  kr::compound_probe probe;
  kr::classify_compound_file(buffer.get(), size, &probe);
  return 0;
}
