#include "tools/krtool/krtool_run_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace krtool {

namespace {

std::string tool_path() {
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
    return "krtool";
  std::string path(exe);
  return path.substr(0, path.rfind('/') + 1) + "krtool";
}

}  // namespace

std::string run_with(const std::string& prefix, const std::string& arguments, int* exit_status) {
  std::string command = prefix + "timeout -k 5 120 " + tool_path() + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, n);
  int status = pclose(pipe);
  if (exit_status)
    *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string run(const std::string& arguments, int* exit_status) { return run_with("", arguments, exit_status); }

std::vector<Json::Value> json_lines(const std::string& output) {
  std::vector<Json::Value> lines;
  std::istringstream in(output);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::string text; std::getline(in, text);) {
    Json::Value value;
    if (!text.empty() && text[0] == '{' && reader->parse(text.data(), text.data() + text.size(), &value, nullptr))
      lines.push_back(value);
  }
  return lines;
}

}  // namespace krtool
