// The content-identification corpus for tests: tools/fixtures/deep's
// samples (one small real file per kind, and near misses) with the table of
// the kinds each must yield, and the carving image built from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kr::testing {

struct corpus_sample {
  std::string name;
  int32_t kind = 0;
  std::string extension;
  std::string source;  // how the sample was made
  std::string bytes;
};

// Every sample of samples.tar.xz with its row of samples.tsv; fails the test
// when the corpus is missing.
const std::vector<corpus_sample>& corpus_samples();

// Where each recognisable sample lies in the carving image (carve.tsv).
struct carved_sample {
  uint64_t offset = 0;
  std::string name;
  int32_t kind = 0;
  std::string extension;
};
std::vector<carved_sample> carving_layout();

// The unpacked carving image.
std::string carving_image();

}  // namespace kr::testing
