// What a save may not do among other users: follow a link, or take over a file, that another user
// put in a folder everyone may write in, and write a file this user may not write. The save's
// own checks; they read what stands on the way and change nothing.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace {

// Links followed on one walk before it is taken for a loop, as the system counts them.
constexpr int LINK_HOPS_MOST = 40;

// A folder where everyone may write and the sticky bit keeps each one's names his own (the
// system's temp folder): anyone may have put a name there, to lead a save elsewhere or to have
// a file of his taken over as the saver's.
bool shared_sticky(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 &&
         (folder.st_mode & S_IWOTH) != 0;
}

// Whether `thing`, standing in `folder`, may have been put there by another user: the rule the
// system holds for links in such folders (neither the follower's nor the folder owner's).
bool put_there_by_another(const struct stat& folder, const struct stat& thing) {
  return shared_sticky(folder) && thing.st_uid != ::geteuid() && thing.st_uid != folder.st_uid;
}

std::string read_link(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<size_t>(length) >= target.size()) return "";
  target.resize(static_cast<size_t>(length));
  return target;
}

// The parts of a path between its slashes, the last first (a stack that is taken from its end).
void push_parts(const std::string& path, std::vector<std::string>* parts) {
  std::vector<std::string> in_order;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) in_order.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts->insert(parts->end(), in_order.rbegin(), in_order.rend());
}

std::string parent_of(const std::string& path) {
  const std::string parent = folder_of(path);
  return parent == "." ? "/" : parent;
}

// Where the walk of a path stands: the folder reached (every link before it followed), and
// what is left to walk.
struct Walk {
  std::string at;                  // an absolute path without links
  std::vector<std::string> rest;   // the parts still to walk, the next last
  int hops = 0;
};

// A link of the process's own descriptors (/proc/PID/fd/N): what it leads to was opened by
// whoever started the program, and a save writes through the descriptor, never by its name.
bool is_descriptor_link(const std::string& folder) {
  return folder.rfind("/proc/", 0) == 0 && name_of(folder) == "fd";
}

// The refusal of a link: `link` as found, shown as `given` when it is the name itself.
std::string refusal_of_link(const std::string& given, bool at_name, const std::string& link,
                            const struct stat& info, const std::string& folder) {
  const std::string shown = at_name ? given : link + " (on the way to " + given + ")";
  return shown + " is a link that " + user_words(info.st_uid) + " made in " + folder +
         ", a folder where everyone may write, to " + read_link(link) +
         ": a save follows no other user's link there, so nothing was written";
}

}  // namespace

std::string user_words(uid_t uid) {
  const struct passwd* user = ::getpwuid(uid);
  return "user " + (user != nullptr ? std::string(user->pw_name) : std::to_string(uid));
}

SaveResult refuse_other_users(const std::string& path, std::string* error) {
  Walk walk;
  if (path.empty()) return SAVE_OK;
  if (path[0] == '/') {
    walk.at = "/";
  } else {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) return SAVE_OK;
    walk.at = here;
  }
  push_parts(path, &walk.rest);
  while (!walk.rest.empty()) {
    const std::string part = walk.rest.back();
    walk.rest.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      walk.at = parent_of(walk.at);
      continue;
    }
    const std::string next = path_join(walk.at, part);
    struct stat info;
    // Nothing stands there: the save makes the name new, or fails there with the system's reason.
    if (::lstat(next.c_str(), &info) != 0) return SAVE_OK;
    if (!S_ISLNK(info.st_mode)) {
      walk.at = next;
      continue;
    }
    if (is_descriptor_link(walk.at)) return SAVE_OK;
    struct stat folder;
    if (::stat(walk.at.c_str(), &folder) == 0 && put_there_by_another(folder, info)) {
      *error = refusal_of_link(path, walk.rest.empty() && walk.hops == 0, next, info, walk.at);
      return SAVE_ANOTHER_USERS;
    }
    const std::string target = read_link(next);
    // A loop, or a link that cannot be read: the save's own steps meet it with their reason.
    if (++walk.hops > LINK_HOPS_MOST || target.empty()) return SAVE_OK;
    if (target[0] == '/') walk.at = "/";
    push_parts(target, &walk.rest);
  }
  // The walk reached what the name leads to: a file of another user there is not taken over.
  struct stat thing, folder;
  if (::lstat(walk.at.c_str(), &thing) == 0 && !S_ISDIR(thing.st_mode) &&
      ::stat(parent_of(walk.at).c_str(), &folder) == 0 && put_there_by_another(folder, thing)) {
    const std::string shown = walk.hops == 0 ? path : walk.at + " (where " + path + " leads)";
    *error = shown + " belongs to " + user_words(thing.st_uid) + ", in " + parent_of(walk.at) +
             ", a folder where everyone may write: a save takes over no other user's file there, "
             "so it was left as it is and nothing was written";
    return SAVE_ANOTHER_USERS;
  }
  return SAVE_OK;
}

SaveResult refuse_unwritable(const std::string& path, std::string* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return SAVE_OK;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES)
    return SAVE_OK;
  *error = user_words(::geteuid()) + " may not write " + path + " (" + std::strerror(EACCES) +
           "): it was left as it is, and nothing was written";
  return SAVE_NOT_PERMITTED;
}
