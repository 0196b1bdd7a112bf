// Saving a file so that nothing is lost: the new contents go to a working file of the save's own
// beside the target, the old file keeps a second name until the new one has the name, and then
// becomes the backup. Streams and open descriptors are written where they stand.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace {

constexpr size_t SAVE_STREAM_BUFFER = 64 * 1024;  // bytes a saved file's stream gathers
// Names a save tries for a working file before it gives up: each is refused only when something
// bears it already, so running out means a folder crowded with such names.
constexpr int SAVE_NAME_TRIES = 100;
// How long a save waits for another save in the same folder to put its file in place; that
// takes milliseconds, so a longer wait means a program stopped in the middle.
constexpr int SAVE_LOCK_WAIT_MS = 10000;
constexpr int SAVE_LOCK_POLL_MS = 5;
// The file in a folder whose lock is the turn of a save there. Only those who may write in the
// folder can create it or open it to write, and only a descriptor open to write takes the lock,
// so a user who may merely read the folder can never hold a save up.
// In a folder where everyone may write and no one may remove another's file (the sticky bit of
// the system's temp folder), saves of two users never replace each other's files, so each user
// has a turn of their own, and a turn's file another user made there is never waited for.
constexpr char SAVE_TURN_NAME[] = ".brenvik-save-turn";
// The longest extension a short side name keeps (".TMP", ".BAK").
constexpr size_t SIDE_EXTENSION_MOST = 8;

SaveNoticeFn g_save_notice = nullptr;

void tell(const std::string& text, bool waiting) {
  if (g_save_notice != nullptr) g_save_notice(text, waiting);
  else std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

// ---- the process's standard streams ----

// A standard stream the program was started without. Its number is taken by an empty, read-only
// stand-in at once, so that no file the program opens later gets the number and receives what
// was meant for the stream.
struct StandardStreams {
  bool closed[3] = {false, false, false};
  StandardStreams() {
    for (int fd = 0; fd < 3; ++fd) {
      if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
      closed[fd] = true;
      // The stand-in keeps the number from a file opened later; it goes at an exec, so that the
      // program started again (or another) finds the stream closed as it was given.
      const int stand_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (stand_in >= 0 && stand_in != fd) ::close(stand_in);
    }
    // Past the file-size limit a write fails with its own reason, which the save reports, and the
    // working file is removed; the signal would end the program with no word.
    ::signal(SIGXFSZ, SIG_IGN);
  }
};
const StandardStreams g_standard_streams;

const char* standard_stream_name(int fd) {
  return fd == 0 ? "standard input" : fd == 1 ? "standard output" : "standard error";
}

// ---- steps and names ----

// The fault injector's verdict on a step: true when the step is to fail.
bool step_fails(SaveStep step) { return g_files.fail_save_step == step; }
bool stops_after(SaveStep step) { return g_files.stop_save_step == step; }

SaveResult stopped(SaveStep step, std::string* error) {
  *error = "the save was stopped after step " + std::to_string(step);
  return SAVE_WRITE_FAILED;
}

// The folder a save works in, held from the save's start: a folder moved or renamed meanwhile is
// seen, and the save's own files are still found in it and removed.
class SaveFolder {
 public:
  explicit SaveFolder(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0 && ::fstat(fd_, &info_) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) unreached_errno_ = errno;
  }
  // The folder the save's walk reached, held as the walk found it.
  explicit SaveFolder(const SavePlace& place)
      : path_(folder_of(place.shown)), unreached_errno_(place.unreached_errno), info_(place.folder_info) {
    if (place.folder_fd >= 0) fd_ = ::fcntl(place.folder_fd, F_DUPFD_CLOEXEC, 0);
    if (place.folder_fd >= 0 && fd_ < 0) unreached_errno_ = errno;
  }
  ~SaveFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  int fd() const { return fd_; }
  // Why the folder could not be held (a folder on the way missing, among others).
  int unreached_errno() const { return unreached_errno_; }
  const std::string& path() const { return path_; }
  const struct stat& info() const { return info_; }
  // The folder's name no longer leads to it.
  bool moved() const {
    struct stat now;
    if (fd_ < 0) return false;
    return ::stat(path_.c_str(), &now) != 0 || now.st_dev != info_.st_dev ||
           now.st_ino != info_.st_ino;
  }
  // Removes a file of the save's own from the folder, wherever the folder is now.
  void remove(const std::string& path) const {
    if (fd_ >= 0) ::unlinkat(fd_, name_of(path).c_str(), 0);
  }
  // The true cause of a failure when the folder moved.
  std::string moved_words(const std::string& target) const {
    return path_ + " was moved or renamed while " + name_of(target) +
           " was saved in it: nothing was saved, and what the folder holds is as it was";
  }

 private:
  std::string path_;
  int fd_ = -1;
  int unreached_errno_ = 0;
  struct stat info_ {};
};

SaveResult give_up(SaveResult result, const SaveFolder& folder, const std::string& temp_path,
                   const std::string& why, std::string* error) {
  *error = why;
  if (!temp_path.empty()) folder.remove(temp_path);
  return result;
}

// ---- side names that fit ----

size_t longest_name_in(const std::string& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<size_t>(most) : NAME_MAX;
}

// A mark of a whole name (FNV-1a), so that two long names never share a short side name.
uint32_t name_mark(const std::string& name) {
  uint32_t mark = 2166136261u;
  for (const unsigned char byte : name) mark = (mark ^ byte) * 16777619u;
  return mark;
}

// `path` when its last part fits its folder; else a short name of its own in the same folder:
// the name cut where a character begins, "~" and the mark of the whole name, and the extension.
std::string fitting_side_name(const std::string& path) {
  const std::string name = name_of(path);
  const size_t most = longest_name_in(folder_of(path));
  if (name.size() <= most) return path;
  const size_t dot = name.rfind('.');
  const std::string extension =
      dot != std::string::npos && name.size() - dot <= SIDE_EXTENSION_MOST ? name.substr(dot) : "";
  char mark[16];
  std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(name_mark(name)));
  const size_t fixed = extension.size() + std::strlen(mark);
  size_t keep = most > fixed ? most - fixed : 0;
  // A UTF-8 character is never cut: its continuation bytes are 10xxxxxx.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return path.substr(0, path.size() - name.size()) + name.substr(0, keep) + mark + extension;
}

// What a file's side names (its backup, its working file) are made of, so that those of two
// different names never meet, whatever names a user chooses: a job whose stem has no dot keeps
// its stem (plate7.job: plate7.BAK, which the program offers back); every other name keeps its
// whole self (prog.nc.BAK, a.b.job.BAK), and a name without an extension is given an empty one
// (a program named plate7 beside plate7.job: plate7..BAK). Each of the four forms ends its own
// way (no dot, ".job", another extension, "."), so no two names share one.
std::string side_stem_of(const std::string& path) {
  const std::string name = name_of(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return path + ".";
  const bool job = strcasecmp(name.c_str() + dot + 1, STEM_BACKUP_EXTENSION) == 0;
  if (job && name.find('.') == dot) return stem_of(path);
  return path;
}

// Six letters and digits nobody can foresee, for a working name.
std::string random_tag() {
  static std::mt19937_64 source{std::random_device{}() ^
                                static_cast<uint64_t>(::getpid()) << 20 ^
                                static_cast<uint64_t>(
                                    std::chrono::steady_clock::now().time_since_epoch().count())};
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += ALPHABET[source() % (sizeof ALPHABET - 1)];
  return tag;
}

// The working names a save may try for `name` (a path): `plain` first when it is not the name
// itself, then `STEM-xxxxxx.EXTENSION` under new tags.
std::string working_name(const std::string& name, const std::string& plain,
                         const std::string& extension, int attempt) {
  if (attempt == 0 && plain != name) return fitting_side_name(plain);
  return fitting_side_name(stem_of(name) + "-" + random_tag() + "." + extension);
}

// Creates the working file of a save beside `target`: NAME.TMP when nothing bears that name,
// else NAME-xxxxxx.TMP (each cut short when the folder takes no name that long). Made
// exclusively, so a file, a folder or a link standing at a name (another save's working file,
// an input, a planted link) is never opened, followed or replaced. Made no more open than the old
// file, whose owner, group and permissions it takes before a byte is written (*lost says what it
// could not keep); a new file's permissions are the umask's. The open descriptor, or -1 with
// errno.
int create_working_file(const SaveFolder& folder, const std::string& target, std::string* path,
                        std::string* lost) {
  struct stat old;
  const bool had_old = folder.fd() >= 0 &&
                       ::fstatat(folder.fd(), name_of(target).c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(old.st_mode);
  const mode_t mode = had_old ? old.st_mode & 0700 : 0666;
  const std::string plain = scratch_path_of(target);
  for (int attempt = 0; attempt < SAVE_NAME_TRIES; ++attempt) {
    *path = working_name(target, plain, "TMP", attempt);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // A folder the walk could not reach is not looked for again by its path.
    if (folder.fd() < 0) {
      errno = folder.unreached_errno() != 0 ? folder.unreached_errno() : ENOENT;
      return -1;
    }
    const int fd = ::openat(folder.fd(), name_of(*path).c_str(), flags, mode);
    if (fd >= 0 && had_old) *lost = take_old_standing(fd, old, target);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the contents to a new working file beside `target`, flushes them to the disk and closes
// the file; *temp_path names it.
SaveResult write_temp_file(const SaveFolder& folder, const std::string& target,
                           const std::function<bool(SaveFile*)>& writer, std::string* temp_path,
                           std::string* lost, std::string* error) {
  const int fd = create_working_file(folder, target, temp_path, lost);
  if (fd < 0) return give_up(SAVE_CANNOT_CREATE, folder, "", reason("create", *temp_path), error);
  // A program of megabytes goes out in large writes, not one system call per few kilobytes;
  // the buffer outlives the stream.
  std::vector<char> buffer(SAVE_STREAM_BUFFER);
  SaveFile file;
  file.stream = ::fdopen(fd, "wb");
  if (!file.stream) {
    ::close(fd);
    return give_up(SAVE_CANNOT_CREATE, folder, *temp_path, reason("create", *temp_path), error);
  }
  std::setvbuf(file.stream, buffer.data(), _IOFBF, buffer.size());
  const bool gave_up = !writer(&file);
  const bool written = !gave_up && !file.failed;
  const bool flushed = written && flush_to_disc(file.stream);
  const int flush_errno = errno;
  const bool closed = std::fclose(file.stream) == 0;
  if (file.failed) {
    errno = file.error_number;
    return give_up(SAVE_WRITE_FAILED, folder, *temp_path, reason("write", *temp_path), error);
  }
  if (gave_up) {
    return give_up(SAVE_WRITE_FAILED, folder, *temp_path,
                   "the contents of " + *temp_path + " could not be made", error);
  }
  if (!flushed || !closed) {
    if (!flushed) errno = flush_errno;
    return give_up(SAVE_WRITE_FAILED, folder, *temp_path, reason("write", *temp_path), error);
  }
  return SAVE_OK;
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
SaveResult write_in_place(const SavePlace& place, const std::string& path,
                          const std::function<bool(SaveFile*)>& writer, std::string* error) {
  // Without a reader a pipe would hold the program forever; with the flag it says so at once.
  // Opened in the folder the walk reached, never through a link put at its name since.
  const int fd = ::openat(place.folder_fd, place.name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENXIO ? "nothing reads from " + path : reason("open", path);
    return SAVE_CANNOT_CREATE;
  }
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || opened.st_dev != place.thing.st_dev ||
      opened.st_ino != place.thing.st_ino) {
    ::close(fd);
    *error = path + " was replaced while it was saved: it was left as it is, and nothing was written";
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
  if (descriptor < 3 && g_standard_streams.closed[descriptor]) {
    *error = std::string(standard_stream_name(descriptor)) + " is closed: " + path +
             " cannot be written";
    return SAVE_CANNOT_CREATE;
  }
  const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) {
    *error = reason("write", path);
    return SAVE_CANNOT_CREATE;
  }
  return write_and_close(fd, path, "write", writer, error);
}

// Gives the old file a second name of this save's own beside the backup: a hard link where the
// file system has them, else a copy. The name, or "" with errno.
std::string make_second_name(const SaveFolder& folder, const std::string& from,
                             const std::string& backup) {
  if (step_fails(SAVE_STEP_BACKUP_MADE)) {
    errno = EIO;
    return "";
  }
  for (int attempt = 0; attempt < SAVE_NAME_TRIES; ++attempt) {
    const std::string name = working_name(backup, backup + ".TMP", "TMP", attempt);
    // Neither a link nor a copy ever takes a name that something bears already, and both are
    // made of the name in the save's folder, never through a link there.
    if (::linkat(folder.fd(), name_of(from).c_str(), folder.fd(), name_of(name).c_str(), 0) == 0)
      return name;
    if (errno == EEXIST) continue;
    const MoveResult copied = copy_file_bytes(folder.fd(), name_of(from), name_of(name), false);
    if (copied == MOVE_OK) return name;
    if (copied != MOVE_TARGET_EXISTS) return "";
  }
  errno = EEXIST;
  return "";
}

// A rename of the save's: `from` in one folder to `to` in another (both descriptors), over what
// bears `to` only when `replace`.
bool rename_step(int from_folder, const std::string& from, int to_folder, const std::string& to,
                 SaveStep step, bool replace) {
  if (step_fails(step)) {
    errno = EIO;
    return false;
  }
  return file_rename(from_folder, from, to_folder, to, replace);
}

// ---- the target ----

// What stands at a name, to tell afterwards whether anything else changed it.
struct Standing {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  bool operator==(const Standing& o) const {
    return exists == o.exists && (!exists || (device == o.device && inode == o.inode &&
                                              size == o.size &&
                                              modified.tv_sec == o.modified.tv_sec &&
                                              modified.tv_nsec == o.modified.tv_nsec));
  }
};

Standing standing_at(const SaveFolder& folder, const std::string& path) {
  Standing s;
  struct stat info;
  if (folder.fd() < 0 ||
      ::fstatat(folder.fd(), name_of(path).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return s;
  s.exists = true;
  s.device = info.st_dev;
  s.inode = info.st_ino;
  s.size = info.st_size;
  s.modified = info.st_mtim;
  return s;
}

SaveResult refuse_input(const std::string& path, const FilesState::TakenInput& input,
                        std::string* error) {
  *error = path + " is " + (input.name == path ? "" : input.name + ", ") +
           "an input of this run: it was left as it is";
  return SAVE_IS_INPUT;
}

// Refuses what must not be replaced: something not a file at the name, a folder in the backup's
// place, an input of the run at the backup's name. SAVE_OK when the name may take a new file.
// What another user holds at the backup's name in a folder where each keeps his own names is no
// reason to refuse: the save passes it over and keeps the old file under another name.
SaveResult check_target(const std::string& path, const SavePlace& place, std::string* error) {
  // A link at the name that leads nowhere is the place itself: the new file takes its name.
  if (place.exists && !S_ISREG(place.thing.st_mode) && !S_ISLNK(place.thing.st_mode)) {
    *error = path + " is not a file: it was left as it is";
    return SAVE_NOT_A_FILE;
  }
  const SaveResult writable = refuse_unwritable(place, error);
  if (writable != SAVE_OK) return writable;
  const bool has_old = place.exists && S_ISREG(place.thing.st_mode);
  const std::string backup = backup_path_of(place.shown);
  const FilesState::TakenInput* input = has_old ? input_at(backup) : nullptr;
  if (input != nullptr) {
    *error = "the old " + path + " would be kept as " + backup + ", which is " +
             (input->name == backup ? "" : input->name + ", ") +
             "an input of this run: nothing was written";
    return SAVE_IS_INPUT;
  }
  // Only a file is ever replaced as the backup; a folder of that name stays as it is.
  struct stat held, followed;
  const std::string backup_name = name_of(backup);
  if (has_old && place.folder_fd >= 0 &&
      ::fstatat(place.folder_fd, backup_name.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
      !held_by_another(place.folder_info, held) &&
      (::fstatat(place.folder_fd, backup_name.c_str(), &followed, 0) != 0 ||
       !S_ISREG(followed.st_mode))) {
    *error = backup + " is not a file";
    return SAVE_CANNOT_REPLACE;
  }
  return SAVE_OK;
}

// The turn of a save in its folder, held while the save changes what the folder's names hold,
// so that two saves of one folder, by this program or another run of it, take their turns there:
// each old file is kept by the save that replaced it, and each new file is the target or its
// backup. The turn is a write lock on SAVE_TURN_NAME in the folder, made by the save that finds
// none and removed by the save that ends its turn; a save that was killed leaves the file, and the
// next save takes it at once. Those who may write in the folder may write the file, no one may
// read it, and only a descriptor open to write takes such a lock.
class FolderTurn {
 public:
  ~FolderTurn() { release(); }
  // SAVE_OK once the turn is held. SAVE_CANNOT_RENAME, with *error, when another save held it
  // for longer than a save takes; the wait is told as it begins. A folder where the turn's file
  // cannot be made at all lets the save go on alone. Where the file system keeps no locks (a
  // network mount without them) a turn's file is held by the save that made it, and a save that
  // finds one waits until it is gone.
  // In a folder where everyone may write and each keeps his own names, a turn's name that
  // another user holds is passed over for the next (NAME.1, NAME.2, ...), and a save holds every
  // turn's file of its user there, making the first free name only when there is none: two saves
  // of one user always meet on one file, whatever another user plants or removes meanwhile.
  // Names all held by others end the save with SAVE_ANOTHER_USERS, saying whose they are.
  SaveResult take(const SaveFolder& folder, std::string* error) {
    if (folder.fd() < 0) return SAVE_OK;
    folder_fd_ = folder.fd();
    shared_ = folder.info().st_mode & S_ISVTX;
    base_ = SAVE_TURN_NAME;
    if (shared_) base_ += "-" + std::to_string(::geteuid());
    const auto began = std::chrono::steady_clock::now();
    bool told = false;
    bool changed = false;
    for (;;) {
      int why = 0;
      const Attempt attempt = try_once(folder, &why);
      if (attempt == HELD) return SAVE_OK;
      release();
      if (attempt == ALONE) return SAVE_OK;
      if (attempt == ALL_TAKEN) {
        *error = taken_words(folder);
        return SAVE_ANOTHER_USERS;
      }
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - began);
      if (waited.count() >= SAVE_LOCK_WAIT_MS) {
        *error = "another save in " + folder.path() + " did not finish within " +
                 std::to_string(SAVE_LOCK_WAIT_MS / 1000) + " seconds";
        if (why != 0 && !is_busy(why))
          *error += " (this file system keeps no locks: when no save is running there, remove " +
                    path_join(folder.path(), base_) + ")";
        return SAVE_CANNOT_RENAME;
      }
      // Something changed under the look: looked at again at once. Changed again, it is waited
      // for as a turn another save holds, told and polled, never spun on.
      if (attempt == AGAIN && !changed) {
        changed = true;
        std::this_thread::yield();
        continue;
      }
      changed = false;
      if (!told) tell("waiting for another save in " + folder.path() + " to finish", true);
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(SAVE_LOCK_POLL_MS));
    }
  }
  // Each file goes before its lock does, so that a save waiting on it sees it was removed.
  void release() {
    for (const Held& held : held_) {
      if (still_named(folder_fd_, held.fd, held.name)) ::unlinkat(folder_fd_, held.name.c_str(), 0);
      ::close(held.fd);
    }
    held_.clear();
  }

 private:
  enum Attempt { HELD, WAIT, AGAIN, ALONE, ALL_TAKEN };
  enum Standing { FREE, OURS, ANOTHERS };
  struct Held {
    std::string name;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // Turn's names a save looks through in a folder where each keeps his own names.
  static constexpr int SHARED_TURN_NAMES = 16;

  // The lock's answer when another save holds it; any other failure means the file system
  // keeps no such locks.
  static bool is_busy(int why) { return why == EAGAIN || why == EACCES || why == EINTR; }

  int names_count() const { return shared_ ? SHARED_TURN_NAMES : 1; }
  std::string name_at(int index) const {
    return index == 0 ? base_ : base_ + "." + std::to_string(index);
  }
  Standing standing_of(const std::string& name, struct stat* info) const {
    if (::fstatat(folder_fd_, name.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? FREE : ANOTHERS;
    if (!S_ISREG(info->st_mode)) return ANOTHERS;
    return !shared_ || info->st_uid == ::geteuid() ? OURS : ANOTHERS;
  }
  bool holds(const struct stat& info) const {
    for (const Held& held : held_)
      if (held.device == info.st_dev && held.inode == info.st_ino) return true;
    return false;
  }
  // Locks the open turn's file; 0, or the lock's errno (answered by the test hook when set).
  static int lock_file(int fd) {
    if (g_files.fail_turn_locks != 0) return g_files.fail_turn_locks;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
  }
  // Takes the turn's file at `name` that is there (made false) or that this save just made:
  // HELD, or what keeps it from being held.
  Attempt hold(const std::string& name, int fd, bool made, int* why) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (shared_ && info.st_uid != ::geteuid())) {
      ::close(fd);
      return shared_ ? AGAIN : ALONE;
    }
    *why = lock_file(fd);
    // With no locks here, a file this save did not make is another save's turn.
    if (*why != 0 && (is_busy(*why) || !made)) {
      ::close(fd);
      return WAIT;
    }
    held_.push_back({name, fd, info.st_dev, info.st_ino});
    return HELD;
  }
  // One look through the turn's names: every turn's file of this user there is held, or the
  // first free name is made and held when there is none.
  Attempt try_once(const SaveFolder& folder, int* why) {
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int first_free = -1;
    for (int index = 0; index < names_count(); ++index) {
      struct stat info;
      const Standing standing = standing_of(name_at(index), &info);
      if (standing == FREE && first_free < 0) first_free = index;
      if (standing != OURS) continue;
      const int fd = ::openat(folder_fd_, name_at(index).c_str(), flags);
      if (fd < 0) {
        if (errno == ENOENT) return AGAIN;  // removed in between
        if (shared_) continue;               // not this user's to open after all
        return ALONE;
      }
      const Attempt held = hold(name_at(index), fd, false, why);
      if (held != HELD) return held;
    }
    if (held_.empty()) {
      if (first_free < 0) return shared_ ? ALL_TAKEN : ALONE;
      const std::string name = name_at(first_free);
      const int fd = ::openat(folder_fd_, name.c_str(), flags | O_CREAT | O_EXCL, 0200);
      if (fd < 0) return errno == EEXIST ? AGAIN : ALONE;
      mode_t mode = shared_ ? 0200 : (folder.info().st_mode & 0222) | 0200;
      if (::fchown(fd, static_cast<uid_t>(-1), folder.info().st_gid) != 0) mode &= ~020;
      (void)!::fchmod(fd, mode);
      const Attempt held = hold(name, fd, true, why);
      if (held != HELD) return held;
    }
    // Another save of this user may have made a turn's file meanwhile: the turn is held only
    // when every one there is held, and each still bears its name.
    for (int index = 0; index < names_count(); ++index) {
      struct stat info;
      if (standing_of(name_at(index), &info) == OURS && !holds(info)) return AGAIN;
    }
    for (const Held& held : held_)
      if (!still_named(folder_fd_, held.fd, held.name)) return AGAIN;
    return HELD;
  }
  std::string taken_words(const SaveFolder& folder) const {
    struct stat info;
    const std::string whose =
        ::fstatat(folder_fd_, base_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            ? " (the first belongs to " + user_words(info.st_uid) + ")"
            : "";
    return "every name a save in " + folder.path() + " takes its turn on (" + base_ + " and " +
           std::to_string(SHARED_TURN_NAMES - 1) + " more) is held by another user" + whose +
           ": nothing was saved";
  }
  // The open file still bears the turn's name.
  static bool still_named(int folder_fd, int fd, const std::string& name) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
           ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }

  std::string base_;
  bool shared_ = false;
  int folder_fd_ = -1;
  std::vector<Held> held_;
};

// Whose the thing at the backup's name is, when it is not this user's: the reason a rename there
// is refused in a folder where each keeps his own names.
std::string backup_owner_words(const SaveFolder& folder, const std::string& backup) {
  struct stat standing;
  if (::fstatat(folder.fd(), name_of(backup).c_str(), &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
      standing.st_uid == ::geteuid())
    return "";
  return " (" + backup + " belongs to " + user_words(standing.st_uid) + ")";
}

// The old file, under its second name, takes the backup's name: over a file of this user's that
// bears it, over nothing else. What another user holds there in a folder where each keeps his
// own names is passed over (whoever saves, root too), and so is whatever takes the name between
// the look and the rename. False, with *why, when the old file stays under its second name.
bool name_the_backup(const SaveFolder& folder, const std::string& pending_backup,
                     const std::string& backup, std::string* why) {
  const std::string from = name_of(pending_backup), to = name_of(backup);
  for (int look = 0; look < 2; ++look) {
    struct stat held;
    const bool taken = ::fstatat(folder.fd(), to.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken && held_by_another(folder.info(), held)) {
      *why = backup + " belongs to " + user_words(held.st_uid) +
             ", in a folder where everyone may write: a save removes no other user's file there";
      return false;
    }
    if (rename_step(folder.fd(), from, folder.fd(), to, SAVE_STEP_BACKUP_NAMED, taken)) return true;
    // Something took the free name meanwhile: looked at again.
    if (!taken && errno == EEXIST) continue;
    // The system's reason first: looking at the backup's name afterwards sets errno again.
    *why = reason("rename", pending_backup);
    *why += backup_owner_words(folder, backup);
    return false;
  }
  *why = backup + " was taken while the old file was kept";
  return false;
}

// The complete new file takes the target's name: the old file gets a second name first, the
// rename puts the new one in its place in one step, and only then does the old file become the
// backup. On failure the old file and its backup are as they were; the new file is removed
// when `remove_new` says so. A file the caller made (`remove_new` false, a path of its own)
// takes the old file's owner, group and permissions here; *lost says what it could not keep.
// Every name is taken in the folder the walk reached, and what stands at the name is looked at
// again in the save's turn: a name that was free is taken only while it still is free, so that
// nothing another user puts there meanwhile is replaced.
SaveResult put_new_file_in_place(const SavePlace& place, const SaveFolder& folder,
                                 const std::string& new_file, bool remove_new,
                                 SaveBackup backup_kind, std::string* lost, std::string* error) {
  const std::string& target = place.shown;
  const std::string keep_or_remove = remove_new ? new_file : std::string();
  // The save's own working file is in the folder; a caller's file is where its path says.
  const int new_folder = remove_new ? folder.fd() : AT_FDCWD;
  const std::string new_name = remove_new ? name_of(new_file) : new_file;
  if (folder.fd() < 0) {
    errno = folder.unreached_errno() != 0 ? folder.unreached_errno() : ENOENT;
    return give_up(SAVE_CANNOT_RENAME, folder, keep_or_remove, reason("rename", new_file), error);
  }
  FolderTurn turn;
  const SaveResult turn_taken = turn.take(folder, error);
  if (turn_taken != SAVE_OK) return give_up(turn_taken, folder, keep_or_remove, *error, error);
  // The folder's name no longer leads to it: what the user would look for there is elsewhere.
  if (folder.moved())
    return give_up(SAVE_CANNOT_RENAME, folder, keep_or_remove, folder.moved_words(target), error);
  const std::string backup = backup_path_of(target);
  for (int look = 0;; ++look) {
    bool taken = false;
    struct stat old;
    const SaveResult still = look_at_name_again(place, &taken, &old, error);
    if (still != SAVE_OK) return give_up(still, folder, keep_or_remove, *error, error);
    const bool had_old = taken && S_ISREG(old.st_mode);
    // Without a backup the old file needs no second name: the rename replaces it in one step.
    const bool keeps_old = had_old && backup_kind == SAVE_KEEP_BACKUP;
    // The old file's second name until the new file has the name; then it becomes the backup.
    std::string pending_backup;
    if (!remove_new && had_old && look == 0) {
      const int fd = ::open(new_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        *lost = take_old_standing(fd, old, target);
        ::close(fd);
      }
    }
    if (keeps_old) {
      pending_backup = make_second_name(folder, target, backup);
      if (pending_backup.empty())
        return give_up(SAVE_CANNOT_REPLACE, folder, keep_or_remove,
                       reason("make the backup", backup), error);
      if (stops_after(SAVE_STEP_BACKUP_MADE)) return stopped(SAVE_STEP_BACKUP_MADE, error);
    }
    // The one step that changes what the name holds: the old file or the new, never neither.
    if (!rename_step(new_folder, new_name, folder.fd(), place.name, SAVE_STEP_NEW_NAMED, taken)) {
      const int failure = errno;
      const std::string why = reason("rename", new_file);
      if (keeps_old) folder.remove(pending_backup);
      // Something was put at the free name meanwhile: it is looked at as the walk would.
      if (!taken && failure == EEXIST && look < 2) continue;
      return give_up(SAVE_CANNOT_RENAME, folder, keep_or_remove, why, error);
    }
    if (stops_after(SAVE_STEP_NEW_NAMED)) return stopped(SAVE_STEP_NEW_NAMED, error);
    if (!keeps_old) break;
    std::string why;
    if (!name_the_backup(folder, pending_backup, backup, &why)) {
      // The new file is saved; the old one is still there under its second name, which is said,
      // and the backup's name holds what it held (another user's file there among others).
      *error = target + " was saved, but the file it replaced is kept as " + pending_backup +
               ", not as " + backup + ": " + why;
      g_files.last_backup = pending_backup;
      return SAVE_OLD_KEPT_ELSEWHERE;
    }
    // A backup that was already a link of the old file leaves the rename nothing to do.
    folder.remove(pending_backup);
    g_files.last_backup = backup;
    break;
  }
  if (stops_after(SAVE_STEP_BACKUP_NAMED)) return stopped(SAVE_STEP_BACKUP_NAMED, error);
  return SAVE_OK;
}

// A failed save's words end with what the name holds now, when that is not what it held when the
// save began: the old file is then not "unchanged", and the caller is told. A folder that moved
// meanwhile holds its file as it was, under the folder's new name, and the words say so.
SaveResult checked_failure(SaveResult result, const SaveFolder& folder, const std::string& path,
                           const Standing& before, std::string* error) {
  if (folder.moved()) {
    const std::string moved = folder.moved_words(path);
    if (error->find(moved) == std::string::npos) *error += "; " + moved;
    return result;
  }
  g_files.last_save_kept_old = standing_at(folder, path) == before;
  if (!g_files.last_save_kept_old)
    *error += "; meanwhile " + path + " was changed by another program";
  return result;
}

// A saved file's owner or group that could not be kept is told; the save itself went well.
SaveResult told_loss(SaveResult result, const std::string& lost) {
  if (save_wrote_file(result) && !lost.empty()) {
    g_files.last_lost = lost;
    tell(lost, false);
  }
  return result;
}

// The save's result, kept for last_save_result.
SaveResult ended(SaveResult result) {
  g_files.last_result = result;
  return result;
}

SaveResult save_file_once(const std::string& path, const std::function<bool(SaveFile*)>& writer,
                          std::string* error, SaveBackup backup) {
  g_files.last_backup.clear();
  g_files.last_lost.clear();
  g_files.last_save_kept_old = true;
  if (const FilesState::TakenInput* input = input_at(path)) return refuse_input(path, *input, error);
  // What was made of an input another program changed under its reader is not what was asked.
  *error = changed_run_input_words();
  if (!error->empty()) return SAVE_INPUT_CHANGED;
  // One walk finds the file and checks every link on the way as it follows it; every later step
  // is done in the folder it reached.
  SavePlace place;
  const SaveResult others = walk_to_save_place(path, &place, error);
  if (others != SAVE_OK) return others;
  const int descriptor = descriptor_named(path);
  if (descriptor >= 0) return write_to_descriptor(descriptor, path, writer, error);
  if (place.descriptor) {
    *error = path + " is not a file: it was left as it is";
    return SAVE_NOT_A_FILE;
  }
  if (place.exists && (S_ISFIFO(place.thing.st_mode) || S_ISCHR(place.thing.st_mode)))
    return write_in_place(place, path, writer, error);
  const SaveResult allowed = check_target(path, place, error);
  if (allowed != SAVE_OK) return allowed;
  const std::string& target = place.shown;
  const SaveFolder folder(place);
  const Standing before = standing_at(folder, target);
  // The new contents are written beside the file they replace, so that the rename stays on one
  // file system.
  std::string temp, lost;
  SaveResult written = write_temp_file(folder, target, writer, &temp, &lost, error);
  if (written == SAVE_OK && step_fails(SAVE_STEP_TEMP_WRITTEN)) {
    errno = EIO;
    written = give_up(SAVE_WRITE_FAILED, folder, temp, reason("write", temp), error);
  }
  if (written != SAVE_OK) return checked_failure(written, folder, target, before, error);
  if (stops_after(SAVE_STEP_TEMP_WRITTEN)) return stopped(SAVE_STEP_TEMP_WRITTEN, error);
  const SaveResult placed = put_new_file_in_place(place, folder, temp, true, backup, &lost, error);
  if (!save_wrote_file(placed) && !g_files.stop_save_step)
    return checked_failure(placed, folder, target, before, error);
  return told_loss(placed, lost);
}

}  // namespace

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

std::string backup_path_of(const std::string& path) {
  return fitting_side_name(side_stem_of(path) + ".BAK");
}

std::string scratch_path_of(const std::string& path) {
  return fitting_side_name(side_stem_of(path) + ".TMP");
}

SaveResult check_save_target(const std::string& path, std::string* error) {
  if (const FilesState::TakenInput* input = input_at(path)) return refuse_input(path, *input, error);
  SavePlace place;
  const SaveResult others = walk_to_save_place(path, &place, error);
  if (others != SAVE_OK) return others;
  if (descriptor_named(path) >= 0) return SAVE_OK;
  if (place.exists && (S_ISFIFO(place.thing.st_mode) || S_ISCHR(place.thing.st_mode)))
    return SAVE_OK;
  return check_target(path, place, error);
}

SaveResult save_file_safely(const std::string& path, const std::function<bool(SaveFile*)>& writer,
                            std::string* error, SaveBackup backup) {
  return ended(save_file_once(path, writer, error, backup));
}

std::string last_save_backup() { return g_files.last_backup; }

std::string last_save_lost() { return g_files.last_lost; }

SaveResult last_save_result() { return g_files.last_result; }

bool last_save_kept_old_file() { return g_files.last_save_kept_old; }

SaveResult keep_file_as(const std::string& new_file, const std::string& path, std::string* error) {
  g_files.last_backup.clear();
  g_files.last_lost.clear();
  g_files.last_save_kept_old = true;
  if (const FilesState::TakenInput* input = input_at(path))
    return ended(refuse_input(path, *input, error));
  *error = changed_run_input_words();
  if (!error->empty()) return ended(SAVE_INPUT_CHANGED);
  SavePlace place;
  const SaveResult others = walk_to_save_place(path, &place, error);
  if (others != SAVE_OK) return ended(others);
  const SaveResult allowed = check_target(path, place, error);
  if (allowed != SAVE_OK) return ended(allowed);
  const SaveFolder folder(place);
  std::string lost;
  return ended(told_loss(
      put_new_file_in_place(place, folder, new_file, false, SAVE_KEEP_BACKUP, &lost, error), lost));
}


void set_save_notice(SaveNoticeFn show) { g_save_notice = show; }

void tell_save_words(const std::string& text) { tell(text, false); }

namespace {
std::unique_ptr<SaveFolder> g_held_folder;
std::unique_ptr<FolderTurn> g_held_turn;
}  // namespace

bool take_save_turn(const std::string& folder, std::string* error) {
  release_save_turn();
  g_held_folder = std::make_unique<SaveFolder>(folder);
  g_held_turn = std::make_unique<FolderTurn>();
  return g_held_turn->take(*g_held_folder, error) == SAVE_OK;
}

void release_save_turn() {
  g_held_turn.reset();
  g_held_folder.reset();
}

bool standard_stream_closed(int fd) {
  return fd >= 0 && fd < 3 && g_standard_streams.closed[fd];
}

void fail_nth_save_write(int n) {
  g_files.fail_write_number = n;
  g_files.write_count = 0;
}

void fail_save_at_step(int step) { g_files.fail_save_step = step; }

void stop_save_after_step(int step) { g_files.stop_save_step = step; }
