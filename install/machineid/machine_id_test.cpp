#include "install/machineid/machine_id.h"

#include <gtest/gtest.h>

#include <deque>

#include "install/machineid/mid_digest.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

// Hardware of a test: each Disks() or Adapters() call takes the next answer
// of its list (the last one stays); a source that must not be asked fails
// the test when it is.
class FakeHardware : public HardwareSource {
 public:
  CpuIdentity Cpu() override {
    Check();
    return cpu;
  }
  std::vector<DiskFacts> Disks() override {
    Check();
    return Next(disks);
  }
  std::vector<AdapterFacts> Adapters() override {
    Check();
    return Next(adapters);
  }

  CpuIdentity cpu{true, "GenuineIntel", 0x906ea, 0x178bfbff, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"};
  std::deque<std::vector<DiskFacts>> disks{{}};
  std::deque<std::vector<AdapterFacts>> adapters{{}};
  bool forbidden = false;

 private:
  void Check() const {
    if (forbidden)
      ADD_FAILURE() << "the hardware was asked";
  }
  template <typename T>
  static T Next(std::deque<T>& answers) {
    T answer = answers.front();
    if (answers.size() > 1)
      answers.pop_front();
    return answer;
  }
};

const std::vector<DiskFacts> kSamsung{{"sda", "S3Z9NB0K123456", "ATA", "Samsung SSD 860", false, DiskBus::kAta}};
const std::vector<AdapterFacts> kWired{
    {"eth0", MacAddress{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}, std::nullopt, true, false, true}};
// The m2 of kWired, kSamsung and the fake processor, elevated and not.
constexpr char kHardwareM2[] = "5ddb11ca8e8a47f2fabaad5ea3bdeec7b968e72b2bd4";
constexpr char kUnelevatedM2[] = "eeeeeeee5ddb11ca8e8a47f2fabaad5ea3bdeec72bba";
constexpr char kRandomM2[] = "ffffffff000102030405060708090a0b0c0d0e0f10f4";

bool CountingBytes(uint8_t (&bytes)[16]) {
  for (int i = 0; i < 16; ++i)
    bytes[i] = static_cast<uint8_t>(i);
  return true;
}

class MachineIdTest : public ::testing::Test {
 protected:
  MachineIdentifier Identifier(bool elevated) {
    return MachineIdentifier(store_, &hardware_,
                             {.elevated = elevated,
                              .wait = [this](std::chrono::milliseconds pause) { waits_.push_back(pause.count()); },
                              .random16 = CountingBytes});
  }
  std::string Value(const char16_t* name) const {
    std::u16string text;
    return store_.get_string(kMachineIdKey, name, &text) == vq::platform::SettingsStatus::Ok ? vq::text::to_utf8(text)
                                                                                             : "<absent>";
  }
  void Set(const char16_t* name, const std::string& value) {
    ASSERT_EQ(store_.set_string(kMachineIdKey, name, vq::text::from_utf8(value)), vq::platform::SettingsStatus::Ok);
  }

  ScopedTempFolder temp_;
  SettingsStore store_{temp_.path()};
  FakeHardware hardware_;
  std::vector<long> waits_;
};

TEST_F(MachineIdTest, MidIsBuiltFromTheHardwareAndCachedWithItsCheck) {
  hardware_.disks = {kSamsung};
  hardware_.adapters = {kWired};
  const std::string mid = Identifier(false).Mid();
  EXPECT_EQ(mid, "4aa4aafa8d627e3299e2f6a678de0c39");
  EXPECT_EQ(Value(u"mid"), mid + MidDigest(mid));
  EXPECT_EQ(Value(u"mid_old"), "<absent>");

  hardware_.forbidden = true;
  EXPECT_EQ(Identifier(false).Mid(), mid);
}

TEST_F(MachineIdTest, MidCacheThatFailsItsCheckIsRebuiltAndKeptAsOld) {
  const std::string id(32, 'a');
  const std::string good = id + MidDigest(id);
  struct Case {
    const char* name;
    std::string cached;
  };
  const Case cases[] = {
      {"63 characters", good.substr(0, 63)},
      {"65 characters", good + "0"},
      {"a wrong check", id + std::string(32, '0')},
  };
  hardware_.disks = {kSamsung};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(u"mid", c.cached);
    const std::string mid = Identifier(false).Mid();
    EXPECT_NE(mid, id);
    EXPECT_EQ(Value(u"mid_old"), c.cached);
    EXPECT_EQ(Value(u"mid"), mid + MidDigest(mid));
  }
  std::string upper_check = MidDigest(id);
  for (char& c : upper_check)
    c = static_cast<char>(toupper(c));
  Set(u"mid", id + upper_check);
  hardware_.forbidden = true;
  EXPECT_EQ(Identifier(false).Mid(), id) << "the check compares without case";
}

TEST_F(MachineIdTest, NoHardwareTextGivesTheFailureIdUncached) {
  hardware_.cpu = CpuIdentity{};
  EXPECT_EQ(Identifier(false).Mid(), MidDigest("Mid2Failed"));
  EXPECT_EQ(Identifier(false).Mid(), MidDigest("Mid2Failed"));
  EXPECT_EQ(Value(u"mid"), "<absent>");
}

TEST_F(MachineIdTest, UnelevatedM2IsCutAndMarkedAndStoredOnceTheKeyExists) {
  hardware_.disks = {kSamsung};
  hardware_.adapters = {kWired};
  EXPECT_EQ(Identifier(false).M2(), kUnelevatedM2);
  EXPECT_EQ(Value(u"m2"), "<absent>") << "the key is made by the mid";

  Identifier(false).Mid();
  EXPECT_EQ(Identifier(false).M2(), kUnelevatedM2);
  EXPECT_EQ(Value(u"m2"), kUnelevatedM2);
  EXPECT_TRUE(waits_.empty());

  hardware_.forbidden = true;
  EXPECT_EQ(Identifier(false).M2(), kUnelevatedM2) << "a valid cache answers an unelevated process";
}

TEST_F(MachineIdTest, ElevatedM2ReplacesADifferentCacheAndKeepsItAsOld) {
  Set(u"m2", kUnelevatedM2);
  hardware_.disks = {kSamsung};
  hardware_.adapters = {kWired};
  EXPECT_EQ(Identifier(true).M2(), kHardwareM2);
  EXPECT_EQ(Value(u"m2"), kHardwareM2);
  EXPECT_EQ(Value(u"m2_old"), kUnelevatedM2);

  // The same hardware again writes nothing.
  ASSERT_EQ(store_.delete_value(kMachineIdKey, u"m2_old"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(Identifier(true).M2(), kHardwareM2);
  EXPECT_EQ(Value(u"m2_old"), "<absent>");
}

TEST_F(MachineIdTest, ACacheWithAWrongCheckIsTreatedAsAbsent) {
  std::string damaged = kHardwareM2;
  damaged[5] = damaged[5] == '0' ? '1' : '0';
  EXPECT_FALSE(IsValidM2(vq::text::from_utf8(damaged)));
  EXPECT_TRUE(IsValidM2(vq::text::from_utf8(kHardwareM2)));
  EXPECT_TRUE(IsValidM2(u"5ddb11ca8e8a47f2fabaad5ea3bdeec7b968e72b2bD4")) << "check digits read as hex";
  EXPECT_FALSE(IsValidM2(u"5DDB11CA8E8A47F2FABAAD5EA3BDEEC7B968E72B2BD4")) << "the check covers the characters";
  EXPECT_FALSE(IsValidM2(u"5ddb11ca8e8a47f2fabaad5ea3bdeec7b968e72b2bd"));
  Set(u"m2", damaged);
  Set(u"mid", "x");
  hardware_.disks = {kSamsung};
  hardware_.adapters = {kWired};
  EXPECT_EQ(Identifier(false).M2(), kUnelevatedM2);
  EXPECT_EQ(Value(u"m2_old"), "<absent>") << "only a valid value is kept as old";
}

TEST_F(MachineIdTest, OneMissingSourceIsLookedForOnceMore) {
  Set(u"mid", "x");
  hardware_.disks = {{}, kSamsung};
  hardware_.adapters = {kWired};
  EXPECT_EQ(Identifier(true).M2(), kHardwareM2);
  EXPECT_EQ(waits_, std::vector<long>{500});

  // Still missing after the second look: the m2 uses what was found.
  waits_.clear();
  hardware_.disks = {{}};
  const std::string m2 = Identifier(true).M2();
  EXPECT_EQ(m2.substr(40, 2), "29") << "adapter, processor and hashed";
  EXPECT_EQ(waits_, std::vector<long>{500});
}

TEST_F(MachineIdTest, NoAdapterOrDiskGivesARandomValue) {
  Set(u"mid", "x");
  EXPECT_EQ(Identifier(true).M2(), kRandomM2);
  EXPECT_EQ(Value(u"m2"), kRandomM2) << "stored when there was no valid cache";

  // A random cache is kept while the hardware still gives nothing.
  EXPECT_EQ(Identifier(true).M2(), kRandomM2);

  // A disk found later replaces it.
  hardware_.disks = {kSamsung};
  const std::string m2 = Identifier(true).M2();
  EXPECT_EQ(m2.substr(0, 8) == "ffffffff", false);
  EXPECT_EQ(Value(u"m2"), m2);
  EXPECT_EQ(Value(u"m2_old"), kRandomM2);
}

TEST(M2HashTest, FlagsBodiesAndWhetherTheyMayBeStored) {
  const M2Record full{"001122AABBCC", "S3Z9NB0K123456Samsung SSD 860",
                      "GenuineIntel,906ea,Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", 11};
  EXPECT_EQ(ComputeM2Hash(full, true, CountingBytes).text, kHardwareM2);
  EXPECT_TRUE(ComputeM2Hash(full, true, CountingBytes).storable);
  EXPECT_EQ(ComputeM2Hash(full, false, CountingBytes).text, kUnelevatedM2);
  M2Record adapter_and_processor = full;
  adapter_and_processor.bits = 9;
  EXPECT_EQ(ComputeM2Hash(adapter_and_processor, true, CountingBytes).text,
            "a17c9c9b88b52a192274a694b2fe5bd5574cf2e42997");
  const M2Record nothing{};
  EXPECT_EQ(ComputeM2Hash(nothing, false, CountingBytes).text, kRandomM2) << "random bodies are never cut";
  EXPECT_FALSE(ComputeM2Hash(nothing, true, CountingBytes).storable);
  const M2Hash zeros = ComputeM2Hash(nothing, true, [](uint8_t(&)[16]) { return false; });
  EXPECT_EQ(zeros.text.substr(0, 42), std::string(40, '0') + "00");
  EXPECT_TRUE(IsValidM2(vq::text::from_utf8(zeros.text)));
  EXPECT_FALSE(zeros.storable);
}

}  // namespace
