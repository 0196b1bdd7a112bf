/*
 * Wraps POSIX file calls for the program: it builds and splits paths, finds and lists files,
 * copies and moves them, and keeps a private working folder for the run. Paths of working files
 * come from run_folder, which asks temp_folder for its base and falls back through it to
 * program_folder; data files are joined straight to program_folder. Two globals carry state
 * between calls: g_files, whose folder override redirects program_folder, and g_run_folders, which
 * lists the folders to remove at exit. Failures come back as return values, often with errno left
 * for the caller, so errno must be read before another call changes it.
 */
#include "platform/files.h"

#include "platform/files_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

FilesState g_files;

namespace {

// The system's folder for temporary files.
constexpr char SYSTEM_TEMP_FOLDER[] = "/tmp";

// Independent of the locale: bytes outside A to Z, UTF-8 sequences among them, pass unchanged, so
// accented letters match only in their own case.
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

std::string env_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Keeps the root: "/tmp//" becomes "/tmp", while "/" stays "/" because the last character is never
// removed.
std::string strip_trailing_slash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Reads all of a folder's entry names; false when it cannot be opened.
bool read_names(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(dir);
  // readdir gives names in no promised order; sorting makes listings stable and decides which name
  // find_file_ignoring_case takes when several differ only in case.
  std::sort(names->begin(), names->end());
  return true;
}

// '*' tries every split; names are short, so the plain recursion is cheap enough.
bool match_from(const char* pattern, const char* name) {
  // Walks both strings in step until a star. For "a*.nc" and "A1.NC", 'a' matches 'A', then the
  // tail ".nc" is tried against "1.NC", which fails, and against ".NC", which matches.
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      while (pattern[1] == '*') ++pattern;
      // The tail is also tried at the terminating zero, before giving up, so that a star can take
      // the whole rest of the name, or nothing at all.
      for (const char* rest = name;; ++rest) {
        if (match_from(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && lower_ascii(*pattern) != lower_ascii(*name)) return false;
  }
  // The pattern is used up, so the match holds only if the name is too: "ab" does not match "abc".
  return *name == '\0';
}

}  // namespace

// ---- shared with the save and the inputs ----

std::string folder_of(const std::string& path) {
  // "plate.job" gives ".", "/plate.job" gives "/" and "/jobs/plate.job" gives "/jobs", so the
  // result is never empty and can be opened as a folder.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part stays in the result. A dot counts only after the last slash: "v1.2/plate" is
// returned whole, and "a.b.job" loses just ".job".
std::string stem_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return has_extension ? path.substr(0, dot) : path;
}

std::string replace_extension(const std::string& path, const std::string& extension) {
  return stem_of(path) + "." + extension;
}

// Takes its explanation from errno, so call it straight after the failed operation.
std::string reason(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// lstat looks at the name itself, so a link that leads nowhere still counts as existing.
bool exists_at_all(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string program_folder() {
  if (!g_files.program_folder_override.empty()) return g_files.program_folder_override;
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminating zero and cuts a long path silently. A result that fills the whole
  // buffer may be cut, so it is treated like a failure.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return ".";
  path.resize(static_cast<size_t>(length));
  return folder_of(path);
}

// Reads the environment at each call and keeps nothing, which is how run_folder notices that the
// temporary folder has changed.
std::string temp_folder() {
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    const std::string value = env_value(name);
    if (!value.empty()) return strip_trailing_slash(value);
  }
  // The program folder holds the program's own files only; the system's folder for temporary
  // files comes first when it can be written.
  if (access(SYSTEM_TEMP_FOLDER, W_OK | X_OK) == 0) return SYSTEM_TEMP_FOLDER;
  return program_folder();
}

namespace {

// Folders the run made, removed at exit; the last is the one in use.
struct RunFolders {
  std::vector<std::string> made;
  std::string base;       // temp_folder() when the folder in use was made
  // Set only when atexit accepted the handler, so a refused registration is tried again with the
  // next folder and an accepted one is not repeated.
  bool cleanup_registered = false;
  std::string failure;    // why the last folder could not be made
};
RunFolders g_run_folders;

// The error_code form reports failures without throwing, which matters in the exit handler; what
// cannot be removed is left behind.
void remove_folder_tree(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void remove_run_folders_at_exit() {
  for (const std::string& folder : g_run_folders.made) remove_folder_tree(folder);
  g_run_folders.made.clear();
}

// Still the folder this process made: a folder, ours, for nobody else.
bool run_folder_intact(const std::string& folder) {
  struct stat info;
  // lstat rather than stat, so a link put in the folder's place fails the directory test below
  // instead of being followed.
  if (lstat(folder.c_str(), &info) != 0) return false;
  // The mask 077 picks the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050
  // and is rejected.
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string run_folder() {
  RunFolders& r = g_run_folders;
  const std::string base = temp_folder();
  if (!r.made.empty() && r.base == base && run_folder_intact(r.made.back())) return r.made.back();
  // mkdtemp makes the folder with mode 0700, under a name no other run can take.
  std::string pattern = path_join(base, "brenvik-run-XXXXXX");
  // mkdtemp overwrites the X characters in place, so after success pattern holds the real path of
  // the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    r.failure = "cannot make the run's working folder in " + base + ": " + std::strerror(errno);
    return "";
  }
  if (!r.cleanup_registered) r.cleanup_registered = std::atexit(remove_run_folders_at_exit) == 0;
  r.made.push_back(pattern);
  r.base = base;
  return pattern;
}

std::string run_folder_failure() { return g_run_folders.failure; }

std::string match_file_time(const std::string& path, const std::string& like) {
  struct stat like_status {};
  // The first entry is the access time, left alone; the second is the modification time, which
  // stays at the current time unless the stat below succeeds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  if (::stat(like.c_str(), &like_status) == 0) times[1] = like_status.st_mtim;
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0) return "";
  return "cannot mark " + path + " as new: " + std::strerror(errno);
}

std::string run_file_path(const std::string& name) {
  const std::string folder = run_folder();
  return folder.empty() ? "" : path_join(folder, name);
}

int create_run_file(const std::string& name, std::string* path) {
  path->clear();
  const std::string folder = run_folder();
  if (folder.empty()) return -1;
  const std::string plain = path_join(folder, name);
  // For "item.dat" the names tried are item.dat, item-1.dat, and so on to item-999.dat. When all
  // are taken the result is -1 and *path holds the last name tried.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *path = attempt == 0 ? plain : stem_of(plain) + "-" + std::to_string(attempt) +
                                       plain.substr(stem_of(plain).size());
    // O_EXCL makes the test for a free name and the creation one step. Only a taken name leads to
    // another attempt; other errors would recur and end the search.
    const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

namespace {

// Takes over the descriptor: the stream owns it on success, and it is closed here on failure. A
// negative descriptor passes through with the errno of the failed open.
FILE* stream_of(int fd) {
  if (fd < 0) return nullptr;
  FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    // close may change errno, and the caller needs the reason fdopen failed.
    const int why = errno;
    ::close(fd);
    errno = why;
  }
  return stream;
}

}  // namespace

// The mode 0600 applies only when the file is created; a file already there is emptied and keeps
// its permissions.
FILE* open_work_file(const std::string& path) {
  return stream_of(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
}

FILE* create_new_file(const std::string& path) {
  return stream_of(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

void remove_run_folder() {
  RunFolders& r = g_run_folders;
  if (r.made.empty()) return;
  remove_folder_tree(r.made.back());
  r.made.pop_back();
}

std::string path_join(const std::string& folder, const std::string& name) {
  // An empty folder leaves the name relative, instead of turning it into a path at the root.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string find_file_ignoring_case(const std::string& folder, const std::string& name) {
  const std::string exact = path_join(folder, name);
  if (file_exists(exact)) return exact;
  std::vector<std::string> names;
  if (!read_names(folder, &names)) return "";
  for (const std::string& candidate : names) {
    const std::string path = path_join(folder, candidate);
    // The type is checked as well as the name, so a folder or dangling link with a matching name
    // is passed over and the search goes on.
    if (equal_ignoring_case(candidate, name) && file_exists(path)) return path;
  }
  return "";
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  // Taken literally, this pattern would demand a dot and miss names such as "README".
  if (pattern == "*.*") return true;
  return match_from(pattern.c_str(), name.c_str());
}

bool list_folder(const std::string& folder, const std::string& pattern,
                 std::vector<FolderEntry>* entries) {
  std::vector<std::string> names;
  if (!read_names(folder, &names)) return false;
  // Cleared only once the folder has been read, so a failed call leaves the caller's list
  // untouched.
  entries->clear();
  for (const std::string& name : names) {
    if (!wildcard_match(pattern, name)) continue;
    struct stat info;
    if (stat(path_join(folder, name).c_str(), &info) != 0) continue;  // vanished or dangling
    FolderEntry entry;
    entry.name = name;
    // stat follows links, so a link to a folder is listed as a folder.
    entry.is_folder = S_ISDIR(info.st_mode);
    entry.size = entry.is_folder ? 0 : static_cast<int64_t>(info.st_size);
    entries->push_back(entry);
  }
  return true;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

int64_t file_size(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool file_delete(const std::string& path) { return unlink(path.c_str()) == 0; }

// The order matters: fflush hands the stream's buffer to the system, and only then can fsync put
// those bytes on the disc.
bool flush_to_disc(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

namespace {

// Without a slash or a dot name, the joined path can only be a direct entry of the program folder.
bool is_data_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

FILE* open_data_file(const std::string& name, bool write) {
  if (!is_data_file_name(name)) return nullptr;
  const std::string path = path_join(program_folder(), name);
  if (!write) return std::fopen(path.c_str(), "rbe");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

int delete_data_file(const std::string& name) {
  if (!is_data_file_name(name)) return -1;
  const std::string path = path_join(program_folder(), name);
  // A file that was already missing counts as deleted, so callers may repeat the call.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return -1;
}

bool file_rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The folder arguments are open directory descriptors or AT_FDCWD; relative names resolve against
// them, even if the folder's path is renamed meanwhile.
bool file_rename(int from_folder, const std::string& from, int to_folder, const std::string& to,
                 bool replace) {
  if (replace) return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0;
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // These two errors mean the flag or the call is unsupported here; any other, a taken name
  // included, is final and stays in errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link refuses a name that is taken as well.
  if (::linkat(from_folder, from.c_str(), to_folder, to.c_str(), 0) == 0) {
    ::unlinkat(from_folder, from.c_str(), 0);
    return true;
  }
  if (errno == EEXIST) return false;
  // Nor hard links (FAT): a name that is not taken now is taken by the plain rename.
  struct stat taken;
  if (::fstatat(to_folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    // The lookup succeeded and so set no error; the taken name is reported as the earlier attempts
    // would report it.
    errno = EEXIST;
    return false;
  }
  return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0;
}

MoveResult copy_file_bytes(const std::string& from, const std::string& to) {
  return copy_file_bytes(AT_FDCWD, from, to, true);
}

MoveResult copy_file_bytes(int folder, const std::string& from, const std::string& to,
                           bool follow_from) {
  const int in =
      ::openat(folder, from.c_str(), O_RDONLY | O_CLOEXEC | (follow_from ? 0 : O_NOFOLLOW));
  if (in < 0) return MOVE_FAILED;
  struct stat info{};
  // Checks the opened descriptor, not the name, so the file tested is the file read.
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return MOVE_FAILED;
  }
  const int out = ::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           info.st_mode & 07777);
  // Returns before the cleanup further down, which would otherwise delete a file this call did not
  // create.
  if (out < 0) {
    const int why = errno;
    ::close(in);
    return why == EEXIST ? MOVE_TARGET_EXISTS : MOVE_FAILED;
  }
  bool good = true;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      good = false;
      break;
    }
    // A write may take less than asked: if 40000 of 65536 bytes go out, the next write starts at
    // offset 40000 with the remaining 25536.
    for (ssize_t done = 0; done < got && good;) {
      const ssize_t put = ::write(out, block + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) good = false;
      else done += put;
    }
    if (!good) break;
  }
  const int why = errno;
  ::close(in);
  // The copy must be on the disc before success is reported, because copy_to_new_file then deletes
  // the original.
  if (good && ::fsync(out) != 0) good = false;
  if (::close(out) != 0) good = false;
  if (!good) {
    ::unlinkat(folder, to.c_str(), 0);
    errno = why;
    return MOVE_FAILED;
  }
  return MOVE_OK;
}

namespace {

MoveResult copy_to_new_file(const std::string& from, const std::string& to) {
  const MoveResult copied = copy_file_bytes(from, to);
  if (copied != MOVE_OK) return copied;
  if (::unlink(from.c_str()) != 0) {
    // The old name could not go: keep one file, not two.
    ::unlink(to.c_str());
    return MOVE_FAILED;
  }
  return MOVE_OK;
}

}  // namespace

MoveResult file_move_no_replace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return MOVE_FAILED;
  struct stat existing{};
  // An early answer for a taken name; one that appears after this check is still refused by the
  // exclusive rename, link or create below.
  if (::lstat(to.c_str(), &existing) == 0) return MOVE_TARGET_EXISTS;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return MOVE_OK;
  if (errno == EEXIST) return MOVE_TARGET_EXISTS;
  // A rename cannot cross file systems, so the bytes are copied and the old name removed
  // afterwards.
  if (errno == EXDEV) return copy_to_new_file(from, to);
  if (errno != EINVAL && errno != ENOSYS) return MOVE_FAILED;
  // A file system without the no-replace rename: a hard link refuses an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return MOVE_TARGET_EXISTS;
    return errno == EXDEV ? copy_to_new_file(from, to) : MOVE_FAILED;
  }
  // Both names lead to the same file at this point; if the old one cannot go, the new one is
  // withdrawn so that the move leaves no second name.
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return MOVE_FAILED;
  }
  return MOVE_OK;
}

namespace {

LocalTime local_time_of(time_t seconds) {
  LocalTime t;
  struct tm fields {};
  // A time that cannot be converted gives all zeros, recognisable by month 0, which no real date
  // has.
  if (localtime_r(&seconds, &fields) == nullptr) return t;
  // The system counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  t.year = fields.tm_year + 1900;
  t.month = fields.tm_mon + 1;
  t.day = fields.tm_mday;
  t.hour = fields.tm_hour;
  t.minute = fields.tm_min;
  t.second = fields.tm_sec;
  return t;
}

}  // namespace

bool file_modified_time(const std::string& path, LocalTime* time) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *time = local_time_of(st.st_mtime);
  return true;
}

LocalTime local_time_now() { return local_time_of(std::time(nullptr)); }

void set_program_folder_for_tests(const std::string& folder) {
  g_files.program_folder_override = folder;
}

// Puts the override, hooks and remembered results back to their defaults. The run's folders are
// kept outside this state, so they remain in use and are still removed at exit.
void reset_files() { g_files = FilesState(); }
