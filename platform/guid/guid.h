// New GUIDs: random (version 4, RFC 4122 variant) from the system's entropy
// source, in place of the COM GUID generator. Any thread; nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vq::platform {

using Guid = std::array<uint8_t, 16>;

Guid new_guid();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
std::u16string guid_text(const Guid& guid);
// The same 32 digits without braces or dashes.
std::u16string guid_digits(const Guid& guid);

inline std::u16string new_guid_text() { return guid_text(new_guid()); }
inline std::u16string new_guid_digits() { return guid_digits(new_guid()); }

}  // namespace vq::platform
