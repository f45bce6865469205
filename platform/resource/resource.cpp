#include "platform/resource/resource.h"

#include "platform/text/utf.h"

// Bounds of the section the linker builds from every embedded entry. Weak, so
// a program without resources links and sees an empty table.
extern "C" {
extern const vq::res::ResourceEntry __start_vq_resources[] __attribute__((weak));
extern const vq::res::ResourceEntry __stop_vq_resources[] __attribute__((weak));
}

namespace vq::res {
namespace {

char fold_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i]))
      return false;
  }
  return true;
}

bool matches(const ResourceEntry& entry, const ResourceName& name, std::string_view type) {
  if (entry.type == nullptr || !equals_folded(entry.type, type))
    return false;
  if (name.is_id())
    return entry.name == nullptr && entry.id == name.id();
  return entry.name != nullptr && equals_folded(entry.name, text::to_utf8(name.name()));
}

}  // namespace

std::optional<std::span<const uint8_t>> find_resource(const ResourceName& name, std::u16string_view type) {
  if (!name.is_id() && name.name().empty())
    return std::nullopt;
  const std::string type8 = text::to_utf8(type);
  if (__start_vq_resources == nullptr || __stop_vq_resources == nullptr)
    return std::nullopt;
  for (const ResourceEntry* e = __start_vq_resources; e < __stop_vq_resources; ++e) {
    if (matches(*e, name, type8))
      return std::span<const uint8_t>(e->data, static_cast<size_t>(e->size));
  }
  return std::nullopt;
}

}  // namespace vq::res
