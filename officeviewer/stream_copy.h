// The previewer's document streams inside the plug-in: an owning reference,
// and the copy of a stream into a file for the converter, which reads only
// files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "officeviewer/view_plugin.h"

namespace vq::office {

// Holds one reference to a stream (null allowed), released when it goes.
class StreamRef {
 public:
  StreamRef() = default;
  // Takes a new reference to `stream`.
  explicit StreamRef(IViewStream* stream) : stream_(stream) {
    if (stream_)
      stream_->table->AddRef(stream_);
  }
  ~StreamRef() { reset(); }
  StreamRef(const StreamRef& other) : StreamRef(other.stream_) {}
  StreamRef& operator=(const StreamRef& other) {
    StreamRef copy(other);
    std::swap(stream_, copy.stream_);
    return *this;
  }
  StreamRef(StreamRef&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
  StreamRef& operator=(StreamRef&& other) noexcept {
    std::swap(stream_, other.stream_);
    return *this;
  }

  IViewStream* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }
  void reset() {
    if (IViewStream* s = std::exchange(stream_, nullptr))
      s->table->Release(s);
  }

 private:
  IViewStream* stream_ = nullptr;
};

enum class CopyOutcome { copied, too_large, read_failed, write_failed };

// Copies the stream from its position to its end into a new file `path`,
// created exclusively with mode 0600 (never over anything that exists, never
// through a link), a bounded piece at a time. A stream longer than `limit`
// bytes, by its size or by what it yields, is refused. Whatever the outcome
// but `copied`, no file is left at `path` (unless one was there before).
CopyOutcome copy_stream_to_new_file(IViewStream* stream, const std::string& path, uint64_t limit);

}  // namespace vq::office
