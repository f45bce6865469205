// The account pipe's byte stream as the service's end takes it apart: the
// frame reader fed in reads of the size the input's first byte picks, and
// each payload decoded as the service decodes a message (the envelope, its
// codes and every record). Cut anywhere, the stream yields the payloads of
// one whole read, and the reader never holds more than a frame and a read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text/utf.h"
#include "userpipe/pipe_frame.h"
#include "userpipe/pipe_records.h"

namespace {

using roro_vov_ozo::PipeFrameReader;

// Each payload as both sides read it: the envelope, then every record.
void decode(const std::string& text) {
  const std::optional<roro_vov_ozo::PipeMessage> message = roro_vov_ozo::ParsePipeMessage(text);
  static_cast<void>(roro_vov_ozo::ParseFuncWndResponse(vq::text::from_utf8(text)));
  static_cast<void>(roro_vov_ozo::ParseUserInfoMessage(text));
  if (!message)
    return;
  const Json::Value& envelope = message->envelope;
  int code = 0;
  for (const char* key : {"pipeMsgType", "commandType", "msgInfoType", "queryType"})
    static_cast<void>(roro_vov_ozo::ReadPipeInteger(envelope[key], &code));
  static_cast<void>(roro_vov_ozo::ReadAppInfo(envelope));
  static_cast<void>(roro_vov_ozo::ReadUserInfo(envelope));
  static_cast<void>(roro_vov_ozo::ReadWndRequest(envelope));
  static_cast<void>(roro_vov_ozo::ReadCustomWndRequest(envelope));
  static_cast<void>(roro_vov_ozo::ReadAppCommand(envelope));
  static_cast<void>(roro_vov_ozo::ReadFunctionQuery(envelope));
  static_cast<void>(roro_vov_ozo::ReadWndEvent(envelope));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const size_t step = size_t{data[0]} + 1;
  const std::span<const char> stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr size_t kMostHeld =
      sizeof(roro_vov_ozo::PipeFrameHeader) + roro_vov_ozo::kMaxPipePayload + roro_vov_ozo::kPipeReadChunk;

  std::vector<std::string> whole;
  PipeFrameReader one;
  const auto whole_status = one.Append(stream, [&](std::string payload) { whole.push_back(std::move(payload)); });

  std::vector<std::string> cut;
  PipeFrameReader reader;
  auto status = PipeFrameReader::Status::ok;
  for (size_t at = 0; at < stream.size() && status == PipeFrameReader::Status::ok;) {
    const std::span<char> room = reader.ReadRoom();
    if (room.empty())
      abort();
    const size_t count = std::min({step, room.size(), stream.size() - at});
    std::memcpy(room.data(), stream.data() + at, count);
    at += count;
    status = reader.Commit(count, [&](std::string payload) { cut.push_back(std::move(payload)); });
    if (reader.HeldBytes() > kMostHeld)
      abort();
  }
  if (status != whole_status || cut != whole)
    abort();
  for (const std::string& payload : whole) {
    if (payload.size() > roro_vov_ozo::kMaxPipePayload)
      abort();
    decode(payload);
  }
  return 0;
}
