// Helpers shared by the files, the save and the run's inputs (platform/files*.cpp,
// platform/safe_save.cpp, platform/run_inputs.cpp); nothing outside platform/ includes this.
#pragma once

#include <sys/stat.h>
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
// Renames `from` in one folder (a descriptor, or AT_FDCWD for paths) to `to` in another, neither
// name followed when it is a link: over what bears `to` when `replace`, else never (false with
// EEXIST when something bears it).
bool file_rename(int from_folder, const std::string& from, int to_folder, const std::string& to,
                 bool replace);

// Copies a file's bytes to a name that must not exist yet (never through a link); the copy is
// synced before it counts, and the old file stays.
MoveResult copy_file_bytes(const std::string& from, const std::string& to);
// The same with both names in `folder` (a descriptor, or AT_FDCWD); `from` is never read through a
// link at its name unless `follow_from`.
MoveResult copy_file_bytes(int folder, const std::string& from, const std::string& to,
                           bool follow_from);

// The input of this run that `path` leads to (through links, hard links and streams alike);
// null when it leads to none.
const FilesState::TakenInput* input_at(const std::string& path);

// "user NAME" (or the number, when the system knows no name for it).
std::string user_words(uid_t uid);
// Gives the new file (open as `fd`) what the old file at `path` carried: owner, group,
// permissions, extended attributes and access list; words for what it could not keep (its other
// hard links among them), "" when it keeps everything.
std::string take_old_standing(int fd, const struct stat& old, const std::string& path);

// Where a save's name leads (platform/save_other_users.cpp): the folder that holds the file, held
// open, and the file's name in it. Found by one walk that takes the name a part at a time from
// the folder reached so far, each part looked at as it is opened and never through a link at it,
// so that whatever another user puts on the way between a check and a use is never followed:
// every later step of the save is done in the folder held here, by the file's name in it.
struct SavePlace {
  SavePlace() = default;
  ~SavePlace();
  SavePlace(const SavePlace&) = delete;
  SavePlace& operator=(const SavePlace&) = delete;
  int folder_fd = -1;         // the folder (opened as a place only); -1 when it was not reached
  int unreached_errno = 0;    // why it was not
  struct stat folder_info {};
  std::string shown;          // the file in words: the name as given, or where a link at it leads
  std::string name;           // its name in the folder
  bool exists = false;        // something bears the name (a link there is not followed)
  struct stat thing {};       // what, when it does
  // The walk met a link of the process's own descriptors (/proc/PID/fd/N): what it leads to was
  // opened by whoever started the program, and a save writes through the descriptor.
  bool descriptor = false;
};

// Walks `path` to the place a save of it writes. SAVE_ANOTHER_USERS, *error saying why, when a
// link on the way, or the file it leads to, stands in a folder where everyone may write and each
// keeps his own names (sticky) and belongs to neither this user nor the folder's owner. A link of
// this user's or the folder owner's, or anywhere else, is followed (the file it names is saved);
// one at the name that leads nowhere is itself the place. A folder on the way that cannot be
// reached leaves folder_fd -1 and its reason, for the save's first step to tell. SAVE_OK otherwise.
SaveResult walk_to_save_place(const std::string& path, SavePlace* place, std::string* error);
// What stands at `name` in the place's folder now, looked at again just before the save changes
// what the name holds: SAVE_OK with *exists and *old for nothing there or a file the save may
// replace; SAVE_ANOTHER_USERS for a link or a file another user put there since; SAVE_NOT_A_FILE
// for anything else that is not a file. *error says why.
SaveResult look_at_name_again(const SavePlace& place, bool* exists, struct stat* old,
                              std::string* error);
// In a folder where everyone may write and each keeps his own names, a thing that is not this
// user's: a save neither replaces nor removes it, whoever runs it.
bool held_by_another(const struct stat& folder, const struct stat& thing);
// SAVE_NOT_PERMITTED when the place holds a file this user may not write; SAVE_OK otherwise.
SaveResult refuse_unwritable(const SavePlace& place, std::string* error);
