// libZelUtil: the maker's utility library. Its one object is the reporting
// object (kZelEventReport) through which the telemetry library reports
// delivery problems. The maker's reporting service lies outside this
// product, so a report is checked for its call order and then let go: it
// reaches no one.
#include "platform/zel/zel_library.h"

namespace {

class EventReport final : public ZelObject<IZelEventReport> {
 public:
  int32_t QueryInterface(const ZelGuid* iid, void** object) override {
    if (!object || !iid)
      return kZelInvalidPointer;
    *object = nullptr;
    if (*iid != kZelEventReport)
      return kZelNoInterface;
    AddRef();
    *object = static_cast<IZelEventReport*>(this);
    return kZelOk;
  }
  int32_t SetProduct(const char16_t* product) override {
    if (!product || !*product)
      return kZelInvalidPointer;
    has_product_ = true;
    return kZelOk;
  }
  int32_t SetSource(const char16_t* source) override {
    if (!source || !has_product_)
      return !source ? kZelInvalidPointer : kZelFail;
    has_source_ = true;
    return kZelOk;
  }
  int32_t AddField(const char16_t* key, const char16_t* value, uint32_t) override {
    if (!key || !*key || !value)
      return kZelInvalidPointer;
    if (!has_source_)
      return kZelFail;
    ++fields_;
    return kZelOk;
  }
  int32_t Submit(uint32_t, int32_t* outcome) override {
    if (!outcome)
      return kZelInvalidPointer;
    *outcome = has_source_ && fields_ > 0 ? kZelOk : kZelFail;
    return *outcome;
  }

 private:
  ~EventReport() override = default;
  bool has_product_ = false;
  bool has_source_ = false;
  int fields_ = 0;
};

}  // namespace

ZEL_EXPORT int InitLibs(void** table) { return table ? 0 : -1; }

ZEL_EXPORT int32_t CreateObject(const ZelGuid* iid, void** object) {
  if (!iid || !object)
    return kZelInvalidPointer;
  *object = nullptr;
  if (*iid != kZelEventReport)
    return kZelNoInterface;
  *object = static_cast<IZelEventReport*>(new EventReport);
  return kZelOk;
}
