#include "engine/core/allocation.h"

#include <atomic>

namespace kr {

namespace {

constexpr int kNoSite = -1;
std::atomic<int> g_refused_site{kNoSite};

}  // namespace

const char* allocation_site_name(allocation_site site) {
  switch (site) {
    case allocation_site::fat: return "file allocation table";
    case allocation_site::sector_bitmap: return "sector bitmap";
    case allocation_site::root_folder: return "root folder";
    case allocation_site::collector: return "folder-tree collector";
    case allocation_site::deep_scan_driver: return "deep-scan driver";
    case allocation_site::deep_scan_buffer: return "deep-scan read buffer";
  }
  return "?";
}

Error out_of_memory(allocation_site site) {
  return make_error(ErrorKind::no_memory, std::string("out of memory for the ") + allocation_site_name(site));
}

bool allocation_refused(allocation_site site) {
  return g_refused_site.load(std::memory_order_relaxed) == static_cast<int>(site);
}

refuse_allocations_for_testing::refuse_allocations_for_testing(allocation_site site) {
  g_refused_site.store(static_cast<int>(site), std::memory_order_relaxed);
}

refuse_allocations_for_testing::~refuse_allocations_for_testing() {
  g_refused_site.store(kNoSite, std::memory_order_relaxed);
}

}  // namespace kr
