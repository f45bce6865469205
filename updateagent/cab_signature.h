// Where a signed cabinet keeps its signature, and the digest the signature
// covers.
//
// A signed cabinet reserves 20 header bytes (no folder or data reserve); they
// hold a marker and the offset and size of the PKCS #7 blob, which must end
// the file. The cabinet is outside input: every offset is checked against
// the file's size, cabinet names are bounded, and the folder entries must
// end where the header says the file entries begin. Cabinets that continue
// another cabinet are refused.
//
// Any thread; nothing throws.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

// The largest signature blob read (a signature with its certificate chain is
// a few kilobytes).
inline constexpr uint32_t kMaxCabSignatureBytes = 4u << 20;

struct CabSignatureLocation {
  uint64_t file_size = 0;
  uint32_t signature_offset = 0;
  uint32_t signature_size = 0;
};

// False (with the reason) when the file is no signed cabinet of that form.
bool LocateCabSignature(int fd, CabSignatureLocation* out, std::string* reason);
// The signature blob.
bool ReadCabSignature(int fd, const CabSignatureLocation& location, std::vector<uint8_t>* out);
// The digest with `md` over what the signature covers.
bool CabDigest(int fd, const CabSignatureLocation& location, const EVP_MD* md, std::vector<uint8_t>* out);
