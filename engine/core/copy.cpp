#include "engine/core/copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/core/le.h"
#include "platform/device/device_io.h"
#include "platform/fd/fd_io.h"
#include "platform/folders/beneath.h"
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
  if (needed > capacity || !data) {
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[needed]());
    if (!grown)
      return false;
    if (data && used)
      std::memcpy(grown.get(), data.get(), used);
    data = std::move(grown);
    capacity = needed;
  }
  if (bytes)
    std::memcpy(data.get() + used, bytes, count);
  else
    std::memset(data.get() + used, 0, count);
  used = needed;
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

bool descriptor_sink(const uint8_t* data, uint32_t count, void* context, int, int* error_slot) {
  if (!context)
    return false;
  const int fd = *static_cast<int*>(context);
  int error = data ? vq::platform::write_all(fd, data, count) : vq::platform::skip_ahead(fd, count);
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

vq::platform::UniqueFd create_destination(const char16_t* destination, int* error) {
  if (error)
    *error = 0;
  int e = 0;
  vq::platform::UniqueFd fd =
      vq::platform::create_new_file(vq::text::to_utf8(vq::text::u16_from(destination)), 0600, &e);
  if (!fd.valid()) {
    if (error)
      *error = e;
    if (e == EEXIST)
      report_host_error(host_error_destination_exists);
    return vq::platform::UniqueFd();
  }
  return fd;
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
