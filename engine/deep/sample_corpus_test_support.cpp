#include "engine/deep/sample_corpus_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/testing/fixtures.h"

namespace kr::testing {

namespace {

std::string corpus_dir() { return source_dir() + "/tools/fixtures/deep"; }

std::vector<std::vector<std::string>> read_table(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "missing table " << path;
    return rows;
  }
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');)
      fields.push_back(cell);
    fields.resize(4);
    rows.push_back(std::move(fields));
  }
  return rows;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

const std::vector<corpus_sample>& corpus_samples() {
  static std::once_flag once;
  static std::vector<corpus_sample> samples;
  std::call_once(once, [] {
    const std::string packed = corpus_dir() + "/samples.tar.xz";
    const std::string dir = temp_dir();
    const std::string command = "tar -xJf '" + packed + "' -C '" + dir + "'";
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << "could not unpack " << packed;
      return;
    }
    for (const auto& row : read_table(corpus_dir() + "/samples.tsv")) {
      corpus_sample s{row[0], std::atoi(row[1].c_str()), row[2], row[3], {}};
      s.bytes = read_file(dir + "/samples/" + s.name);
      samples.push_back(std::move(s));
    }
  });
  if (samples.empty())
    ADD_FAILURE() << "no samples in " << corpus_dir();
  return samples;
}

std::vector<carved_sample> carving_layout() {
  std::vector<carved_sample> layout;
  for (const auto& row : read_table(corpus_dir() + "/carve.tsv"))
    layout.push_back({std::stoull(row[0], nullptr, 16), row[1], std::atoi(row[2].c_str()), row[3]});
  return layout;
}

std::string carving_image() { return fixture_image("deep/carve"); }

}  // namespace kr::testing
