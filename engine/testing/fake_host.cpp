#include "engine/testing/fake_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/exports.h"

namespace kr::testing {

namespace {
FakeHost* g_current = nullptr;
}

FakeHost::FakeHost() {
  g_current = this;
  callbacks.size = sizeof(HostCallbacks);
  callbacks.notify = on_notify;
  callbacks.data = on_data;
  callbacks.alloc = on_alloc;
  callbacks.free = on_free;
  callbacks.log = on_log;
  callbacks.host_error = on_host_error;
  callbacks.waitfor_deep_scan = on_waitfor_deep_scan;
  api.size = sizeof(EngineApi);
}

FakeHost::~FakeHost() {
  // The engine must not keep calling into a table that is gone.
  if (kr::host() == &callbacks)
    shut_down();
  if (g_current == this)
    g_current = nullptr;
}

int FakeHost::initialize() { return ::initialize(&callbacks, &api); }

ScannedImage::ScannedImage(const std::string& image, std::optional<int> deep_scan_answer) {
  EXPECT_EQ(host.initialize(), 1);
  host.deep_scan_answer = deep_scan_answer.value_or(host.deep_scan_answer);
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  uint64_t start = 0;
  handle = fd > 0 ? host.api.open_descriptor(fd, fd, fd, &start, 0, &controller) : nullptr;
  if (fd > 0)
    ::close(fd);
  if (!handle) {
    ADD_FAILURE() << "no volume in " << image;
    return;
  }
  scanned = host.api.start_scan(handle, u"C:\\", deep_scan_answer.has_value(), &controller, &controller);
}

ScannedImage::~ScannedImage() {
  if (handle)
    host.api.close_volume(handle);
}

void FakeHost::on_notify(int event, float value) {
  if (g_current)
    g_current->events.push_back({Event::notify, event, value});
}

int FakeHost::on_data(int operation, int status, void* raw) {
  auto* r = static_cast<host_fileinfo*>(raw);
  if (!g_current) {
    std::free(raw);
    return 0;
  }
  FakeHost& h = *g_current;
  const bool unknown_parent = r->parent_context && std::find(h.seen_contexts_.begin(), h.seen_contexts_.end(),
                                                             r->parent_context) == h.seen_contexts_.end();
  auto kept = std::find(h.refused_records_.begin(), h.refused_records_.end(), raw);
  const bool refused_before = kept != h.refused_records_.end();
  if (refused_before)
    h.refused_records_.erase(kept);
  if (unknown_parent && (h.refuse_unknown_parents || h.keep_refusing_unknown_parents)) {
    // The record stays the engine's until it is offered again.
    h.events.push_back({Event::data, operation, 0, status, SIZE_MAX});
    h.refused.emplace_back(r->name ? r->name : u"");
    h.refuse_unknown_parents = false;  // the retry is accepted
    if (refused_before) {
      std::free(raw);  // refused again: the engine has let go of it
      return -1;
    }
    if (h.keep_refusing_unknown_parents)
      h.refused_records_.push_back(raw);
    return -1;
  }
  Record rec;
  rec.operation = operation;
  rec.status = status;
  rec.has_name = r->name != nullptr;
  if (r->name)
    rec.name = r->name;
  rec.create_time = r->create_time;
  rec.access_time = r->access_time;
  rec.modify_time = r->modify_time;
  rec.attributes = r->attributes;
  rec.deleted = r->deleted != 0;
  rec.context = r->context;
  rec.parent_context = r->parent_context;
  h.seen_contexts_.push_back(r->context);
  h.records.push_back(std::move(rec));
  h.events.push_back({Event::data, operation, 0, status, h.records.size() - 1});
  std::free(raw);
  return 0;
}

void* FakeHost::on_alloc(uint32_t size) { return std::malloc(size); }
void FakeHost::on_free(void* block) { std::free(block); }

void FakeHost::on_log(const char16_t* line) {
  if (g_current)
    g_current->log_lines.emplace_back(line);
}

void FakeHost::on_host_error(int code) {
  if (g_current)
    g_current->events.push_back({Event::host_error, code});
}

int FakeHost::on_waitfor_deep_scan() { return g_current ? g_current->deep_scan_answer : 0; }

std::vector<int> FakeHost::notify_codes() const {
  std::vector<int> out;
  for (const Event& e : events)
    if (e.kind == Event::notify)
      out.push_back(e.code);
  return out;
}

std::vector<int> FakeHost::stage_events() const {
  std::vector<int> out = notify_codes();
  std::erase(out, scan_progress);
  std::erase(out, sectors_unreadable);  // a report, no stage
  return out;
}

std::vector<int> FakeHost::host_errors() const {
  std::vector<int> out;
  for (const Event& e : events)
    if (e.kind == Event::host_error)
      out.push_back(e.code);
  return out;
}

std::vector<Record> FakeHost::records_with(int operation) const {
  std::vector<Record> out;
  for (const Record& r : records)
    if (r.operation == operation)
      out.push_back(r);
  return out;
}

bool FakeHost::logged(std::u16string_view fragment) const {
  return std::any_of(log_lines.begin(), log_lines.end(),
                     [&](const std::u16string& l) { return l.find(fragment) != std::u16string::npos; });
}

void FakeHost::clear() {
  events.clear();
  records.clear();
  log_lines.clear();
  seen_contexts_.clear();
}

}  // namespace kr::testing
