// Tests only: engine records made by hand for the result tree, with names
// that live as long as the maker, and engine sizes answered from a table in
// place of the engine's item_size (the rest of g_EngineApi is left alone).
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "mainapp/scancore/host_record.h"
#include "mainapp/scancore/kr_logic_manager.h"

class RecordMaker {
 public:
  RecordMaker() : saved_(g_EngineApi) {
    current() = this;
    g_EngineApi.item_size = [](void* context) -> uint64_t {
      RecordMaker& maker = *current();
      const auto c = reinterpret_cast<uintptr_t>(context);
      maker.sized.insert(c);
      const auto it = maker.sizes.find(c);
      return it == maker.sizes.end() ? 0 : it->second;
    };
  }
  ~RecordMaker() {
    g_EngineApi = saved_;
    current() = nullptr;
  }

  // A record of `context` below `parent`, last written at `time` ("" none).
  HostRecord Make(uintptr_t context, uintptr_t parent, const std::u16string& name, bool deleted = false,
                  const char16_t* time = u"") {
    HostRecord record(static_cast<host_fileinfo*>(host_alloc(sizeof(host_fileinfo))));
    std::memset(record.get(), 0, sizeof(host_fileinfo));
    names_.push_back(name);
    record->name = names_.back().c_str();
    record->deleted = deleted ? 1 : 0;
    record->context = reinterpret_cast<void*>(context);
    record->parent_context = reinterpret_cast<void*>(parent);
    std::u16string(time).copy(record->modify_time, 19);
    return record;
  }

  std::map<uintptr_t, uint64_t> sizes;  // engine sizes by context
  std::set<uintptr_t> sized;            // contexts item_size was asked about

 private:
  static RecordMaker*& current() {
    static RecordMaker* maker = nullptr;
    return maker;
  }
  EngineApi saved_;
  std::deque<std::u16string> names_;
};
