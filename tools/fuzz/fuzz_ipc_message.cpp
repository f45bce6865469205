// A message of the browser host's pipe as its receivers take it apart: the
// header and the name, every item read with every reader (to one past the
// last, where a missing item reads as absent), and the arguments decoded as
// each message of the host's catalogue, as a request or an event of any
// name may arrive. Every view the readers hand out lies inside the message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pageipc/ipc_catalogue.h"
#include "pageipc/ipc_message.h"

namespace {

using namespace Webarbor::Ipc;

void check_inside(const char* p, size_t length, const IpcMessage& message) {
  if (length == 0)
    return;
  const char* begin = message.GetString();
  if (p < begin || p > begin + message.GetLength() || length > static_cast<size_t>(begin + message.GetLength() - p))
    abort();
}

void read_every_way(const IpcItemCursor& cursor, const IpcMessage& message) {
  if (!cursor.IsEmpty())
    check_inside(cursor.item, kIpcItemHeaderSize + cursor.PayloadLength(), message);
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  bool present = false;
  static_cast<void>(IpcReadUInt8(cursor, &u8));
  static_cast<void>(IpcReadUInt16(cursor, &u16));
  static_cast<void>(IpcReadUInt32(cursor, &u32));
  static_cast<void>(IpcReadUInt64(cursor, &u64));
  static_cast<void>(IpcReadPlaceholder(cursor));
  static_cast<void>(IpcReadOptional(cursor, &present, &u32));
  const IpcWideText text = IpcReadWideText(cursor);
  check_inside(text.bytes, 2 * text.length, message);
  if (text.ToString().size() != text.length)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const IpcMessage message(reinterpret_cast<const char*>(data), size);
  const IpcParsedMessage parsed = ParseIpcMessage(message);
  check_inside(parsed.name.data(), parsed.name.size(), message);
  // Each item is at least a header long, so the walk ends within the message.
  IpcItemCursor cursor = parsed.arguments;
  for (size_t steps = 0; !cursor.IsEmpty(); ++steps, cursor = NextIpcItem(cursor)) {
    if (steps > size / kIpcItemHeaderSize)
      abort();
    read_every_way(cursor, message);
  }
  read_every_way(cursor, message);
  pagehost::ipc::Catalogue::ForEach([&]<class M>() {
    typename M::Values values{};
    static_cast<void>(M::Decode(parsed.arguments, &values));
  });
  return 0;
}
