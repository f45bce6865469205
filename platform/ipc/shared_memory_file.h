// Named shared memory private to the user, in place of the session's named
// file mappings.
//
// A block is a file in the private folder "shm" of the user's runtime folder
// (platform/folders/runtime_folder.h), mode 0600, mapped shared. The name is
// any text: it is encoded into one plain file name, so no name can reach
// outside that folder.
//
// create() always makes a fresh block of exactly the size asked and puts it
// in place of an earlier block of that name: whoever opened the earlier one
// keeps it whole, so nobody ever sees a block shrink under a mapping. The
// creator removes the name again when it is destroyed (unless the name has
// been taken by a newer block meanwhile). open() finds the current block and
// maps it only when its size is within the bound the reader gives: the size
// on disk is the other process's word, never trusted.
//
// One object belongs to one thread at a time; objects move, never copy.
// Nothing throws; failures leave the object empty with a reason in error().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

class SharedMemoryFile {
 public:
  // The largest block either side accepts.
  static constexpr uint32_t kMaxSize = 64u << 20;

  SharedMemoryFile() = default;
  ~SharedMemoryFile();
  SharedMemoryFile(SharedMemoryFile&& other) noexcept;
  SharedMemoryFile& operator=(SharedMemoryFile&& other) noexcept;
  SharedMemoryFile(const SharedMemoryFile&) = delete;
  SharedMemoryFile& operator=(const SharedMemoryFile&) = delete;

  // A new zero-filled block of 1 to kMaxSize bytes.
  static SharedMemoryFile create(std::u16string_view name, uint32_t size);
  // The current block of that name, when it holds 1 to `max_size` bytes
  // (and no more than kMaxSize).
  static SharedMemoryFile open(std::u16string_view name, uint32_t max_size);

  bool valid() const { return fd_.valid(); }
  uint32_t size() const { return size_; }
  // The whole block, mapped for reading and writing on the first call; the
  // same address afterwards; null when empty or the mapping fails.
  void* map();
  const std::string& error() const { return error_; }

  // The file that holds a block of that name; empty when the name is empty
  // or too long for one file name.
  static std::string path_for(std::u16string_view name);

 private:
  void release();

  UniqueFd fd_;
  uint32_t size_ = 0;
  void* view_ = nullptr;
  std::string path_;  // set for a block this object created
  std::string error_;
};

}  // namespace vq::platform
