// GUID texts: 16 bytes as 32 upper-case hex digits in the usual grouping,
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", the bytes in order. The one
// formatter of every program (random ids, disk identities, client names).
// Stateless; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vq::text {

using GuidBytes = std::array<uint8_t, 16>;

// Sets the version nibble (4 random, 3 name-based with MD5) and the RFC 4122
// variant bits.
void stamp_guid_version(GuidBytes& bytes, int version);

// The grouped digits without braces.
std::string guid_text(const GuidBytes& bytes);
// The same in braces, "{...}".
std::string braced_guid_text(const GuidBytes& bytes);

}  // namespace vq::text
