#include "engine/core/copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/le.h"
#include "platform/device/device_io.h"
#include "platform/fd/fd_io.h"
#include "platform/folders/beneath.h"
#include "platform/folders/destination_reserve.h"
#include "platform/text/utf.h"

namespace kr {

write_buffer_info::write_buffer_info(uint64_t size) {
  if (size == 0 || size > SIZE_MAX)
    return;
  data.reset(new (std::nothrow) uint8_t[size]());
  if (data)
    capacity = size;
}

bool write_buffer_info::append(const uint8_t* bytes, uint64_t count) {
  if (count == 0)
    return true;
  uint64_t needed = 0;
  if (add_overflows(used, count, &needed) || needed > SIZE_MAX)
    return false;
  if ((needed > capacity || !data) && !grow(needed))
    return false;
  if (bytes)
    std::memcpy(data.get() + used, bytes, count);
  else
    std::memset(data.get() + used, 0, count);
  used = needed;
  return true;
}

bool write_buffer_info::grow(uint64_t needed) {
  // At least twice the storage there is, so that appending n bytes in chunks
  // copies each byte a bounded number of times rather than the whole buffer
  // per chunk; exactly the need when twice is more than there is memory for.
  const uint64_t twice = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
  uint64_t size = std::max(needed, twice);
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
  if (!grown && size > needed) {
    size = needed;
    grown.reset(new (std::nothrow) uint8_t[size]);
  }
  if (!grown)
    return false;
  if (data && used)
    std::memcpy(grown.get(), data.get(), used);
  // No byte of the storage is left unset, as with a new buffer.
  std::memset(grown.get() + used, 0, size - used);
  data = std::move(grown);
  capacity = size;
  return true;
}

bool append_sink(const uint8_t* data, uint32_t count, void* context, int, int* error_slot) {
  auto* buffer = static_cast<write_buffer_info*>(context);
  if (!buffer)
    return false;
  if (buffer->append(data, count))
    return true;
  if (error_slot)
    *error_slot = ENOMEM;
  return false;
}

namespace {

// Whether `count` more bytes leave the reserve free; a file system that
// does not say how full it is gets the bytes.
bool leaves_reserve(int fd, uint64_t count) {
  const vq::platform::Result<vq::platform::FileSystemSpace> space = vq::platform::file_system_space(fd);
  if (!space)
    return true;
  const uint64_t reserve = vq::platform::reserve_in_force(space->total);
  return space->available >= count && space->available - count >= reserve;
}

}  // namespace

bool descriptor_sink(const uint8_t* data, uint32_t count, void* context, int, int* error_slot) {
  if (!context)
    return false;
  const int fd = *static_cast<int*>(context);
  int error = 0;
  if (data && !leaves_reserve(fd, count)) {
    error = ENOSPC;
  } else {
    // Holes are skipped over, not written.
    const vq::platform::Status moved =
        data ? vq::platform::write_all(fd, data, count) : vq::platform::skip_ahead(fd, count);
    if (!moved)
      error = moved.error().os_error;
  }
  if (error != 0 && error_slot)
    *error_slot = error;
  return error == 0;
}

uint64_t copy_range(int fd, uint8_t* buffer, uint64_t offset, uint64_t length, uint32_t buffer_size, data_sink sink,
                    void* context, controllerimpl* controller, int* error_slot, uint16_t sector_size) {
  if (!buffer || !sink || length == 0 || sector_size == 0 || buffer_size < sector_size)
    return 0;
  uint64_t remaining = length;
  uint64_t position = offset;
  while (remaining > 0) {
    if (controller && controller->is_cancelled())
      break;
    uint64_t chunk = std::min<uint64_t>(remaining, buffer_size);
    if (chunk <= sector_size) {
      chunk = sector_size;
    } else if (chunk % sector_size) {
      chunk += sector_size - chunk % sector_size;
      if (chunk > buffer_size)
        chunk -= sector_size;
    }
    int64_t got = vq::device::read_at(fd, buffer, position, static_cast<size_t>(chunk));
    if (got <= 0) {
      if (error_slot)
        *error_slot = got < 0 && errno ? errno : EIO;
      break;
    }
    uint64_t deliver = std::min<uint64_t>(static_cast<uint64_t>(got), remaining);
    // Bytes a sink refused were not delivered: a failed write must not count.
    if (!sink(buffer, static_cast<uint32_t>(deliver), context, 4, error_slot))
      break;
    remaining -= deliver;
    position += static_cast<uint64_t>(got);
  }
  return length - remaining;
}

destination_file::destination_file(const char16_t* path, int* error) {
  int e = 0;
  made_ = vq::platform::create_new_file_in_folder(vq::text::to_utf8(vq::text::u16_from(path)), 0600, &e);
  if (error)
    *error = made_.file.valid() ? 0 : e;
  if (!made_.file.valid() && e == EEXIST)
    report_host_error(host_error_destination_exists);
}

destination_file::~destination_file() {
  if (made_.folder.valid())
    (void)made_.discard();  // nothing more can be done about a name that stays
}

bool destination_file::finish(bool complete, int* error) {
  if (!made_.folder.valid())
    return false;
  const vq::platform::Result<uint64_t> length = vq::platform::file_length(made_.file.get());
  const int close_error = made_.file.close();
  if (close_error != 0 && complete && error)
    *error = close_error;
  if (complete && close_error == 0) {
    made_.folder.reset();
    return true;
  }
  // What was written may be all the medium still holds of the item: it
  // stays, under a name that says it is not the whole item.
  if (length && *length > 0) {
    const std::string name = made_.name;
    for (int n = 1; n <= 9; ++n) {
      const int renamed = made_.rename_to(name + (n == 1 ? ".partial" : ".partial-" + std::to_string(n)));
      if (renamed == 0) {
        made_.folder.reset();
        return false;
      }
      if (renamed != EEXIST)
        break;
    }
  }
  if (const int error = made_.discard(); error != 0)
    log_msg(u"destination_file: a failed item's file could not be removed (%d)", error);
  return false;
}

uint64_t deliver_hole(uint64_t count, data_sink sink, void* context, int* error_slot) {
  constexpr uint64_t kPiece = uint64_t{1} << 30;
  uint64_t done = 0;
  while (done < count) {
    uint32_t piece = static_cast<uint32_t>(std::min(count - done, kPiece));
    if (!sink(nullptr, piece, context, 4, error_slot))
      break;
    done += piece;
  }
  return done;
}

}  // namespace kr
