// The digests of the machine identifiers: the mid's MD5 with its own double
// finalisation, SHA-1 as hex text, and the CRC-8 that guards an m2. Any
// thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 32 lower-case hex digits. The first 259 bytes of `text` are absorbed with
// RFC 1321's transform; the finalisation then runs twice on the same state:
// each pass pads with 0x80 and zeros up to byte 56 of a block and transforms
// that block with the bit count before the padding in its last 8 bytes, but
// neither those 8 bytes nor anything of the first pass's length is counted
// or kept in the buffer, so the second pass pads a whole block more.
std::string MidDigest(std::string_view text);

// 40 lower-case hex digits of the SHA-1 of the bytes (FIPS 180-1).
std::string Sha1Hex(std::string_view bytes);

// CRC-8/MAXIM: reflected polynomial 0x8C, initial value 0, no final xor.
uint8_t Crc8Maxim(std::string_view bytes);
