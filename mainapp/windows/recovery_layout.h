// Where the files of a recovery go: the run's own folder inside the one the
// user chose, and each file's folder and name below it for the three
// layouts. Every name from the medium is one piece here (a crafted "a/b" or
// "..\..\x" stays inside its folder); what comes out is a relative path of
// harmless pieces joined with '/', created later beneath the run's folder
// without following links (platform/folders/beneath.h). Pure functions of
// their input (UniqueNameBeneath apart); any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Output layouts (GlobalStateManager's RecvPathType).
inline constexpr int kRecvKeepStructure = 0;
inline constexpr int kRecvSortByType = 1;
inline constexpr int kRecvFlat = 2;

// "<label><yyyymmddhhmmss>" of a local time: the run's folder name. A '/'
// in the label (a translator's slip) becomes "_", so the name stays one
// piece.
std::u16string RecoveryFolderName(std::u16string_view label, const std::tm& local);
// The run's destination: the chosen folder, a '/' when it has none at its
// end, the folder name and a final '/'.
std::u16string RecoveryDestination(std::u16string_view chosen, std::u16string_view label, const std::tm& local);

// What the layout needs to know of one file.
struct RecoveryItemFacts {
  std::u16string name;         // the engine's name of the item
  std::u16string engine_path;  // the engine's full path ("C:\Docs\a.txt"), empty when unknown
  bool has_path = false;       // laid out under its own folder path
  std::u16string group_text;   // its status group's text ("Deleted Files")
  std::u16string lost_drive;   // the text that stands for "*" in a path ("Lost Partition")
  bool contexts = true;        // item and volume contexts both non-zero
};

// The file's folder below the run's destination ("C/Docs/Old", "图片/JPG",
// "其它"); empty for the destination itself (flat, an unknown layout, a
// by-type item without contexts).
std::u16string RecoveryRelativeFolder(int layout, const RecoveryItemFacts& item);
// The engine path's parent folder as pieces: its separators are '\', each
// piece one name; ":\" after the drive and "*" (a lost partition) as the
// layout wants them. Empty when the path has no folder.
std::u16string EnginePathParent(std::u16string_view engine_path, std::u16string_view lost_drive);
// The file's name as one safe piece; "unnamed" for an empty one.
std::u16string RecoveryFileName(std::u16string_view name);

// "a.jpg", else "a (2).jpg", "a (3).jpg" ...: the first name nothing below
// the folder `folder_fd` has. Empty after 9999 tries.
std::string UniqueNameBeneath(int folder_fd, const std::string& name);
// "hhmmssmmm" of the local time and the extension of `name` (with its
// dot): the retry's name when the file's own cannot be created.
std::u16string TimeBasedName(std::u16string_view name, const std::tm& local, int milliseconds);
// The extension of a name with its dot, "" without one.
std::u16string NameExtension(std::u16string_view name);
