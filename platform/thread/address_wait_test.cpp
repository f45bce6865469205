#include "platform/thread/address_wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace vq::platform {
namespace {

TEST(AddressWait, ReturnsAtOnceWhenTheWordAlreadyDiffers) {
  std::atomic<uint32_t> word{7};
  EXPECT_TRUE(wait_on_address(word, 6));
  std::atomic<int32_t> code{-1};
  EXPECT_TRUE(wait_on_address(code, 0, std::chrono::milliseconds(0)));
}

TEST(AddressWait, TimesOutWhileTheWordStays) {
  std::atomic<uint32_t> word{6};
  EXPECT_FALSE(wait_on_address(word, 6, std::chrono::milliseconds(0)));
  EXPECT_FALSE(wait_on_address(word, 6, std::chrono::milliseconds(1)));
}

TEST(AddressWait, AChangeAndAWakeReleaseEveryWaiter) {
  std::atomic<int32_t> code{static_cast<int32_t>(0x8000000A)};
  auto waiter = [&] {
    while (code.load() == static_cast<int32_t>(0x8000000A))
      (void)wait_on_address(code, static_cast<int32_t>(0x8000000A));
  };
  std::thread first(waiter), second(waiter);
  code.store(0);
  wake_by_address_all(code);
  first.join();
  second.join();
  EXPECT_EQ(code.load(), 0);
}

}  // namespace
}  // namespace vq::platform
