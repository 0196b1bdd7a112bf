// What a saved file keeps of the file it replaces: its owner, group and permissions, its
// extended attributes and access list, and words for what it could not keep (its other hard
// links among them, which go on naming the old file).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace {

// ---- owner, group and permissions ----

std::string group_words(gid_t gid) {
  const struct group* group = ::getgrgid(gid);
  return "group " + (group != nullptr ? std::string(group->gr_name) : std::to_string(gid));
}

// ---- what the old file carried: extended attributes and the access list ----

// The access list's entries as the system stores it in its attribute: a 4-byte version, then
// 8 bytes an entry (tag, permissions, id), little-endian.
constexpr char ACCESS_LIST_ATTRIBUTE[] = "system.posix_acl_access";
constexpr size_t ACCESS_LIST_HEADER = 4;
constexpr size_t ACCESS_LIST_ENTRY = 8;
constexpr uint16_t ACCESS_LIST_GROUP_OWNER = 0x04;
constexpr uint16_t ACCESS_LIST_MASK = 0x10;
// Attribute lists and values a file may carry are bounded by the system (64 KiB each).
constexpr size_t ATTRIBUTE_MOST = 64 * 1024;

uint16_t little_16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The group owner's own permissions in an access list (the mode's group bits are its mask);
// -1 when the list holds none or is not well formed.
int access_list_group_bits(const std::string& list) {
  if (list.size() < ACCESS_LIST_HEADER || (list.size() - ACCESS_LIST_HEADER) % ACCESS_LIST_ENTRY)
    return -1;
  for (size_t at = ACCESS_LIST_HEADER; at < list.size(); at += ACCESS_LIST_ENTRY)
    if (little_16(list, at) == ACCESS_LIST_GROUP_OWNER) return little_16(list, at + 2) & 07;
  return -1;
}
bool access_list_has_mask(const std::string& list) {
  for (size_t at = ACCESS_LIST_HEADER; at + ACCESS_LIST_ENTRY <= list.size(); at += ACCESS_LIST_ENTRY)
    if (little_16(list, at) == ACCESS_LIST_MASK) return true;
  return false;
}

// The names of the file's extended attributes (its access list among them); false when the
// file system keeps none or they cannot be read.
bool attribute_names(const std::string& path, std::vector<std::string>* names) {
  std::string list(ATTRIBUTE_MOST, '\0');
  const ssize_t length = ::llistxattr(path.c_str(), list.data(), list.size());
  if (length < 0) return false;
  for (size_t at = 0; at < static_cast<size_t>(length);) {
    const size_t end = list.find('\0', at);
    if (end == std::string::npos || end >= static_cast<size_t>(length)) break;
    if (end > at) names->push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

bool attribute_value(const std::string& path, const std::string& name, std::string* value) {
  value->assign(ATTRIBUTE_MOST, '\0');
  const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value->data(), value->size());
  if (length < 0) return false;
  value->resize(static_cast<size_t>(length));
  return true;
}

// Gives the new file (open as `fd`) the extended attributes of the old one at `old_path`, its
// access list among them, set after the permissions (an access list's mask is the mode's group
// bits). Words for each that could not be kept; an access list that could not be kept leaves
// the group no more than the list gave it, never the mask's wider bits.
std::string take_old_attributes(int fd, const struct stat& old, const std::string& old_path) {
  std::vector<std::string> names;
  if (!attribute_names(old_path, &names)) return "";
  std::string lost;
  for (const std::string& name : names) {
    std::string value, now;
    if (!attribute_value(old_path, name, &value)) continue;
    if (name.rfind("security.", 0) == 0) {
      // The system labels a new file itself; a label it gave alike needs nothing.
      now.assign(ATTRIBUTE_MOST, '\0');
      const ssize_t length = ::fgetxattr(fd, name.c_str(), now.data(), now.size());
      if (length >= 0 && now.substr(0, static_cast<size_t>(length)) == value) continue;
    }
    if (!g_files.fail_attribute_copy &&
        ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0)
      continue;
    const int why = g_files.fail_attribute_copy ? g_files.fail_attribute_copy : errno;
    const bool access_list = name == ACCESS_LIST_ATTRIBUTE;
    lost += std::string(lost.empty() ? "" : "; ") +
            (access_list ? "its access list" : "its attribute " + name) + " (" +
            std::strerror(why) + ")";
    const int group = access_list && access_list_has_mask(value) ? access_list_group_bits(value) : -1;
    if (group >= 0) {
      // Without the list the mode's group bits would be its mask: the group gets its own.
      const mode_t narrowed = (old.st_mode & 07707) | ((old.st_mode & 0070) & (group << 3));
      (void)!::fchmod(fd, narrowed);
    }
  }
  return lost;
}

// A backup, or a second name of the old file, that a save stopped dead left as a link of it:
// the save's own names (backup, backup.TMP, or its stem with a tag: STEM-xxxxxx.TMP).
bool is_own_side_name(const std::string& name, const std::string& backup) {
  if (name == backup || name == backup + ".TMP") return true;
  const std::string tagged = stem_of(backup) + "-";
  return name.size() == tagged.size() + 6 + 4 && name.rfind(tagged, 0) == 0 &&
         name.compare(name.size() - 4, 4, ".TMP") == 0;
}

// The old file's other names in its folder (hard links the user made), which go on naming the
// old file once the new one has the name; how many others there are elsewhere in *elsewhere.
std::vector<std::string> other_names_of(const struct stat& old, const std::string& path,
                                        nlink_t* elsewhere) {
  std::vector<std::string> found;
  *elsewhere = 0;
  if (old.st_nlink <= 1) return found;
  const std::string folder = folder_of(path), own = name_of(path);
  const std::string backup = name_of(backup_path_of(path));
  nlink_t seen = 1;  // the name being saved
  if (DIR* listing = ::opendir(folder.c_str())) {
    while (const struct dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == own || name == "." || name == "..") continue;
      struct stat info;
      if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          info.st_dev != old.st_dev || info.st_ino != old.st_ino)
        continue;
      ++seen;
      if (!is_own_side_name(name, backup)) found.push_back(path_join(folder, name));
    }
    ::closedir(listing);
  }
  *elsewhere = old.st_nlink > seen ? old.st_nlink - seen : 0;
  return found;
}

std::string other_names_words(const struct stat& old, const std::string& path) {
  nlink_t elsewhere = 0;
  const std::vector<std::string> names = other_names_of(old, path, &elsewhere);
  if (names.empty() && elsewhere == 0) return "";
  std::string which;
  for (const std::string& name : names) which += (which.empty() ? "" : ", ") + name;
  if (elsewhere > 0)
    which += (which.empty() ? "" : " and ") + std::to_string(elsewhere) +
             (elsewhere == 1 ? " other name" : " other names") + " in other folders";
  return "the old file's other " + std::string(names.size() + elsewhere == 1 ? "name " : "names ") +
         which + (names.size() + elsewhere == 1 ? " still leads" : " still lead") +
         " to the old file, not to the new one";
}

}  // namespace

// Gives the new file (open as `fd`) the owner, group and permissions of the file it replaces:
// the owner and group where this user may set them (root both, a member of the group the group),
// then the permissions, which a change of owner would clear of their set-id bits, then its
// extended attributes and access list. Words for what the saved file could not keep (its other
// hard links among them, which keep the old file); "" when it keeps everything.
std::string take_old_standing(int fd, const struct stat& old, const std::string& path) {
  struct stat now;
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  int mode_errno = 0;
  if (g_files.fail_mode_change != 0) mode_errno = g_files.fail_mode_change;
  else if (::fchmod(fd, old.st_mode & 07777) != 0) mode_errno = errno;
  const std::string attributes = take_old_attributes(fd, old, path);
  if (::fstat(fd, &now) != 0) return "";
  std::string lost;
  const auto add = [&lost](const std::string& what) {
    lost += (lost.empty() ? "" : "; ") + what;
  };
  if (now.st_uid != old.st_uid)
    add("it belongs to " + user_words(now.st_uid) + ", not to " + user_words(old.st_uid) +
        " as before");
  if (now.st_gid != old.st_gid)
    add("it is in " + group_words(now.st_gid) + ", not in " + group_words(old.st_gid) +
        " as before");
  if ((now.st_mode & 07777) != (old.st_mode & 07777) && attributes.empty()) {
    char modes[64];
    std::snprintf(modes, sizeof modes, "its permissions are %04o, not %04o as before",
                  static_cast<unsigned>(now.st_mode & 07777),
                  static_cast<unsigned>(old.st_mode & 07777));
    add(std::string(modes) + (mode_errno != 0 ? std::string(" (") + std::strerror(mode_errno) + ")"
                                              : std::string()));
  }
  if (!attributes.empty()) add("it could not keep " + attributes);
  if (!lost.empty()) lost = path + " is saved, but " + lost + ": this user may not give it back";
  const std::string links = other_names_words(old, path);
  if (!links.empty()) lost += (lost.empty() ? path + " is saved, but " : "; and ") + links;
  return lost;
}
