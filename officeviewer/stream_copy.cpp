#include "officeviewer/stream_copy.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fd/fd_io.h"
#include "platform/folders/beneath.h"

namespace vq::office {

namespace {

constexpr uint32_t kPiece = 1u << 20;

CopyOutcome copy_pieces(IViewStream* stream, int fd, uint64_t limit) {
  uint64_t size = 0;
  if (stream->table->Size(stream, &size) >= 0 && size > limit)
    return CopyOutcome::too_large;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer)
    return CopyOutcome::read_failed;
  uint64_t copied = 0;
  for (;;) {
    uint32_t done = 0;
    if (stream->table->Read(stream, buffer.get(), kPiece, &done) < 0 || done > kPiece)
      return CopyOutcome::read_failed;
    if (done == 0)
      return CopyOutcome::copied;
    copied += done;
    if (copied > limit)
      return CopyOutcome::too_large;
    if (!platform::write_all(fd, buffer.get(), done))
      return CopyOutcome::write_failed;
  }
}

}  // namespace

CopyOutcome copy_stream_to_new_file(IViewStream* stream, const std::string& path, uint64_t limit) {
  if (stream == nullptr)
    return CopyOutcome::read_failed;
  int error = 0;
  platform::UniqueFd fd = platform::create_new_file(path, 0600, &error);
  if (!fd.valid())
    return CopyOutcome::write_failed;  // and whatever stands there stays
  CopyOutcome outcome = copy_pieces(stream, fd.get(), limit);
  if (outcome == CopyOutcome::copied && fd.close() != 0)
    outcome = CopyOutcome::write_failed;
  if (outcome != CopyOutcome::copied) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return outcome;
}

}  // namespace vq::office
