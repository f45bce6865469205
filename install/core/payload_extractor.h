// The installer's payload: a 7z archive (solid, LZMA2 with BCJ2) linked into
// the program, read from memory with libarchive and unpacked into the
// install folder.
//
// The payload is outside input like any archive. Listing walks the headers
// only (cheap in a solid archive) and refuses the whole payload before a
// byte is written when an item is neither a file nor a folder, or its name
// is absolute, holds a ".." piece or control characters. An item without a
// name is the file "[Content]".
//
// Unpacking never writes through a symbolic link and never outside the
// install folder (platform/folders/beneath.h). Each file is written to a new
// file beside its place and renamed over it only when all its bytes arrived
// and checked out, so a damaged item never leaves a half file, and a file in
// use by a running program is replaced without disturbing it. Files keep
// their mode (permission bits only) and modification time; folders get
// theirs once everything inside them is written.
//
// Result codes are the installer's (setup_messages.h): 0 every item is in
// place; 9 the archive does not open; 3 an item could not be unpacked
// (damaged data, a failed check, a refused item); 5 a file or folder could
// not be written. Extraction stops at the first failure; files already in
// place stay. One extractor per run, on the worker's thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CxLogger;

struct PayloadItem {
  std::string path;  // relative, without a trailing "/"
  bool directory = false;
  uint32_t mode = 0;  // permission bits
  std::optional<timespec> modified;
  uint64_t size = 0;
};

struct PayloadListing {
  int result = 0;
  std::vector<PayloadItem> items;
  uint64_t total_bytes = 0;
};

PayloadListing ListPayload(std::span<const uint8_t> payload, CxLogger* logger);

// Progress in percent of the bytes written (0 for a step without bytes);
// values arrive in rising order.
using ExtractProgress = std::function<void(int percent)>;

int ExtractPayload(std::span<const uint8_t> payload, const std::string& folder, uint64_t total_bytes, CxLogger* logger,
                   const ExtractProgress& progress);

// One file item's bytes, from `read` into `fd`: `read` fills the buffer and
// answers how many bytes it put there, 0 at the item's end, or a negative
// number for damaged data (whose error number read_error gives). Every byte
// is counted against the size the item's header declares: more bytes, or
// fewer by the end, fail the item (3) as damaged data do; a failed write is
// 5. `written_bytes` hears each piece written. 0 when the item is whole.
using ItemReader = std::function<int64_t(char* buffer, size_t size)>;
int CopyItemData(const ItemReader& read, int fd, const PayloadItem& item, CxLogger* logger,
                 const std::function<void(uint64_t)>& written_bytes, const std::function<int()>& read_error);
