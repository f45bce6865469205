// Test support of the tests that run the built krtool: running it and
// reading the JSON lines it prints.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace krtool::testing {

// krtool beside the test binary.
std::string tool_path();

// Runs krtool with the arguments, after the command prefix (such as "env
// X=1 "), and returns what it printed on stdout and stderr; `exit_status`
// receives its exit status. A run that has not ended after two minutes is
// killed and fails with status 124, so a hanging tool fails its test.
std::string run_with(const std::string& prefix, const std::string& arguments, int* exit_status = nullptr);
std::string run(const std::string& arguments, int* exit_status = nullptr);

// The JSON objects among the printed lines.
std::vector<Json::Value> json_lines(const std::string& output);

}  // namespace krtool::testing
