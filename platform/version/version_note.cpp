// Compiled into each executable and shared library by vq_stamp_version.
#include "platform/version/version_note.h"

#include "version_values.h"

namespace {

[[gnu::section(".note.vaultiq.version"), gnu::used, gnu::aligned(4)]] const vq::platform::VersionNote kVersionNote = {
    sizeof(vq::platform::kVersionNoteName),
    16,
    vq::platform::kVersionNoteType,
    {'V', 'a', 'u', 'l', 't', 'i', 'q', '\0'},
    {VQ_VERSION_MAJOR, VQ_VERSION_MINOR, VQ_VERSION_PATCH, VQ_VERSION_TWEAK},
};

}  // namespace
