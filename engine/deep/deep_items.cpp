// What the deep scan does with its items once found: the kind refinement of
// carved containers at the end of the scan, and the recovery and extents of
// every item it reported.

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "engine/core/copy.h"
#include "engine/core/engine_state.h"
#include "engine/core/recover_impl.h"
#include "engine/core/volume_io.h"
#include "engine/deep/classify_container.h"
#include "engine/deep/content_kind.h"
#include "engine/deep/scan_sector.h"
#include "platform/fd/fd_io.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {

// The first look at a container; each later one has twice the bytes, so the
// classifier's work stays proportional to what was read.
constexpr uint64_t kFirstRefineBytes = uint64_t{64} << 10;
constexpr uint64_t kLargestCopyBuffer = 0xA00000;

}  // namespace

void scan_sector::refine_carved_types() {
  if (refine_lists_.empty())
    return;
  std::vector<uint8_t> accumulator;
  for (const auto& [kind, files] : refine_lists_) {
    for (const carved_ptr& file : files)
      refine_carved_type(file, accumulator);
  }
  refine_lists_.clear();
}

// Reads the container from its first byte in doubling steps, at most
// kRefineLimit bytes, and classifies what it has after each step until the
// kind changes. A short read ends the look.
void scan_sector::refine_carved_type(const carved_ptr& file, std::vector<uint8_t>& accumulator) {
  accumulator.clear();
  if (!file || !file->name || file->runs.empty() || file->runs[0].count == 0)
    return;
  const uint64_t offset = file->runs[0].start;
  const uint64_t length = std::min(file->runs[0].count, kRefineLimit);
  while (accumulator.size() < length) {
    const uint64_t have = accumulator.size();
    const uint64_t want = std::min(length, std::max(have * 2, kFirstRefineBytes));
    accumulator.resize(want);
    const int64_t got = read_at(fd_, accumulator.data() + have, offset + have, static_cast<uint32_t>(want - have));
    accumulator.resize(have + static_cast<uint64_t>(std::max<int64_t>(got, 0)));
    if (accumulator.size() == have)
      return;
    std::u16string extension;
    const int32_t kind = classify_container(accumulator.data(), accumulator.size(), &extension);
    const size_t dot = file->name->rfind(u'.');
    if (kind != kind_none && kind != file->kind && dot != std::u16string::npos) {
      // The host holds the old name's characters: it gets storage of its
      // own and the old object lives on with the volume.
      volume_.rename_item(&file->name, std::make_shared<std::u16string>(file->name->substr(0, dot + 1) + extension));
      file->kind = kind;
      const int status = directory_status_name_lost;
      report_file(data_update_file, file, &status, nullptr);
      return;
    }
    if (accumulator.size() < want)
      return;
  }
}

bool scan_sector::recover_file(tagFileInfo& item, const char16_t* destination, int* error) {
  int local_error = 0;
  int* err = error ? error : &local_error;
  destination_file file(destination, err);
  if (!file.valid())
    return false;
  bool ok = true;
  if (item.size != 0) {
    deep_collector* c = collector(item.origin);
    if (item.origin == kOriginCarved)
      ok = copy_carved(item, file.fd(), err);
    else
      ok = c && c->recover_file(item, file.fd(), err);
  }
  // Collectors skip holes without writing them: the length makes a hole at
  // the end part of the file.
  if (ok) {
    if (const vq::platform::Status length = vq::platform::set_file_length(file.fd(), item.size); !length) {
      *err = length.error().os_error;
      ok = false;
    }
  }
  ok = file.finish(ok, err);
  controllerimpl* ctl = volume_.recovery_controller();
  if (ctl && ctl->is_cancelled())
    ctl->notify();
  return ok;
}

// A carved file's one run: its bytes from the scan descriptor, in pieces of
// at most 10 MiB.
bool scan_sector::copy_carved(const tagFileInfo& item, int destination, int* error) {
  if (item.runs.empty() || sector_bytes_ == 0)
    return false;
  const uint64_t rounded = (item.size + sector_bytes_ - 1) / sector_bytes_ * sector_bytes_;
  const uint64_t buffer_bytes = item.size >= kLargestCopyBuffer ? kLargestCopyBuffer : rounded;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_bytes]);
  if (!buffer)
    return false;
  const kr::run& r = item.runs[0];
  const uint64_t done = copy_range(fd_, buffer.get(), r.start, r.count, static_cast<uint32_t>(buffer_bytes),
                                   descriptor_sink, &destination, volume_.recovery_controller(), error, sector_bytes_);
  if (done != item.size && *error == 0)
    *error = EIO;
  return done == item.size;
}

void scan_sector::extents_json(const tagFileInfo& item, std::string* out) {
  if (!out)
    return;
  out->assign(1, '[');
  if (item.size != 0) {
    if (item.origin == kOriginCarved && !item.runs.empty())
      *out += vq::text::nformat("{\"o\":%I64d, \"l\":%I64d}", item.runs[0].start, item.runs[0].count);
    else if (deep_collector* c = collector(item.origin))
      c->extents_json(item, out);
  }
  *out += ']';
}

}  // namespace kr
