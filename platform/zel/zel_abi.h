// The binary interface of the maker's run-time libraries (libZelBase.so,
// libZelUtil.so, libZelNetBase.so), shared by the libraries and the programs
// that load them by name from their own folder.
//
// Each library exports two C functions:
//   int InitLibs(void** table)
//     fills a caller-owned table of kZelExportSlots pointer-sized slots with
//     its functions (slots it does not provide stay null); 0 or more is
//     success. The Windows table held 32-bit words; here a slot holds a
//     pointer.
//   int32_t CreateObject(const ZelGuid* iid, void** object)
//     creates the object that implements interface `iid`, with one
//     reference that the caller gives back through Release; a negative
//     result (kZelNoInterface for an unknown id) leaves *object null.
// Objects are reference-counted, COM-style: the three IZelUnknown methods
// come first in the table of virtual functions; interfaces add theirs after
// them. Nothing throws across this boundary. All functions may be called
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/result/hresult.h"

extern "C" {

struct ZelGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(ZelGuid) == 16);

typedef int (*ZelInitLibsFn)(void** table);
typedef int32_t (*ZelCreateObjectFn)(const ZelGuid* iid, void** object);
// The function libZelNetBase puts into slot kZelNetCheckSlot, its global
// initialisation (libcurl's, see zel_net.h): 0 when the library is ready.
// Loaders call it once with kZelNetLevel.
typedef int (*ZelNetCheckFn)(long flags);

}  // extern "C"

inline constexpr size_t kZelExportSlots = 258;
inline constexpr size_t kZelNetCheckSlot = 25;
inline constexpr int kZelNetLevel = 2;

inline constexpr int32_t kZelOk = 0;
inline constexpr int32_t kZelNoInterface = vq::platform::E_NOINTERFACE;
inline constexpr int32_t kZelInvalidPointer = static_cast<int32_t>(0x80004003);
inline constexpr int32_t kZelFail = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kZelBufferTooSmall = static_cast<int32_t>(0x8007007A);

inline bool operator==(const ZelGuid& a, const ZelGuid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
    return false;
  for (int i = 0; i < 8; ++i) {
    if (a.data4[i] != b.data4[i])
      return false;
  }
  return true;
}

// The machine identifiers of libZelBase: "m2" (up to 50 characters) and
// "mid" (up to 260 characters).
inline constexpr ZelGuid kZelMachineIdM2 = {
    0x88D6FFD4, 0x88B6, 0x4943, {0xAF, 0x29, 0xC5, 0xCA, 0x67, 0xBA, 0xFC, 0xD1}};
inline constexpr ZelGuid kZelMachineIdMid = {
    0x5A3479B1, 0x5FDD, 0x438F, {0x9D, 0xC5, 0x99, 0x1F, 0x34, 0xC3, 0xEE, 0xB1}};

class IZelUnknown {
 public:
  virtual int32_t QueryInterface(const ZelGuid* iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IZelUnknown() = default;  // objects go away through Release only
};

class IZelMachineId : public IZelUnknown {
 public:
  // Writes the identifier and a terminating zero into `buffer`;
  // kZelBufferTooSmall when it does not fit in `capacity` units.
  virtual int32_t GetId(char16_t* buffer, uint32_t capacity) = 0;

 protected:
  ~IZelMachineId() = default;
};

// The reporting object of libZelUtil: one report is a product, a source and
// a set of key/value fields, handed in by Submit. Calls come in this order:
// SetProduct, SetSource, AddField for each field, Submit; each answers 0 or
// more on success. Submit waits at most `timeout_ms` and writes the
// outcome of the delivery (0 when the report was accepted) to `*outcome`.
inline constexpr ZelGuid kZelEventReport = {
    0x5252E97B, 0x5D16, 0x4406, {0x97, 0xE8, 0x7B, 0xA1, 0x9C, 0x19, 0xA1, 0xCE}};

class IZelEventReport : public IZelUnknown {
 public:
  virtual int32_t SetProduct(const char16_t* product) = 0;
  virtual int32_t SetSource(const char16_t* source) = 0;
  virtual int32_t AddField(const char16_t* key, const char16_t* value, uint32_t flags) = 0;
  virtual int32_t Submit(uint32_t timeout_ms, int32_t* outcome) = 0;

 protected:
  ~IZelEventReport() = default;
};
