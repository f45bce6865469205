// Allocating the objects a scan cannot go on without (tables, bitmaps, root
// records, collectors, the deep-scan driver and its read buffer) without
// throwing: a failure is
// a no_memory Result naming what could not be made, which the scan turns
// into host_error 3 where the step was asked for. Raw data buffers use
// new (std::nothrow) and test for null where they are made.
//
// Tests make the allocations of one site fail (refuse_allocations_for_testing)
// to see that every scanner reports it. Thread-safe.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/core/result.h"

namespace kr {

// What a checked allocation makes.
enum class allocation_site { fat, sector_bitmap, root_folder, collector, deep_scan_driver, deep_scan_buffer };

// The site's name, for error messages.
const char* allocation_site_name(allocation_site site);

// Whether a test asked allocations of this site to fail.
bool allocation_refused(allocation_site site);

// A no_memory error naming the site.
Error out_of_memory(allocation_site site);

// `make()` unless the site is refused or memory runs out.
template <typename Pointer, typename Make>
Result<Pointer> make_checked(allocation_site site, Make&& make) {
  try {
    if (!allocation_refused(site))
      return make();
  } catch (const std::bad_alloc&) {
  }
  return out_of_memory(site);
}

template <typename T, typename... Args>
Result<std::shared_ptr<T>> make_shared_checked(allocation_site site, Args&&... args) {
  return make_checked<std::shared_ptr<T>>(site, [&] { return std::make_shared<T>(std::forward<Args>(args)...); });
}

template <typename T, typename... Args>
Result<std::unique_ptr<T>> make_unique_checked(allocation_site site, Args&&... args) {
  return make_checked<std::unique_ptr<T>>(site, [&] { return std::make_unique<T>(std::forward<Args>(args)...); });
}

// Makes every checked allocation of `site` fail until the returned guard
// goes out of scope. One at a time.
class refuse_allocations_for_testing {
 public:
  explicit refuse_allocations_for_testing(allocation_site site);
  ~refuse_allocations_for_testing();
  refuse_allocations_for_testing(const refuse_allocations_for_testing&) = delete;
  refuse_allocations_for_testing& operator=(const refuse_allocations_for_testing&) = delete;
};

}  // namespace kr
