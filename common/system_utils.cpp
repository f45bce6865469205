#include "common/system_utils.h"

#include <chrono>
#include <cstring>
#include <new>
#include <optional>

#include "platform/device/device_number.h"
#include "platform/process/run_process.h"
#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

bool SharedMemory::Create(uint32_t size, std::u16string_view name) {
  if (size == 0 || name.empty())
    return false;
  block_ = vq::platform::SharedMemoryFile();
  name_.clear();
  block_ = vq::platform::SharedMemoryFile::create(name, size);
  if (block_.valid())
    name_ = name;
  return block_.valid();
}

bool SharedMemory::Open(std::u16string_view name, uint32_t max_size) {
  block_ = vq::platform::SharedMemoryFile::open(name, max_size);
  name_ = block_.valid() ? std::u16string(name) : std::u16string();
  return block_.valid();
}

void* SharedMemory::Map() { return block_.map(); }

std::unique_ptr<char[]> CopyStringToBuffer(std::string_view text, uint32_t* length) {
  if (text.size() >= 0xFFFFFFFFu)
    return nullptr;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[text.size() + 1]());
  if (!buffer)
    return nullptr;
  std::memcpy(buffer.get(), text.data(), text.size());
  if (length)
    *length = static_cast<uint32_t>(text.size() + 1);
  return buffer;
}

int RunProcessAndWait(std::u16string_view file, const std::vector<std::u16string>& parameters, int /*show_command*/,
                      uint32_t timeout_ms, uint32_t* exit_code) {
  std::vector<std::string> arguments;
  arguments.reserve(parameters.size());
  for (const std::u16string& parameter : parameters)
    arguments.push_back(vq::text::to_utf8(parameter));
  std::optional<std::chrono::milliseconds> wait;
  if (timeout_ms != kWaitInfinite)
    wait = std::chrono::milliseconds(timeout_ms);
  const vq::platform::ProcessOutcome outcome =
      vq::platform::run_process_and_wait(vq::text::to_utf8(file), arguments, wait);
  if (outcome.started && exit_code)
    *exit_code = outcome.finished ? static_cast<uint32_t>(outcome.exit_code) : kStillActive;
  return 1;
}

void ForceForegroundWindow(vq::win::Hwnd hwnd) {
  using namespace vq::win;
  if (!hwnd)
    return;
  if (is_iconic(hwnd))
    show_window(hwnd, SW_RESTORE);
  show_window(hwnd, SW_SHOW);
  // Focus and activation are desktop-wide in the windowing layer, so there
  // is no input queue to attach to first.
  set_foreground_window(hwnd);
  set_window_pos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  set_active_window(hwnd);
}

bool SetWindowAppUserModelId(vq::win::Hwnd hwnd, std::u16string_view /*identity*/) { return vq::win::is_window(hwnd); }

int GetStorageDeviceNumber(std::u16string_view device_path) { return vq::device::storage_device_number(device_path); }

bool IsNative64BitProcess() { return sizeof(void*) == 8; }
