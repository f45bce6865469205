// Running the built krtool from its tests: the tool beside the test binary,
// its printed output, and the JSON lines in it.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace krtool {

// Runs krtool with the arguments, after the command prefix (such as "env
// X=1 "), and returns what it printed on stdout and stderr; `exit_status`
// receives its exit status. A run that has not ended after two minutes is
// killed and fails with status 124, so a hanging tool fails its test.
std::string run_with(const std::string& prefix, const std::string& arguments, int* exit_status = nullptr);
std::string run(const std::string& arguments, int* exit_status = nullptr);

// The JSON objects among the printed lines.
std::vector<Json::Value> json_lines(const std::string& output);

}  // namespace krtool
