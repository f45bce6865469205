#include "engine/deep/classify_container.h"

#include "engine/deep/compound_file.h"
#include "engine/deep/content_kind.h"
#include "engine/deep/signature_bytes.h"
#include "engine/deep/zip_package.h"

namespace kr {

namespace {

constexpr uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

int32_t compound_result_kind(int32_t probe_kind) {
  switch (probe_kind) {
    case kind_msg:
    case kind_xls:
    case kind_doc:
    case kind_ppt: return probe_kind;
    default: return kind_compound;
  }
}

int32_t package_result_kind(int32_t package_kind) {
  switch (package_kind) {
    case kind_odp:
    case kind_ods:
    case kind_odg:
    case kind_epub:
    case kind_xlsx:
    case kind_docx:
    case kind_pptx:
    case kind_xmind:
    case kind_jar:
    case kind_apk:
    case kind_war:
    case kind_mmap: return package_kind;
    default: return kind_zip;
  }
}

int32_t classify_container(const uint8_t* buffer, uint64_t length, std::u16string* extension) {
  if (!buffer || length == 0)
    return kind_none;
  const signature_bytes b(buffer, length);
  int32_t kind = kind_none;
  if (b.equals(0, "PK\x03\x04")) {
    kind = package_result_kind(classify_zip_package(buffer, length, nullptr));
  } else if (b.equals(0, kCompoundSignature)) {
    compound_probe probe;
    classify_compound_file(buffer, length, &probe);
    kind = compound_result_kind(probe.kind);
  } else {
    return kind_none;
  }
  if (extension)
    *extension = kind_extension(kind);
  return kind;
}

}  // namespace kr
