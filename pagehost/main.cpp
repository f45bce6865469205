// PageHost64: the browser host (host_entry.h).
#include <string>
#include <vector>

#include "common/log_writer.h"
#include "pagehost/host_entry.h"
#include "platform/text/utf.h"

int main(int argc, char** argv) {
  SetProcessLogName(u"PageHost64");
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  const int32_t result = RunHost(arguments);
  // The exit status keeps only the low byte.
  VQ_LOG(result < 0 ? kLogError : kLogTrace, u"PageHost64 ends with 0x%08X", static_cast<uint32_t>(result));
  return result;
}
