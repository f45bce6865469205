// Compiled into each executable and shared library by vq_stamp_version.
#include "platform/version/version_note.h"

#include "version_values.h"

// A target stamped with an explicit version defines all four numbers.
#ifndef VQ_NOTE_VERSION_MAJOR
#define VQ_NOTE_VERSION_MAJOR VQ_VERSION_MAJOR
#define VQ_NOTE_VERSION_MINOR VQ_VERSION_MINOR
#define VQ_NOTE_VERSION_PATCH VQ_VERSION_PATCH
#define VQ_NOTE_VERSION_TWEAK VQ_VERSION_TWEAK
#endif

namespace {

[[gnu::section(".note.vaultiq.version"), gnu::used, gnu::aligned(4)]] const vq::platform::VersionNote kVersionNote = {
    sizeof(vq::platform::kVersionNoteName),
    16,
    vq::platform::kVersionNoteType,
    {'V', 'a', 'u', 'l', 't', 'i', 'q', '\0'},
    {VQ_NOTE_VERSION_MAJOR, VQ_NOTE_VERSION_MINOR, VQ_NOTE_VERSION_PATCH, VQ_NOTE_VERSION_TWEAK},
};

}  // namespace
