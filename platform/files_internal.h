// Helpers shared by the files, the save and the run's inputs (platform/files*.cpp,
// platform/safe_save.cpp, platform/run_inputs.cpp); nothing outside platform/ includes this.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files.h"

// The folder part of a path ("." when it has none, "/" for the root).
std::string folder_of(const std::string& path);
// The last part of a path.
std::string name_of(const std::string& path);
// The path without its extension (the dot goes too); the path itself when it has none.
std::string stem_of(const std::string& path);
// The path with its extension replaced (or added): replace_extension("a/b.nc", "TMP") = a/b.TMP.
std::string replace_extension(const std::string& path, const std::string& extension);
// "cannot WHAT PATH: " and the system's words for errno.
std::string reason(const std::string& what, const std::string& path);
// Anything bears the name, a dangling link included.
bool exists_at_all(const std::string& path);

// Renames, replacing a file of the new name: the save's own step, never a save by itself.
bool file_rename(const std::string& from, const std::string& to);

// Copies a file's bytes to a name that must not exist yet (never through a link); the copy is
// synced before it counts, and the old file stays.
MoveResult copy_file_bytes(const std::string& from, const std::string& to);

// The input of this run that `path` leads to (through links, hard links and streams alike);
// null when it leads to none.
const FilesState::TakenInput* input_at(const std::string& path);

// "user NAME" (or the number, when the system knows no name for it).
std::string user_words(uid_t uid);

// What a save refuses among other users (platform/save_other_users.cpp), *error saying why:
// SAVE_ANOTHER_USERS when a link on the way from `path` to what it names, or the file it leads
// to, stands in a folder where everyone may write and each keeps his own names (sticky) and
// belongs to neither this user nor the folder's owner; a link of the process's own descriptors
// (/proc/PID/fd/N) ends the walk, since what it leads to was opened by whoever started the
// program. SAVE_OK otherwise.
SaveResult refuse_other_users(const std::string& path, std::string* error);
// SAVE_NOT_PERMITTED when `path` is a file this user may not write; SAVE_OK otherwise.
SaveResult refuse_unwritable(const std::string& path, std::string* error);
