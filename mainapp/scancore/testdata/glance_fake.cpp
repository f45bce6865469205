// A stand-in previewer for the previewer launch's tests: it notes each start
// as one JSON line in "runs.log" of the folder VQ_FAKE_GLANCE_DIR names:
// {"args": [...], "params": the request file's text, "mode": its permission
// bits}, the file read from its "--params=" argument (both absent without
// one).
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <json/json.h>

int main(int argc, char** argv) {
  const char* dir = std::getenv("VQ_FAKE_GLANCE_DIR");
  if (!dir)
    return 2;
  Json::Value run(Json::objectValue);
  run["args"] = Json::Value(Json::arrayValue);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    run["args"].append(arg);
    if (arg.rfind("--params=", 0) != 0)
      continue;
    const std::string path = arg.substr(9);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    run["params"] = text.str();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
      run["mode"] = static_cast<int>(st.st_mode & 07777);
  }
  std::ofstream(std::string(dir) + "/runs.log", std::ios::app) << Json::FastWriter().write(run);
  return 0;
}
