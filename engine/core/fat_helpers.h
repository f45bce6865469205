// Small stateless helpers several scanners share: the decoders of FAT
// directory entries, the plausibility test of a block of directory entries,
// and the time-text formatters of the result records. None keeps state; the
// name decoders leave their output unchanged on a rejected character.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/boot_sector.h"

namespace kr {

// Puts the 13 characters of one long-name entry in front of `name`.
void prepend_lfn_entry(std::u16string& name, const uint8_t* entry);
// Replaces `name` by the entry's 8.3 name, decoded from the OEM code page
// ("#" for the first character of a deleted entry) and lower-cased as the
// entry's case flags say.
void decode_short_name(std::u16string& name, const uint8_t* entry);
// Replaces base and extension by the entry's two name parts, decoded the same
// way (the extension always lower-cased).
void split_short_name(std::u16string& base, std::u16string& extension, const uint8_t* entry);

// True when at least one entry is a plausible file, folder or label entry and
// none is implausible. `length` is a multiple of 32.
bool validate_dir_entries(const uint8_t* entries, uint32_t length, uint32_t cluster_limit);

// "yyyy/mm/dd hh:mm:ss" (or the date alone) into 20 units; nothing for date 0.
void fat_time_text(char16_t* out, uint16_t date, uint16_t time, uint8_t hundredths);
// FILETIME in local time; nothing for 0.
void filetime_text(char16_t* out, uint64_t filetime);

// The forbidden name characters of FAT and NTFS names.
bool is_forbidden_name_char(uint32_t c);

}  // namespace kr
