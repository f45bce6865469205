// X keysyms and the layer's virtual keys. Pure functions, any thread.
#pragma once

#include <X11/X.h>

#include <cstdint>

namespace vq::win::x11 {

// The virtual key of a key's unshifted keysym (the first of its keycode); 0
// for keys the layer has no code for. Left and right modifiers give the
// generic VK_SHIFT, VK_CONTROL and VK_MENU that key messages carry.
uint32_t virtual_key_of(KeySym keysym);

// The keysym a virtual key stands for on a US layout (letters lower case); 0
// when there is none. For synthetic input.
KeySym keysym_of(uint32_t vk);

}  // namespace vq::win::x11
