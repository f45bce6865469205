#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/module/module.h"
#include "platform/zel/zel_abi.h"
#include "platform/zel/zel_net.h"

namespace {

using vq::platform::Module;

struct Library {
  explicit Library(const char* name) : module(Module::load(name)) {
    init = reinterpret_cast<ZelInitLibsFn>(module.symbol("InitLibs"));
    create = reinterpret_cast<ZelCreateObjectFn>(module.symbol("CreateObject"));
  }
  Module module;
  ZelInitLibsFn init = nullptr;
  ZelCreateObjectFn create = nullptr;
};

TEST(ZelLibraries, EachLoadsWithBothEntryPoints) {
  for (const char* name : {"ZelBase.dll", "ZelUtil.dll", "Zelnetbase.dll"}) {
    SCOPED_TRACE(name);
    Library lib(name);
    ASSERT_TRUE(lib.module.loaded()) << lib.module.error();
    ASSERT_NE(lib.init, nullptr);
    ASSERT_NE(lib.create, nullptr);
    void* table[kZelExportSlots] = {};
    EXPECT_GE(lib.init(table), 0);
    void* object = &table;
    const ZelGuid unknown = {1, 2, 3, {4}};
    EXPECT_EQ(lib.create(&unknown, &object), kZelNoInterface);
    EXPECT_EQ(object, nullptr);
  }
}

TEST(ZelLibraries, NetBaseFillsTheHttpEntriesAndNothingElse) {
  Library lib("ZelNetBase");
  void* table[kZelExportSlots] = {};
  ASSERT_GE(lib.init(table), 0);
  auto global_init = reinterpret_cast<ZelNetCheckFn>(table[kZelNetCheckSlot]);
  ASSERT_NE(global_init, nullptr);
  EXPECT_EQ(global_init(kZelNetLevel), 0);
  const size_t filled[] = {kZelNetEasyCleanup, kZelNetEasyEscape,  kZelNetEasyGetinfo, kZelNetEasyInit,
                           kZelNetEasyPerform, kZelNetEasySetopt,  kZelNetFree,        kZelNetGlobalCleanup,
                           kZelNetGlobalInit,  kZelNetSlistAppend, kZelNetSlistFreeAll};
  for (size_t slot = 0; slot < kZelExportSlots; ++slot) {
    SCOPED_TRACE(slot);
    bool expected = false;
    for (size_t entry : filled)
      expected = expected || zel_net_slot(entry) == slot;
    EXPECT_EQ(table[slot] != nullptr, expected);
  }
  reinterpret_cast<ZelNetTable::GlobalCleanupFn>(table[zel_net_slot(kZelNetGlobalCleanup)])();
}

class ZelMachineIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(temp_ / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    setenv("VQ_MACHINE_ID_FILE", (temp_ / "machine-id").c_str(), 1);
  }
  void TearDown() override { unsetenv("VQ_MACHINE_ID_FILE"); }

  int32_t read_id(const ZelGuid& iid, uint32_t capacity, std::u16string* out) {
    void* object = nullptr;
    int32_t result = lib_.create(&iid, &object);
    if (result < 0)
      return result;
    auto* id = static_cast<IZelMachineId*>(object);
    std::u16string buffer(capacity, u'\0');
    result = id->GetId(buffer.data(), capacity);
    id->Release();
    *out = buffer.c_str();
    return result;
  }

  vq::platform::ScopedTempFolder temp_;
  Library lib_{"ZelBase.dll"};
};

TEST_F(ZelMachineIdTest, IdentifiersAreStableHexDigestsThatDiffer) {
  std::u16string m2, mid, again;
  ASSERT_EQ(read_id(kZelMachineIdM2, 50, &m2), kZelOk);
  ASSERT_EQ(read_id(kZelMachineIdMid, 260, &mid), kZelOk);
  ASSERT_EQ(read_id(kZelMachineIdM2, 50, &again), kZelOk);
  EXPECT_EQ(m2.size(), 32u);
  EXPECT_EQ(mid.size(), 32u);
  EXPECT_EQ(m2.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);
  EXPECT_NE(m2, mid);
  EXPECT_EQ(m2, again);
  EXPECT_EQ(m2.find(u"0123456789abcdef"), std::u16string::npos);  // the raw id is not shown
}

TEST_F(ZelMachineIdTest, FailuresLeaveNoIdentifier) {
  std::u16string id;
  EXPECT_EQ(read_id(kZelMachineIdM2, 32, &id), kZelBufferTooSmall);
  EXPECT_TRUE(id.empty());
  setenv("VQ_MACHINE_ID_FILE", (temp_ / "missing").c_str(), 1);
  EXPECT_EQ(read_id(kZelMachineIdMid, 260, &id), kZelFail);
  EXPECT_TRUE(id.empty());
}

}  // namespace
