// What a save may not do among other users: follow a link, or take over a file, that another user
// put in a folder everyone may write in, and write a file this user may not write. The save's
// walk to its file, which checks each part where it resolves it, and its own checks; they read
// what stands on the way and change nothing.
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

// A link of the process's own descriptors (/proc/PID/fd/N): what it leads to was opened by
// whoever started the program, and a save writes through the descriptor, never by its name.
bool is_descriptor_link(const std::string& folder) {
  return folder.rfind("/proc/", 0) == 0 && name_of(folder) == "fd";
}

// The refusal of a link: `link` as found, shown as `given` when it is the name itself.
std::string refusal_of_link(const std::string& given, bool at_name, const std::string& link,
                            const struct stat& info, const std::string& folder,
                            const std::string& leads_to) {
  const std::string shown = at_name ? given : link + " (on the way to " + given + ")";
  return shown + " is a link that " + user_words(info.st_uid) + " made in " + folder +
         ", a folder where everyone may write, to " + leads_to +
         ": a save follows no other user's link there, so nothing was written";
}

std::string refusal_of_file(const std::string& shown, const struct stat& thing,
                            const std::string& folder) {
  return shown + " belongs to " + user_words(thing.st_uid) + ", in " + folder +
         ", a folder where everyone may write: a save takes over no other user's file there, "
         "so it was left as it is and nothing was written";
}

// What a link opened as itself (O_PATH | O_NOFOLLOW) says: read from the link that was looked
// at, never from whatever bears its name a moment later. "" when it cannot be read.
std::string link_text(int link_fd) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(link_fd, "", target.data(), target.size());
  if (length <= 0 || static_cast<size_t>(length) >= target.size()) return "";
  target.resize(static_cast<size_t>(length));
  return target;
}

// A descriptor that closes itself.
class Held {
 public:
  explicit Held(int fd = -1) : fd_(fd) {}
  ~Held() { reset(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opens a name of a folder as a place, never through a link at it.
int open_as_place(int folder, const char* name) {
  return ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// The link at the name as given, followed: where it leads is the place when it leads somewhere,
// else the link itself is (a file is made in its place, as before the walk).
struct NameLink {
  Held folder;
  struct stat folder_info {};
  std::string name;
  struct stat info {};
};

void set_place(SavePlace* place, Held* folder, const struct stat& folder_info,
               const std::string& name) {
  place->folder_fd = folder->release();
  place->folder_info = folder_info;
  place->name = name;
}

}  // namespace

SavePlace::~SavePlace() {
  if (folder_fd >= 0) ::close(folder_fd);
}

std::string user_words(uid_t uid) {
  const struct passwd* user = ::getpwuid(uid);
  return "user " + (user != nullptr ? std::string(user->pw_name) : std::to_string(uid));
}

bool held_by_another(const struct stat& folder, const struct stat& thing) {
  return shared_sticky(folder) && thing.st_uid != ::geteuid();
}

SaveResult walk_to_save_place(const std::string& path, SavePlace* place, std::string* error) {
  place->shown = path;
  std::string at;  // the folder reached, as an absolute path without links
  Held folder;
  if (!path.empty() && path[0] == '/') {
    at = "/";
    folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  } else {
    char here[PATH_MAX];
    at = ::getcwd(here, sizeof here) != nullptr ? here : ".";
    folder.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  struct stat folder_info {};
  // A name that ends in a slash names a folder, which no save replaces.
  if (path.empty()) errno = ENOENT;
  else if (path.back() == '/') errno = EISDIR;
  if (path.empty() || path.back() == '/' || folder.get() < 0 ||
      ::fstat(folder.get(), &folder_info) != 0) {
    place->unreached_errno = errno;
    return SAVE_OK;
  }
  std::vector<std::string> rest;  // the parts still to walk, the next last
  push_parts(path, &rest);
  size_t given_left = rest.size();  // the parts of the name as given, at the bottom of `rest`
  int hops = 0;
  NameLink name_link;
  // Where the walk cannot go on: the link at the name, when one was followed, is the place
  // itself; else the save's first step tells why.
  const auto unreached = [&](int why) {
    if (name_link.folder.get() >= 0) {
      set_place(place, &name_link.folder, name_link.folder_info, name_link.name);
      place->exists = true;
      place->thing = name_link.info;
    } else {
      place->shown = at == "/" ? "/" : at;
      for (auto part = rest.rbegin(); part != rest.rend(); ++part)
        place->shown = path_join(place->shown, *part);
      place->unreached_errno = why;
    }
    return SAVE_OK;
  };
  while (!rest.empty()) {
    const bool given = rest.size() == given_left;
    const std::string part = rest.back();
    rest.pop_back();
    if (given) --given_left;
    const bool last = rest.empty();
    Held thing(open_as_place(folder.get(), part.c_str()));
    struct stat info;
    if (thing.get() < 0 || ::fstat(thing.get(), &info) != 0) {
      const int why = errno;
      if (!last || why != ENOENT) {
        rest.push_back(part);
        return unreached(why);
      }
      // Nothing bears the name: the save makes it new here (or, where a link at the name led
      // nowhere, in the link's place).
      if (name_link.folder.get() >= 0) return unreached(why);
      set_place(place, &folder, folder_info, part);
      return SAVE_OK;
    }
    if (S_ISLNK(info.st_mode)) {
      if (is_descriptor_link(at)) {
        place->descriptor = true;
        return SAVE_OK;
      }
      const std::string leads_to = link_text(thing.get());
      if (put_there_by_another(folder_info, info)) {
        *error = refusal_of_link(path, last && given && hops == 0, path_join(at, part), info, at,
                                 leads_to);
        return SAVE_ANOTHER_USERS;
      }
      if (last && given) {
        name_link.folder.reset(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
        name_link.folder_info = folder_info;
        name_link.name = part;
        name_link.info = info;
      }
      // A loop, or a link that cannot be read: the walk goes no further.
      if (++hops > LINK_HOPS_MOST || leads_to.empty()) return unreached(leads_to.empty() ? EINVAL : ELOOP);
      if (leads_to[0] == '/') {
        at = "/";
        folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0 || ::fstat(folder.get(), &folder_info) != 0) return unreached(errno);
      }
      const size_t before = rest.size();
      push_parts(leads_to, &rest);
      // A link to "/" itself ends the walk at the root folder.
      if (rest.size() == before && rest.empty()) rest.push_back(".");
      continue;
    }
    if (last) {
      // Where a link at the name led: shown where it is, as the system would name it.
      if (name_link.folder.get() >= 0) place->shown = path_join(at, part);
      if (!S_ISDIR(info.st_mode) && put_there_by_another(folder_info, info)) {
        const std::string shown = hops == 0 ? path : path_join(at, part) + " (where " + path + " leads)";
        *error = refusal_of_file(shown, info, at);
        return SAVE_ANOTHER_USERS;
      }
      set_place(place, &folder, folder_info, part);
      place->exists = true;
      place->thing = info;
      return SAVE_OK;
    }
    if (!S_ISDIR(info.st_mode)) {
      rest.push_back(part);
      return unreached(ENOTDIR);
    }
    at = part == ".." ? parent_of(at) : part == "." ? at : path_join(at, part);
    folder.reset(thing.release());
    folder_info = info;
  }
  return SAVE_OK;
}

SaveResult look_at_name_again(const SavePlace& place, bool* exists, struct stat* old,
                              std::string* error) {
  *exists = ::fstatat(place.folder_fd, place.name.c_str(), old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!*exists) return SAVE_OK;
  const std::string folder = folder_of(place.shown);
  // The link the walk found at the name, which led nowhere, is replaced as the walk meant.
  if (S_ISLNK(old->st_mode) && place.exists && S_ISLNK(place.thing.st_mode) &&
      old->st_dev == place.thing.st_dev && old->st_ino == place.thing.st_ino)
    return SAVE_OK;
  if (S_ISLNK(old->st_mode)) {
    if (put_there_by_another(place.folder_info, *old)) {
      const Held link(open_as_place(place.folder_fd, place.name.c_str()));
      *error = refusal_of_link(place.shown, true, place.shown, *old, folder,
                               link.get() >= 0 ? link_text(link.get()) : "");
      return SAVE_ANOTHER_USERS;
    }
    *error = place.shown + " was made a link while it was saved: it was left as it is, and "
             "nothing was written";
    return SAVE_NOT_A_FILE;
  }
  if (!S_ISREG(old->st_mode)) {
    *error = place.shown + " is not a file: it was left as it is";
    return SAVE_NOT_A_FILE;
  }
  if (put_there_by_another(place.folder_info, *old)) {
    *error = refusal_of_file(place.shown, *old, folder);
    return SAVE_ANOTHER_USERS;
  }
  return SAVE_OK;
}

SaveResult refuse_unwritable(const SavePlace& place, std::string* error) {
  if (place.folder_fd < 0 || !place.exists || !S_ISREG(place.thing.st_mode)) return SAVE_OK;
  if (::faccessat(place.folder_fd, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) ==
          0 ||
      errno != EACCES)
    return SAVE_OK;
  *error = user_words(::geteuid()) + " may not write " + place.shown + " (" + std::strerror(EACCES) +
           "): it was left as it is, and nothing was written";
  return SAVE_NOT_PERMITTED;
}
