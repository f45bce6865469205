// A bounded mutation loop over the sample corpus: identification and both
// container classifiers run on damaged copies held in buffers of exactly
// their length, so a read past the end stops the test under AddressSanitizer.
// Fixed seed; a few thousand inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "engine/deep/classify_container.h"
#include "engine/deep/compound_file.h"
#include "engine/deep/content_kind.h"
#include "engine/deep/identify_content.h"
#include "engine/deep/sample_corpus_test_support.h"
#include "engine/deep/zip_package.h"

namespace kr {
namespace {

constexpr size_t kLongestInput = 8192;
constexpr int kMutationsPerSample = 40;

// One damaged copy: a few bytes overwritten (with bytes that matter to the
// parsers: zero, 0xFF, signature bytes, large values), maybe cut short.
std::string mutate(const std::string& sample, std::mt19937& random) {
  std::string input = sample.substr(0, kLongestInput);
  if (input.empty())
    input.assign(1, '\0');
  const char interesting[] = {0, 1, 0x7F, static_cast<char>(0x80), static_cast<char>(0xFF), 'P', 'K', 3, 4, 9, 30};
  const int changes = std::uniform_int_distribution<int>(1, 8)(random);
  for (int i = 0; i < changes; ++i) {
    const size_t at = std::uniform_int_distribution<size_t>(0, input.size() - 1)(random);
    input[at] = random() % 2 ? interesting[random() % sizeof interesting] : static_cast<char>(random());
  }
  if (random() % 3 == 0)
    input.resize(std::uniform_int_distribution<size_t>(1, input.size())(random));
  return input;
}

bool valid_kind(int32_t kind) { return kind == kind_none || kind == kind_zero_sector || !kind_extension(kind).empty(); }

void classify_everything(const std::string& input) {
  // A heap block of exactly the input's length.
  const size_t n = input.size();
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[n]);
  std::copy(input.begin(), input.end(), buffer.get());
  std::u16string extension;
  int32_t pending = -1;
  const int32_t kind = identify_content(buffer.get(), n, &pending, &extension);
  ASSERT_TRUE(valid_kind(kind)) << kind;
  ASSERT_GE(pending, 0);
  ASSERT_EQ(extension.empty(), kind == kind_none || kind == kind_zero_sector);
  std::u16string refined;
  ASSERT_TRUE(valid_kind(classify_container(buffer.get(), n, &refined)));
  int32_t zip_pending = 0;
  ASSERT_TRUE(valid_kind(classify_zip_package(buffer.get(), n, &zip_pending)));
  ASSERT_GE(zip_pending, 0);
  ASSERT_TRUE(valid_kind(classify_by_central_directory(buffer.get(), n)));
  compound_probe probe;
  classify_compound_file(buffer.get(), n, &probe);
  ASSERT_TRUE(valid_kind(probe.kind));
}

TEST(IdentifyFuzz, DamagedSamplesStayInsideTheirBuffers) {
  std::mt19937 random(14);
  for (const auto& sample : testing::corpus_samples()) {
    SCOPED_TRACE(sample.name);
    for (int i = 0; i < kMutationsPerSample; ++i) {
      std::string input = mutate(sample.bytes, random);
      classify_everything(input);
      if (::testing::Test::HasFatalFailure())
        return;
    }
  }
}

}  // namespace
}  // namespace kr
