// Resources linked into the program: blocks of bytes found by a name (an
// integer id or a text) and a type text, as a Windows module's resources are.
//
// A program embeds a file with the CMake function vq_embed_resource (see
// cmake/EmbedResource.cmake): the file's bytes go into the program's
// read-only data, and one entry describing them into the section
// "vq_resources", which the linker gathers into one table. Lookups walk that
// table; nothing is copied and the bytes live as long as the program. Any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vq::res {

// An integer id (1 .. 65535) or a name; names and types compare ignoring
// ASCII case, as resource names do.
class ResourceName {
 public:
  ResourceName(uint16_t id) : id_(id) {}                            // NOLINT: implicit like MAKEINTRESOURCE
  ResourceName(std::u16string_view name) : name_(name) {}           // NOLINT
  ResourceName(const char16_t* name) : name_(name ? name : u"") {}  // NOLINT

  bool is_id() const { return id_ != 0; }
  uint16_t id() const { return id_; }
  const std::u16string& name() const { return name_; }

 private:
  uint16_t id_ = 0;
  std::u16string name_;
};

// The bytes of the first resource with that name and type; nullopt when the
// program holds none.
[[nodiscard]] std::optional<std::span<const uint8_t>> find_resource(const ResourceName& name, std::u16string_view type);

// One entry of the linked table. The layout is shared with the generated
// sources of vq_embed_resource; `name` is null for an integer id.
struct alignas(8) ResourceEntry {
  uint64_t id;
  const char* name;  // UTF-8
  const char* type;  // UTF-8
  const uint8_t* data;
  uint64_t size;
};
static_assert(sizeof(ResourceEntry) == 40);

}  // namespace vq::res
