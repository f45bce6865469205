// The archive family of content identification.

#include "engine/deep/classify_container.h"
#include "engine/deep/identify_content.h"
#include "engine/deep/signature_bytes.h"
#include "engine/deep/zip_package.h"

namespace kr {

namespace {

constexpr uint8_t kRpm[] = {0xED, 0xAB, 0xEE, 0xDB};
constexpr uint8_t kRar4[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint8_t kRar5[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01};
constexpr uint8_t k7z[] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr uint8_t kAlz[] = {'A', 'L', 'Z', 0x01};

bool cab_header(const signature_bytes& b) {
  return b.equals(0, "MSCF") && b.has(4, 20) && b.le32(4) == 0 && b.le32(8) != 0 && b.le32(12) == 0 && b.le32(20) == 0;
}

bool lzh_header(const signature_bytes& b) {
  const uint8_t method = b.at(5);
  return b.at(0) != 0 && b.at(21) != 0 && b.at(20) == 0 && b.equals(2, "-l") && b.at(6) == '-' &&
         (b.at(4) == 'h' || b.at(4) == 'z') && ((method >= '0' && method <= '7') || method == 's' || method == 'd');
}

bool rpm_header(const signature_bytes& b) {
  const uint16_t type = b.be16(6);
  return b.equals(0, kRpm) && b.has(6, 2) && (type == 0 || type == 1) && b.at(10) != 0 && b.zeros(80, 16);
}

int32_t archive_kind(const signature_bytes& b) {
  if (cab_header(b))
    return kind_cab;
  if (lzh_header(b))
    return kind_lzh;
  if (rpm_header(b))
    return kind_rpm;
  if (b.equals(0, kRar5) || b.equals(0, kRar4))
    return kind_rar;
  if (b.equals(0, "!<arch>\n"))
    return kind_ar;
  if (b.equals(0, "PK\x05\x06"))
    return kind_zip;  // an empty archive: its end record alone
  if (b.equals(0, k7z))
    return kind_7z;
  if (b.equals(0, "BZh91AY&SY"))
    return kind_bz2;
  if (b.equals(0, kAlz))
    return kind_alz;
  if (b.equals(0, "EGGA"))
    return kind_egg;
  return kind_none;
}

}  // namespace

int32_t identify_archive(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes, std::u16string* extension) {
  const signature_bytes b(buffer, length);
  int32_t kind = kind_none;
  if (b.equals(0, "PK\x03\x04")) {
    // The ZIP test decides whenever its signature matches.
    kind = package_result_kind(classify_zip_package(buffer, length, pending_bytes));
  } else {
    kind = archive_kind(b);
  }
  if (kind != kind_none)
    *extension = kind_extension(kind);
  return kind;
}

}  // namespace kr
