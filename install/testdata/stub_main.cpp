// The main program of the test payload: writes its arguments, one per line,
// to the file (or FIFO) that VQ_STUB_MAIN_RECORD names, and ends.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  const char* record = getenv("VQ_STUB_MAIN_RECORD");
  if (record == nullptr || *record == '\0')
    return 0;
  std::string text;
  for (int i = 1; i < argc; ++i)
    text += std::string(argv[i]) + "\n";
  const int fd = open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return 1;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written ? 0 : 1;
}
