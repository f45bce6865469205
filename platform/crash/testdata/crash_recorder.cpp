// A stand-in uploader for the crash tests: writes what it was given to the
// descriptor named by VQ_CRASH_RECORDER_FD, one line each:
//   arg <text>              each argument after its own path, in order
//   dump-mode <octal>       the permission bits of the file its first argument names
//   dump <line>             each line of that file
// and exits 0 (1 without the descriptor).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* fd_text = std::getenv("VQ_CRASH_RECORDER_FD");
  FILE* out = fd_text ? fdopen(std::atoi(fd_text), "w") : nullptr;
  if (!out)
    return 1;
  for (int i = 1; i < argc; ++i)
    std::fprintf(out, "arg %s\n", argv[i]);
  if (argc > 1) {
    struct stat status {};
    if (stat(argv[1], &status) == 0)
      std::fprintf(out, "dump-mode %o\n", static_cast<unsigned>(status.st_mode & 07777));
    std::ifstream dump(argv[1]);
    for (std::string line; std::getline(dump, line);)
      std::fprintf(out, "dump %s\n", line.c_str());
  }
  std::fclose(out);
  return 0;
}
