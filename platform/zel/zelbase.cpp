// libZelBase: machine identifiers. Each identifier is the MD5 digest, as 32
// lower-case hex digits, of a fixed label and the machine's systemd machine
// id, so it is stable for the machine, differs between the two identifiers
// and does not reveal the machine id itself. The machine id comes from
// /etc/machine-id, else /var/lib/dbus/machine-id; VQ_MACHINE_ID_FILE names
// another file (containers without one, tests).
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/md5/md5.h"
#include "platform/zel/zel_library.h"

namespace {

std::string machine_id() {
  const char* override_file = std::getenv("VQ_MACHINE_ID_FILE");
  const char* files[] = {override_file, "/etc/machine-id", "/var/lib/dbus/machine-id"};
  for (const char* file : files) {
    if (!file || !*file)
      continue;
    std::ifstream in(file);
    std::string id;
    if (in && std::getline(in, id) && !id.empty())
      return id.substr(0, 256);
    if (file == override_file)
      return {};  // an explicit file that is empty or missing is no id
  }
  return {};
}

std::string digest_hex(const std::string& text) {
  MD5_CTX md5;
  md5.Update(text.data(), text.size());
  uint8_t digest[16];
  md5.Final(digest);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

class MachineId final : public ZelObject<IZelMachineId> {
 public:
  explicit MachineId(const char* label) : label_(label) {}

  int32_t QueryInterface(const ZelGuid* iid, void** object) override {
    if (!object)
      return kZelInvalidPointer;
    *object = nullptr;
    return iid ? kZelNoInterface : kZelInvalidPointer;
  }
  int32_t GetId(char16_t* buffer, uint32_t capacity) override {
    if (!buffer)
      return kZelInvalidPointer;
    std::string id = machine_id();
    if (id.empty())
      return kZelFail;
    std::string text = digest_hex(label_ + id);
    if (capacity < text.size() + 1)
      return kZelBufferTooSmall;
    for (size_t i = 0; i < text.size(); ++i)
      buffer[i] = static_cast<char16_t>(text[i]);
    buffer[text.size()] = 0;
    return kZelOk;
  }

 private:
  ~MachineId() override = default;
  std::string label_;
};

}  // namespace

ZEL_EXPORT int InitLibs(void** table) { return table ? 0 : -1; }

ZEL_EXPORT int32_t CreateObject(const ZelGuid* iid, void** object) {
  if (!iid || !object)
    return kZelInvalidPointer;
  *object = nullptr;
  if (*iid == kZelMachineIdM2)
    *object = static_cast<IZelMachineId*>(new MachineId("Vaultiq machine id m2:"));
  else if (*iid == kZelMachineIdMid)
    *object = static_cast<IZelMachineId*>(new MachineId("Vaultiq machine id mid:"));
  return *object ? kZelOk : kZelNoInterface;
}
