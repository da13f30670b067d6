#pragma once

// The program's dictionary folder, settled and checked before it touches the terminal.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/record_file.h"
namespace verbina::folder {

struct ShippedData {
  std::optional<std::string> folder;  // the folder of the shipped data files, when found
  std::vector<std::string> looked;    // the folders looked in
};
// Where the running program's shipped data files are: as init finds them.
ShippedData FindProgramShippedData();

struct SettledFolder {
  std::string path;
  std::string note;  // one line for the user, or empty
};

// With `given`, that folder, which must exist. Without, the user's folder (UserFolder): when it
// is missing or holds none of the eleven files (an empty file counts as none), it is created and
// seeded from the shipped data by init's rules; when no shipped data is found, it is created and
// the note says so. One that lacks some of the files and holds only shipped ones, byte for byte
// (a seeding stopped part way by an earlier build), gets those it lacks (HoldsOnlyShippedFiles). Then the
// folder is checked: the program can enter it, the data files in it are regular files it can read and write,
// and it can create the ones that are missing. ToolError with one line when the folder cannot be used. The
// seeding writes on fileSystem.
SettledFolder SettleFolder(const std::optional<std::string>& given,
                           const std::function<ShippedData()>& findShipped = FindProgramShippedData,
                           FileSystem& fileSystem = PosixFileSystem());

// What the program says once more when it has given the terminal back, each a line for the user:
// the settling's note (the title screen covered it), then the note that a newer dictionary than
// the folder's is shipped (NewerDictionaryNote, from the base's first lines; none when no shipped
// data is found or the base is damaged). Taken before the terminal is, so that the end of a run
// waits for nothing.
std::vector<std::string> EndOfRunNotes(
    const SettledFolder& settled, const std::function<ShippedData()>& findShipped = FindProgramShippedData);

}  // namespace verbina::folder
