// The keyboard layout of the layer: a US layout mapping virtual keys to scan
// codes, key names and the characters they type. Pure functions, any thread.
#pragma once

#include <cstdint>

#include "platform/window/virtual_keys.h"
#include "platform/window/win_types.h"

namespace vq::win {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool caps_lock = false;
};

// The character a key types with these modifiers (Ctrl+letter gives the
// control characters 1..26), or 0 when it types none.
char16_t key_to_char(uint32_t vk, KeyModifiers modifiers);

// MAPVK_VK_TO_VSC: the scan code of a virtual key (left and right variants and
// the generic VK_SHIFT/VK_CONTROL/VK_MENU included); MAPVK_VSC_TO_VK: the
// virtual key of a scan code, not telling left from right; MAPVK_VK_TO_CHAR:
// the unshifted character (upper case for letters). 0 when there is none.
uint32_t map_virtual_key(uint32_t code, uint32_t map_type);

// Whether the key's scan code carries the extended bit (bit 24 of lparam).
bool is_extended_key(uint32_t vk);

// The name of the key whose scan code (bits 16-23) and extended bit (24) are
// in `lparam`, as key-message lparams carry them. Copies at most size - 1
// characters and a terminating zero; returns the characters copied, 0 for an
// unknown key.
int32_t get_key_name_text(LParam lparam, char16_t* buffer, int32_t size);

}  // namespace vq::win
