// A downloaded cabinet (in a memory file) as the update agent checks it
// before trusting it: where its signature lies, the signature blob, and the
// digest over what the signature covers. Whatever the header says, a
// location that is found lies inside the file.

#include <sys/mman.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "updateagent/cab_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("cabinet", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    abort();
  CabSignatureLocation location;
  std::string reason;
  if (!LocateCabSignature(fd, &location, &reason)) {
    if (reason.empty())
      abort();
    return 0;
  }
  if (location.file_size != size || uint64_t{location.signature_offset} + location.signature_size != size)
    abort();
  std::vector<uint8_t> blob;
  std::vector<uint8_t> digest;
  if (!ReadCabSignature(fd, location, &blob) || !CabDigest(fd, location, EVP_sha256(), &digest))
    abort();
  return 0;
}
