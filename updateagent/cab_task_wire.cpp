#include "updateagent/cab_task_wire.h"

#include <cstring>

#include "common/text_utils.h"
#include "platform/folders/runtime_folder.h"
#include "platform/text/utf.h"

namespace cab_task_wire {

Frame MakeFrame(uint32_t task_id, uint32_t value) {
  Frame frame{};
  std::memcpy(frame.magic, kMagic, sizeof kMagic);
  frame.task_id.set(task_id);
  frame.value.set(value);
  return frame;
}

bool FrameIsValid(const Frame& frame) {
  return std::memcmp(frame.magic, kMagic, sizeof kMagic) == 0 && frame.zero.get() == 0;
}

std::string TaskSocketPath(std::u16string_view task_name) {
  const std::string folder = vq::platform::user_runtime_subfolder("cabtasks");
  if (folder.empty() || task_name.empty())
    return {};
  // A digest of the name keeps any name within a socket address.
  const std::string name = vq::text::to_utf8(task_name);
  return folder + "/" + Md5HexString(name.data(), name.size());
}

}  // namespace cab_task_wire
