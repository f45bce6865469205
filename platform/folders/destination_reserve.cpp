#include "platform/folders/destination_reserve.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>

namespace vq::platform {

namespace {

std::atomic<bool> g_honour_environment{true};

std::optional<uint64_t> reserve_from_environment() {
  static const std::optional<uint64_t> reserve = []() -> std::optional<uint64_t> {
    const char* text = std::getenv("VQ_DESTINATION_RESERVE");
    if (!text || !*text)
      return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || *text == '-')
      return std::nullopt;
    return value;
  }();
  return reserve;
}

}  // namespace

uint64_t destination_reserve(uint64_t file_system_bytes) {
  constexpr uint64_t kLeastReserve = uint64_t{256} << 20;
  constexpr uint64_t kMostReserve = uint64_t{1} << 30;
  return std::clamp(file_system_bytes / 100, kLeastReserve, kMostReserve);
}

uint64_t reserve_in_force(uint64_t file_system_bytes) {
  if (!g_honour_environment.load())
    return destination_reserve(file_system_bytes);
  return reserve_from_environment().value_or(destination_reserve(file_system_bytes));
}

void honour_reserve_environment_for_testing(bool honour) { g_honour_environment.store(honour); }

}  // namespace vq::platform
