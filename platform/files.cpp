#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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
constexpr size_t SAVE_STREAM_BUFFER = 64 * 1024;  // bytes a saved file's stream gathers

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string env_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string strip_trailing_slash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string replace_extension(const std::string& path, const std::string& extension) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? path.substr(0, dot) : path) + "." + extension;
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
  std::sort(names->begin(), names->end());
  return true;
}

// '*' tries every split; names are short, so the plain recursion is cheap enough.
bool match_from(const char* pattern, const char* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      while (pattern[1] == '*') ++pattern;
      for (const char* rest = name;; ++rest) {
        if (match_from(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && lower_ascii(*pattern) != lower_ascii(*name)) return false;
  }
  return *name == '\0';
}

std::string reason(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

SaveResult give_up(SaveResult result, const std::string& temp_path, const std::string& why,
                   std::string* error) {
  *error = why;
  if (!temp_path.empty()) std::remove(temp_path.c_str());
  return result;
}

// Writes the contents, flushes them to the disk and closes the file.
SaveResult write_temp_file(const std::string& temp_path,
                           const std::function<bool(SaveFile*)>& writer, std::string* error) {
  // A program of megabytes goes out in large writes, not one system call per few kilobytes;
  // the buffer outlives the stream.
  std::vector<char> buffer(SAVE_STREAM_BUFFER);
  SaveFile file;
  file.stream = std::fopen(temp_path.c_str(), "wb");
  if (!file.stream) return give_up(SAVE_CANNOT_CREATE, temp_path, reason("create", temp_path), error);
  std::setvbuf(file.stream, buffer.data(), _IOFBF, buffer.size());
  const bool gave_up = !writer(&file);
  const bool written = !gave_up && !file.failed;
  const bool flushed = written && flush_to_disc(file.stream);
  const int flush_errno = errno;
  const bool closed = std::fclose(file.stream) == 0;
  if (file.failed) {
    errno = file.error_number;
    return give_up(SAVE_WRITE_FAILED, temp_path, reason("write", temp_path), error);
  }
  if (gave_up) {
    return give_up(SAVE_WRITE_FAILED, temp_path, "the contents of " + temp_path + " could not be made",
                   error);
  }
  if (!flushed || !closed) {
    if (!flushed) errno = flush_errno;
    return give_up(SAVE_WRITE_FAILED, temp_path, reason("write", temp_path), error);
  }
  return SAVE_OK;
}

}  // namespace

std::string program_folder() {
  if (!g_files.program_folder_override.empty()) return g_files.program_folder_override;
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return ".";
  path.resize(static_cast<size_t>(length));
  return folder_of(path);
}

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
  bool cleanup_registered = false;
};
RunFolders g_run_folders;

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
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string run_folder() {
  RunFolders& r = g_run_folders;
  const std::string base = temp_folder();
  if (!r.made.empty() && r.base == base && run_folder_intact(r.made.back())) return r.made.back();
  // mkdtemp makes the folder with mode 0700, under a name no other run can take.
  std::string pattern = path_join(base, "brenvik-run-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return "";
  if (!r.cleanup_registered) r.cleanup_registered = std::atexit(remove_run_folders_at_exit) == 0;
  r.made.push_back(pattern);
  r.base = base;
  return pattern;
}

std::string run_file_path(const std::string& name) {
  const std::string folder = run_folder();
  return folder.empty() ? "" : path_join(folder, name);
}

void remove_run_folder() {
  RunFolders& r = g_run_folders;
  if (r.made.empty()) return;
  remove_folder_tree(r.made.back());
  r.made.pop_back();
}

std::string path_join(const std::string& folder, const std::string& name) {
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
    if (equal_ignoring_case(candidate, name) && file_exists(path)) return path;
  }
  return "";
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  return match_from(pattern.c_str(), name.c_str());
}

bool list_folder(const std::string& folder, const std::string& pattern,
                 std::vector<FolderEntry>* entries) {
  std::vector<std::string> names;
  if (!read_names(folder, &names)) return false;
  entries->clear();
  for (const std::string& name : names) {
    if (!wildcard_match(pattern, name)) continue;
    struct stat info;
    if (stat(path_join(folder, name).c_str(), &info) != 0) continue;  // vanished or dangling
    FolderEntry entry;
    entry.name = name;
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

bool flush_to_disc(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

namespace {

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
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return -1;
}

bool file_rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// Copies a file's bytes to a name that must not exist yet; the copy is synced before it counts.
// The old file stays.
MoveResult copy_file_bytes(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return MOVE_FAILED;
  struct stat info{};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return MOVE_FAILED;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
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
  if (good && ::fsync(out) != 0) good = false;
  if (::close(out) != 0) good = false;
  if (!good) {
    ::unlink(to.c_str());
    errno = why;
    return MOVE_FAILED;
  }
  return MOVE_OK;
}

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
  if (::lstat(to.c_str(), &existing) == 0) return MOVE_TARGET_EXISTS;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return MOVE_OK;
  if (errno == EEXIST) return MOVE_TARGET_EXISTS;
  if (errno == EXDEV) return copy_to_new_file(from, to);
  if (errno != EINVAL && errno != ENOSYS) return MOVE_FAILED;
  // A file system without the no-replace rename: a hard link refuses an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return MOVE_TARGET_EXISTS;
    return errno == EXDEV ? copy_to_new_file(from, to) : MOVE_FAILED;
  }
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return MOVE_FAILED;
  }
  return MOVE_OK;
}

bool save_write(SaveFile* file, const void* bytes, size_t count) {
  if (file->failed) return false;
  ++g_files.write_count;
  if (g_files.fail_write_number > 0 && g_files.write_count == g_files.fail_write_number) {
    file->failed = true;
    file->error_number = ENOSPC;
    return false;
  }
  if (count > 0 && std::fwrite(bytes, 1, count, file->stream) != count) {
    file->failed = true;
    file->error_number = errno;
  }
  return !file->failed;
}

bool save_write_text(SaveFile* file, const std::string& text) {
  return save_write(file, text.data(), text.size());
}

namespace {

// The file a save replaces: the target of a symbolic link (so that the link stays a link), else
// the path itself.
std::string file_to_replace(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a dangling link: the save makes a file in its place
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists_at_all(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

namespace {

// The fault injector's verdict on a step: true when the step is to fail.
bool step_fails(SaveStep step) { return g_files.fail_save_step == step; }
bool stops_after(SaveStep step) { return g_files.stop_save_step == step; }

SaveResult stopped(SaveStep step, std::string* error) {
  *error = "the save was stopped after step " + std::to_string(step);
  return SAVE_WRITE_FAILED;
}

// The writer's bytes into the open descriptor `fd` (taken over and closed here), every failure
// of the write, the flush or the close named with the system's reason.
SaveResult write_and_close(int fd, const std::string& path, const char* opening,
                           const std::function<bool(SaveFile*)>& writer, std::string* error) {
  SaveFile file;
  file.stream = fdopen(fd, "wb");
  if (file.stream == nullptr) {
    *error = reason(opening, path);
    ::close(fd);
    return SAVE_CANNOT_CREATE;
  }
  const bool gave_up = !writer(&file);
  const bool flushed = !file.failed && std::fflush(file.stream) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(file.stream) == 0;
  if (file.failed || !flushed || !closed) {
    errno = file.failed ? file.error_number : flush_errno;
    *error = reason("write", path);
    return SAVE_WRITE_FAILED;
  }
  if (gave_up) {
    *error = "the contents of " + path + " could not be made";
    return SAVE_WRITE_FAILED;
  }
  return SAVE_OK;
}

// A stream is written where it stands, as the shell's redirection would: a pipe or a device is
// never swapped for a file.
SaveResult write_in_place(const std::string& path, const std::function<bool(SaveFile*)>& writer,
                          std::string* error) {
  // Without a reader a pipe would hold the program forever; with the flag it says so at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENXIO ? "nothing reads from " + path : reason("open", path);
    return SAVE_CANNOT_CREATE;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return write_and_close(fd, path, "open", writer, error);
}

// The descriptor of this process that `path` names through its links (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N); -1 when it names none. Such a name is written through the open descriptor,
// as the shell does: where it goes (a terminal, a pipe, a file opened for appending) is the
// caller's, and is never replaced by another file.
int descriptor_named(const std::string& path) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (at == "/dev/stdin") return 0;
    if (at == "/dev/stdout") return 1;
    if (at == "/dev/stderr") return 2;
    for (const std::string& prefix : {std::string("/proc/self/fd/"), std::string("/dev/fd/"), own}) {
      if (at.rfind(prefix, 0) != 0 || at.size() == prefix.size()) continue;
      const std::string digits = at.substr(prefix.size());
      if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) return -1;
      return std::stoi(digits);
    }
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(at.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return -1;
    target.resize(static_cast<size_t>(length));
    at = target[0] == '/' ? target : path_join(folder_of(at), target);
  }
  return -1;
}

SaveResult write_to_descriptor(int descriptor, const std::string& path,
                               const std::function<bool(SaveFile*)>& writer, std::string* error) {
  const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) {
    *error = reason("write", path);
    return SAVE_CANNOT_CREATE;
  }
  return write_and_close(fd, path, "write", writer, error);
}

// Gives the old file a second name: a hard link where the file system has them, else a copy.
bool make_second_name(const std::string& from, const std::string& to) {
  ::unlink(to.c_str());  // left by a save that was stopped; only this save uses the name
  if (step_fails(SAVE_STEP_BACKUP_MADE)) {
    errno = EIO;
    return false;
  }
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  return copy_file_bytes(from, to) == MOVE_OK;
}

bool rename_step(const std::string& from, const std::string& to, SaveStep step) {
  if (step_fails(step)) {
    errno = EIO;
    return false;
  }
  return file_rename(from, to);
}

}  // namespace

namespace {

std::string backup_path_of(const std::string& target) {
  const std::string backup = replace_extension(target, "BAK");
  return backup == target ? target + ".BAK" : backup;
}

// Refuses what must not be replaced: something not a file at the name, a folder in the backup's
// place. SAVE_OK when the name may take a new file.
SaveResult check_target(const std::string& path, const std::string& target, std::string* error) {
  struct stat standing;
  if (stat(path.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
    *error = path + " is not a file: it was left as it is";
    return SAVE_NOT_A_FILE;
  }
  const std::string backup = backup_path_of(target);
  // Only a file is ever replaced as the backup; a folder of that name stays as it is.
  if (file_exists(target) && exists_at_all(backup) && !file_exists(backup)) {
    *error = backup + " is not a file";
    return SAVE_CANNOT_REPLACE;
  }
  return SAVE_OK;
}

// The complete new file takes the target's name: the old file gets a second name first, the
// rename puts the new one in its place in one step, and only then does the old file become the
// backup. On failure the old file and its backup are as they were; the new file is removed
// when `remove_new` says so.
SaveResult put_new_file_in_place(const std::string& new_file, const std::string& target,
                                 bool remove_new, std::string* error) {
  const std::string keep_or_remove = remove_new ? new_file : std::string();
  const std::string backup = backup_path_of(target);
  // The old file's second name until the new file has the name; then it becomes the backup.
  const std::string pending_backup = backup + ".TMP";
  const bool had_old = file_exists(target);
  if (had_old) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0) chmod(new_file.c_str(), info.st_mode & 07777);
    if (!make_second_name(target, pending_backup))
      return give_up(SAVE_CANNOT_REPLACE, keep_or_remove, reason("make the backup", pending_backup),
                     error);
    if (stops_after(SAVE_STEP_BACKUP_MADE)) return stopped(SAVE_STEP_BACKUP_MADE, error);
  }
  // The one step that changes what the name holds: the old file or the new, never neither.
  if (!rename_step(new_file, target, SAVE_STEP_NEW_NAMED)) {
    const std::string why = reason("rename", new_file);
    if (had_old) file_delete(pending_backup);
    return give_up(SAVE_CANNOT_RENAME, keep_or_remove, why, error);
  }
  if (stops_after(SAVE_STEP_NEW_NAMED)) return stopped(SAVE_STEP_NEW_NAMED, error);
  if (had_old && !rename_step(pending_backup, backup, SAVE_STEP_BACKUP_NAMED)) {
    // The new file is saved; the old one is still there under its second name, which is said.
    *error = "the new file is saved, but the old one stays as " + pending_backup + ": " +
             reason("rename", pending_backup);
    return SAVE_OK;
  }
  // A backup that was already a link of the old file leaves the rename nothing to do.
  if (had_old) {
    ::unlink(pending_backup.c_str());
    g_files.last_backup = backup;
  }
  if (stops_after(SAVE_STEP_BACKUP_NAMED)) return stopped(SAVE_STEP_BACKUP_NAMED, error);
  return SAVE_OK;
}

}  // namespace

namespace {

// The input of this run that `path` leads to (through links, hard links and streams alike);
// null when it leads to none.
const FilesState::TakenInput* input_at(const std::string& path) {
  struct stat standing;
  if (g_files.run_inputs.empty() || stat(path.c_str(), &standing) != 0) return nullptr;
  for (const FilesState::TakenInput& input : g_files.run_inputs) {
    if (input.device == static_cast<uint64_t>(standing.st_dev) &&
        input.inode == static_cast<uint64_t>(standing.st_ino))
      return &input;
  }
  return nullptr;
}

SaveResult refuse_input(const std::string& path, const FilesState::TakenInput& input,
                        std::string* error) {
  *error = path + " is " + (input.name == path ? "" : input.name + ", ") +
           "an input of this run: it was left as it is";
  return SAVE_IS_INPUT;
}

}  // namespace

SaveResult check_save_target(const std::string& path, std::string* error) {
  if (const FilesState::TakenInput* input = input_at(path)) return refuse_input(path, *input, error);
  struct stat standing;
  if (stat(path.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode) &&
      !S_ISFIFO(standing.st_mode) && !S_ISCHR(standing.st_mode)) {
    *error = path + " is not a file: it was left as it is";
    return SAVE_NOT_A_FILE;
  }
  return SAVE_OK;
}

SaveResult save_file_safely(const std::string& path, const std::string& temp_path,
                            const std::function<bool(SaveFile*)>& writer, std::string* error) {
  g_files.last_backup.clear();
  if (const FilesState::TakenInput* input = input_at(path)) return refuse_input(path, *input, error);
  const int descriptor = descriptor_named(path);
  if (descriptor >= 0) return write_to_descriptor(descriptor, path, writer, error);
  struct stat standing;
  if (stat(path.c_str(), &standing) == 0 &&
      (S_ISFIFO(standing.st_mode) || S_ISCHR(standing.st_mode)))
    return write_in_place(path, writer, error);
  const std::string target = file_to_replace(path);
  const SaveResult allowed = check_target(path, target, error);
  if (allowed != SAVE_OK) return allowed;
  std::string temp = temp_path.empty() ? replace_extension(target, "TMP") : temp_path;
  // The new contents are written beside the file they replace, so that the rename stays on one
  // file system.
  if (target != path) temp = path_join(folder_of(target), name_of(temp));
  if (temp == target) temp = target + ".TMP";  // never write over the file being saved
  SaveResult written = write_temp_file(temp, writer, error);
  if (written == SAVE_OK && step_fails(SAVE_STEP_TEMP_WRITTEN)) {
    errno = EIO;
    written = give_up(SAVE_WRITE_FAILED, temp, reason("write", temp), error);
  }
  if (written != SAVE_OK) return written;
  if (stops_after(SAVE_STEP_TEMP_WRITTEN)) return stopped(SAVE_STEP_TEMP_WRITTEN, error);
  return put_new_file_in_place(temp, target, true, error);
}

std::string last_save_backup() { return g_files.last_backup; }

SaveResult keep_file_as(const std::string& new_file, const std::string& path, std::string* error) {
  g_files.last_backup.clear();
  if (const FilesState::TakenInput* input = input_at(path)) return refuse_input(path, *input, error);
  const std::string target = file_to_replace(path);
  const SaveResult allowed = check_target(path, target, error);
  if (allowed != SAVE_OK) return allowed;
  return put_new_file_in_place(new_file, target, false, error);
}

void set_program_folder_for_tests(const std::string& folder) {
  g_files.program_folder_override = folder;
}

void fail_nth_save_write(int n) {
  g_files.fail_write_number = n;
  g_files.write_count = 0;
}

void fail_save_at_step(int step) { g_files.fail_save_step = step; }

void stop_save_after_step(int step) { g_files.stop_save_step = step; }

void reset_files() { g_files = FilesState(); }

namespace {

std::string with_thousands(int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

InputResult input_failure(InputResult result, const std::string& why, int fd, std::string* error) {
  *error = why;
  if (fd >= 0) ::close(fd);
  return result;
}

std::string too_large_text(const std::string& name, int64_t most_bytes) {
  return name + " is larger than " + with_thousands(most_bytes) + " bytes";
}

// Reads what a stream gives until it ends, within the bound: more than most_bytes is refused.
InputResult read_stream_bounded(int fd, const std::string& name, int64_t most_bytes,
                                std::string* bytes, std::string* error) {
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) return INPUT_OK;
    if (got < 0) {
      if (errno == EINTR) continue;
      return input_failure(INPUT_UNREADABLE, reason("read", name), -1, error);
    }
    if (static_cast<int64_t>(bytes->size()) + got > most_bytes)
      return input_failure(INPUT_TOO_LARGE, too_large_text(name, most_bytes), -1, error);
    bytes->append(block, static_cast<size_t>(got));
  }
}

bool write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Keeps what a stream gave where the readers can open it: a file of the input's name in the
// folder, or a file in memory that stays open for the run (inherited by the programs it starts).
bool keep_stream_copy(const std::string& name, const std::string& bytes,
                      const std::string& copy_folder, std::string* read_path, std::string* error) {
  if (!copy_folder.empty()) {
    *read_path = path_join(copy_folder, name_of(name));
    const int fd = ::open(read_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool kept = fd >= 0 && write_all(fd, bytes);
    const int why = errno;
    if (fd >= 0 && ::close(fd) != 0) errno = why;
    if (kept) return true;
    errno = why;
    *error = reason("keep a copy of " + name + " in", copy_folder);
    if (fd >= 0) ::unlink(read_path->c_str());
    return false;
  }
  const int fd = memfd_create("brenvik-input", 0);
  if (fd < 0 || !write_all(fd, bytes)) {
    *error = reason("keep in memory what was read from", name);
    if (fd >= 0) ::close(fd);
    return false;
  }
  *read_path = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

// Opens an input once and tells what it is: INPUT_OK with the open descriptor and its status,
// else the refusal (the descriptor closed).
InputResult open_input(const std::string& name, int64_t most_bytes, int* fd, struct stat* info,
                       std::string* error) {
  *fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (*fd < 0) {
    const bool missing = errno == ENOENT && !path_exists(name);
    return input_failure(missing ? INPUT_MISSING : INPUT_UNREADABLE,
                         missing ? name + ": no such file" : reason("read", name), -1, error);
  }
  if (::fstat(*fd, info) != 0)
    return input_failure(INPUT_UNREADABLE, reason("read", name), *fd, error);
  if (S_ISDIR(info->st_mode))
    return input_failure(INPUT_NOT_A_FILE, name + " is a folder, not a file", *fd, error);
  if (S_ISREG(info->st_mode) && static_cast<int64_t>(info->st_size) > most_bytes)
    return input_failure(INPUT_TOO_LARGE, too_large_text(name, most_bytes), *fd, error);
  return INPUT_OK;
}

void note_input(const struct stat& info, const std::string& name, const std::string& read_path) {
  FilesState::TakenInput taken;
  taken.device = static_cast<uint64_t>(info.st_dev);
  taken.inode = static_cast<uint64_t>(info.st_ino);
  taken.name = name;
  taken.read_path = read_path;
  g_files.run_inputs.push_back(taken);
}

}  // namespace

InputResult take_run_input(const std::string& name, int64_t most_bytes,
                           const std::string& copy_folder, RunInput* input, std::string* error) {
  input->name = name;
  input->read_path = name;
  // One open: a pipe's writer that has finished leaves nothing to open a second time.
  int fd = -1;
  struct stat info;
  const InputResult opened = open_input(name, most_bytes, &fd, &info, error);
  if (opened != INPUT_OK) return opened;
  if (S_ISREG(info.st_mode)) {
    ::close(fd);
    note_input(info, name, "");
    return INPUT_OK;
  }
  std::string bytes;
  const InputResult read = read_stream_bounded(fd, name, most_bytes, &bytes, error);
  ::close(fd);
  if (read != INPUT_OK) return read;
  if (!keep_stream_copy(name, bytes, copy_folder, &input->read_path, error)) return INPUT_UNREADABLE;
  note_input(info, name, input->read_path);
  return INPUT_OK;
}

InputResult read_run_input(const std::string& name, int64_t most_bytes, std::string* bytes,
                           std::string* error) {
  bytes->clear();
  int fd = -1;
  struct stat info;
  const InputResult opened = open_input(name, most_bytes, &fd, &info, error);
  if (opened != INPUT_OK) return opened;
  const InputResult read = read_stream_bounded(fd, name, most_bytes, bytes, error);
  ::close(fd);
  if (read != INPUT_OK) return read;
  note_input(info, name, "");
  return INPUT_OK;
}

std::string with_input_names(const std::string& text) {
  std::string named = text;
  for (const FilesState::TakenInput& input : g_files.run_inputs) {
    if (input.read_path.empty()) continue;
    for (size_t at = named.find(input.read_path); at != std::string::npos;
         at = named.find(input.read_path, at + input.name.size()))
      named.replace(at, input.read_path.size(), input.name);
  }
  return named;
}

void forget_run_inputs() { g_files.run_inputs.clear(); }

namespace {

LocalTime local_time_of(time_t seconds) {
  LocalTime t;
  struct tm fields {};
  if (localtime_r(&seconds, &fields) == nullptr) return t;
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
