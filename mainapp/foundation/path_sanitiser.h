// Safe destination paths for recovered files.
//
// Names come from damaged or foreign file systems: they may hold characters
// that Windows-compatible destinations (FAT, exFAT, NTFS media) refuse,
// control characters, trailing dots and blanks, reserved device names, or
// pieces such as "..", a drive prefix or a leading separator that would
// place a file outside the chosen destination. Everything here cleans such
// names so that the result is always a relative path of harmless pieces
// joined with '/', and JoinRecoveryPath checks that the final path lies
// under the destination.
//
// Character rules: the forbidden characters < > " : | ? *, U+0000-U+001F
// and U+007F; a run of them becomes one "_". Both '\' and '/' separate
// pieces. Trailing dots and blanks are removed until neither is left.
// Reserved base names (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM and LPT with
// the superscript digits 1-3, CONIN$, CONOUT$, any case) get "_" appended to
// the base; a piece left empty becomes "unnamed". A piece longer than the
// file system takes (255 bytes of UTF-8) is cut, keeping its extension.
//
// The containment check is lexical: it cannot see links inside the
// destination. Folders and files of a recovery are created through
// platform/folders/beneath.h, which refuses them.
//
// Pure functions of their input (CanCreateFile and the current folder of
// IsPathUnderFolder apart), callable from any thread (the recovery runs on
// the RECV queue).
#pragma once

#include <string>
#include <string_view>

// Runs of forbidden characters become "_"; separators stay.
std::u16string ReplaceInvalidPathChars(std::u16string_view path);
// Splits at separators, drops empty pieces, and fixes each piece: leading
// blanks and trailing dots and blanks removed, reserved names suffixed, an
// empty piece named "unnamed" (so "." and ".." never survive), a long piece
// cut; joins with '/'.
std::u16string FixPathComponents(std::u16string_view path);
// ReplaceInvalidPathChars then FixPathComponents; an empty path stays empty.
// The result is relative and holds no "." or ".." piece.
std::u16string SanitizeRecoveryPath(std::u16string_view path);
// One name from the medium as a single piece: separators inside it become
// "_" as well.
std::u16string SanitizeRecoveryName(std::u16string_view name);

// destination + '/' + SanitizeRecoveryPath(relative); empty when the result
// would not lie under the destination.
std::u16string JoinRecoveryPath(std::u16string_view destination, std::u16string_view relative);
// True when `path` lies below `folder` once "." and ".." pieces are
// resolved; relative arguments are taken from the current folder.
bool IsPathUnderFolder(std::u16string_view folder, std::u16string_view path);

// True when a new file of that full path can be created right now; the probe
// file is removed again.
bool CanCreateFile(std::u16string_view path);
