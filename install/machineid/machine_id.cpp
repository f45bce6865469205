#include "install/machineid/machine_id.h"

#include <thread>

#include "install/machineid/hardware_texts.h"
#include "install/machineid/mid_digest.h"
#include "platform/machine/linux_hardware.h"
#include "platform/privilege/user_identity.h"
#include "platform/random/random_bytes.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

using vq::platform::SettingsStatus;

constexpr size_t kMidLength = 32;
constexpr size_t kM2Length = 44;
constexpr size_t kMaxMidValueBytes = 1024;
constexpr auto kSecondLookDelay = std::chrono::milliseconds(500);

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return vq::text::equals_ignore_case(vq::text::widen_ascii(a), vq::text::widen_ascii(b));
}

bool StartsWithRandomMark(std::string_view text) {
  return text.size() >= 8 && EqualsIgnoreCase(text.substr(0, 8), "ffffffff");
}

std::string WithCheckDigits(const std::string& body_and_flags) {
  return body_and_flags + vq::text::nformat("%02x", Crc8Maxim(body_and_flags));
}

bool SystemRandom16(uint8_t (&bytes)[16]) { return vq::platform::fill_random_bytes(bytes).ok(); }

}  // namespace

M2Hash ComputeM2Hash(const M2Record& record, bool elevated, const std::function<bool(uint8_t (&)[16])>& random16) {
  uint32_t flags = record.bits;
  std::string body;
  M2Hash hash;
  if ((record.bits & (kM2Adapter | kM2Disk)) != 0) {
    std::string text;
    if (record.bits & kM2Adapter)
      text += record.adapter;
    if (record.bits & kM2Disk)
      text += record.disk;
    if (record.bits & kM2Processor)
      text += record.processor;
    body = Sha1Hex(text);
    flags |= kM2Hashed;
    hash.storable = true;
  } else {
    uint8_t bytes[16];
    if (random16 && random16(bytes)) {
      body = "ffffffff";
      for (const uint8_t byte : bytes)
        body += vq::text::nformat("%02x", byte);
      flags = kM2Random;
    }
  }
  if (body.empty()) {
    body.assign(40, '0');
    hash.storable = false;
  } else if (!elevated && !StartsWithRandomMark(body)) {
    body = "eeeeeeee" + body.substr(0, 32);
  }
  hash.text = WithCheckDigits(body + vq::text::nformat("%02x", flags & 0xff));
  return hash;
}

bool IsValidM2(std::u16string_view text) {
  if (text.size() != kM2Length)
    return false;
  const std::string narrow = vq::text::to_utf8(text);
  if (narrow.size() != kM2Length)
    return false;
  return EqualsIgnoreCase(WithCheckDigits(narrow.substr(0, kM2Length - 2)), narrow);
}

MachineIdentifier::MachineIdentifier(vq::platform::SettingsStore store, HardwareSource* hardware, Options options)
    : store_(std::move(store)), hardware_(hardware), options_(std::move(options)) {
  if (!options_.random16)
    options_.random16 = SystemRandom16;
}

std::string MachineIdentifier::Mid() {
  std::u16string cached;
  if (store_.get_string(kMachineIdKey, u"mid", &cached) == SettingsStatus::Ok && cached.size() == 2 * kMidLength) {
    const std::string text = vq::text::to_utf8(cached);
    if (text.size() == 2 * kMidLength &&
        EqualsIgnoreCase(MidDigest(text.substr(0, kMidLength)), text.substr(kMidLength)))
      return text.substr(0, kMidLength);
  }
  std::string source = MidProcessorText(hardware_->Cpu());
  source += MidDiskSerial(hardware_->Disks());
  source += MidAdapterText(hardware_->Adapters());
  if (source.empty())
    return MidDigest(kMidFailedText);
  std::string id = MidDigest(source);
  StoreMid(id);
  return id;
}

void MachineIdentifier::StoreMid(const std::string& id) {
  std::u16string present;
  if (store_.get_string(kMachineIdKey, u"mid", &present) == SettingsStatus::Ok &&
      vq::text::to_utf8(present).size() <= kMaxMidValueBytes && present != vq::text::widen_ascii(id))
    (void)store_.set_string(kMachineIdKey, u"mid_old", present);
  (void)store_.set_string(kMachineIdKey, u"mid", vq::text::widen_ascii(id + MidDigest(id)));
}

MachineIdentifier::CachedM2 MachineIdentifier::ReadCachedM2() const {
  CachedM2 cached;
  std::u16string value;
  if (store_.get_string(kMachineIdKey, u"m2", &value) != SettingsStatus::Ok || !IsValidM2(value))
    return cached;
  cached.valid = true;
  cached.value = vq::text::to_utf8(value);
  cached.random = StartsWithRandomMark(cached.value);
  return cached;
}

void MachineIdentifier::StoreM2(const std::string& value, const std::string& previous) {
  // The key is the mid's; it is not made here.
  if (!store_.key_exists(kMachineIdKey))
    return;
  if (!previous.empty() && !EqualsIgnoreCase(previous, value))
    (void)store_.set_string(kMachineIdKey, u"m2_old", vq::text::widen_ascii(previous));
  (void)store_.set_string(kMachineIdKey, u"m2", vq::text::widen_ascii(value));
}

void MachineIdentifier::Collect(M2Record& record, uint32_t wanted) {
  wanted &= ~record.bits;
  if (wanted & kM2Adapter) {
    record.adapter = M2AdapterText(hardware_->Adapters());
    if (!record.adapter.empty())
      record.bits |= kM2Adapter;
  }
  if (wanted & kM2Disk) {
    record.disk = M2DiskText(hardware_->Disks());
    if (!record.disk.empty())
      record.bits |= kM2Disk;
  }
  if (wanted & kM2Processor) {
    record.processor = M2ProcessorText(hardware_->Cpu());
    if (!record.processor.empty())
      record.bits |= kM2Processor;
  }
}

std::string MachineIdentifier::M2() {
  const CachedM2 cache = ReadCachedM2();
  if (cache.valid && !options_.elevated)
    return cache.value;
  M2Record record;
  Collect(record, kM2Adapter | kM2Disk | kM2Processor);
  const uint32_t found = record.bits & (kM2Adapter | kM2Disk);
  std::optional<M2Hash> early;
  if (found != 0 && cache.valid) {
    early = ComputeM2Hash(record, options_.elevated, options_.random16);
    if (!early->storable)
      return cache.value;
    if (EqualsIgnoreCase(early->text, cache.value))
      return early->text;
  }
  if (found == 0 && cache.valid && cache.random)
    return cache.value;
  bool added = false;
  if (found != (kM2Adapter | kM2Disk)) {
    if (options_.wait)
      options_.wait(kSecondLookDelay);
    const uint32_t before = record.bits;
    Collect(record, kM2Adapter | kM2Disk | kM2Processor);
    added = record.bits != before;
  }
  const std::string previous = cache.valid ? cache.value : std::string();
  if ((found == (kM2Adapter | kM2Disk) || !added) && early) {
    StoreM2(early->text, previous);
    return early->text;
  }
  const M2Hash hash = ComputeM2Hash(record, options_.elevated, options_.random16);
  const bool hardware_based = (record.bits & (kM2Adapter | kM2Disk)) != 0;
  if (hardware_based || !cache.valid || !cache.random) {
    StoreM2(hash.text, previous);
    return hash.text;
  }
  return cache.value;
}

const std::u16string& GetMachineIdText() {
  static const std::u16string text = [] {
    vq::platform::LinuxHardwareSource hardware;
    MachineIdentifier identifier(vq::platform::SettingsStore::local_machine(), &hardware,
                                 {.elevated = vq::platform::running_as_root()});
    return vq::text::widen_ascii(identifier.Mid());
  }();
  return text;
}

const std::u16string& GetMachineId2Text() {
  static const std::u16string text = [] {
    vq::platform::LinuxHardwareSource hardware;
    MachineIdentifier identifier(vq::platform::SettingsStore::local_machine(), &hardware,
                                 {.elevated = vq::platform::running_as_root(),
                                  .wait = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    return vq::text::widen_ascii(identifier.M2());
  }();
  return text;
}
