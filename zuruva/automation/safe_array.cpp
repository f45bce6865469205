// SafeArray: the arrays of the automation interfaces.
#include "zuruva_automation.h"

namespace zuruva {

std::unique_ptr<SafeArray> SafeArray::OfInts(std::vector<int32_t> values) {
  std::unique_ptr<SafeArray> array(new SafeArray);
  array->vt_ = VT_I4;
  array->ints_ = std::move(values);
  return array;
}

std::unique_ptr<SafeArray> SafeArray::OfUnknowns(std::vector<IUnknown*> elements) {
  std::unique_ptr<SafeArray> array(new SafeArray);
  array->vt_ = VT_UNKNOWN;
  array->unknowns_ = std::move(elements);
  return array;
}

SafeArray::~SafeArray() {
  for (IUnknown* element : unknowns_) {
    if (element != nullptr)
      element->Release();
  }
}

}  // namespace zuruva
