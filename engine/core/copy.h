// Moving item data from a device into a sink: the chunked, sector-aligned,
// cancellable range reader every scanner uses, the growable memory buffer of
// whole-item reads, and the sinks that append to memory or write to a
// destination file.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/kr_api.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/beneath.h"

namespace kr {

// Receives `count` bytes; false stops the copy (the error number, when there
// is one, goes to error_slot). `reserved` is always 4. A null `data` stands
// for `count` zero bytes that are no data on the medium (a hole of sparse
// data, the bytes beyond a valid length): a sink may pass over them instead
// of storing them, so they cost nothing. Every sink must accept it.
using data_sink = bool (*)(const uint8_t* data, uint32_t count, void* context, int reserved, int* error_slot);

// A growable byte buffer of whole-item reads.
struct write_buffer_info {
  // Zeroed storage of `size` bytes; data is null when size is 0 or the memory
  // is not there.
  explicit write_buffer_info(uint64_t size);

  // Appends, growing the storage geometrically (its new bytes zeroed); a
  // null `bytes` appends zeros. False when memory runs out.
  bool append(const uint8_t* bytes, uint64_t count);

  std::unique_ptr<uint8_t[]> data;
  uint64_t capacity = 0;
  uint64_t used = 0;

 private:
  bool grow(uint64_t needed);
};

// Context: a write_buffer_info.
bool append_sink(const uint8_t* data, uint32_t count, void* context, int reserved, int* error_slot);

// Context: an int destination descriptor. Writes every byte or fails; a
// write that makes no progress, or one that would leave less than the
// reserve in force free (platform/folders/destination_reserve.h), fails
// with ENOSPC ("the destination is full").
// Holes are skipped over: whoever made the file sets its length at the end
// (a file may end in one).
bool descriptor_sink(const uint8_t* data, uint32_t count, void* context, int reserved, int* error_slot);

// Reads [offset, offset + length) in chunks of at most buffer_size bytes, each
// a whole number of sectors, and delivers exactly `length` bytes (never the
// padding of a rounded-up last chunk). Stops on cancellation, a failed read
// (error number to error_slot) or a refusing sink. Returns the bytes
// delivered.
[[nodiscard]] uint64_t copy_range(int fd, uint8_t* buffer, uint64_t offset, uint64_t length, uint32_t buffer_size,
                                  data_sink sink, void* context, controllerimpl* controller, int* error_slot,
                                  uint16_t sector_size);

// A recovery destination, created exclusively: never replacing a file and
// never through a symbolic link in its last place (a link there counts as an
// existing destination, and raises host_error 7). Its folders are the
// host's. One that does not end up holding the whole item never keeps the
// item's name, which a user would take for a recovered file: what was
// written of it is renamed "NAME.partial" (or "NAME.partial-2" ... "-9"
// when taken), and a file with nothing written, or without a free partial
// name, is removed. One owner, any thread.
class destination_file {
 public:
  // The error number of a failed creation goes to *error (0 otherwise).
  destination_file(const char16_t* path, int* error);
  ~destination_file();  // removes a destination never finished
  destination_file(const destination_file&) = delete;
  destination_file& operator=(const destination_file&) = delete;

  bool valid() const { return made_.file.valid(); }
  int fd() const { return made_.file.get(); }
  // Closes the file. Unless `complete` holds and the close succeeds (a
  // failed close's error number goes to *error), the file goes to its
  // partial name or away. True when the file holds the item.
  [[nodiscard]] bool finish(bool complete, int* error);

 private:
  vq::platform::NewFile made_;
};

// Delivers `count` zero bytes that are no data on the medium to a sink as a
// hole (see data_sink), in pieces of at most 1 GiB. Returns the bytes taken.
[[nodiscard]] uint64_t deliver_hole(uint64_t count, data_sink sink, void* context, int* error_slot);

}  // namespace kr
