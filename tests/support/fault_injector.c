/* A fault injector for the command-line tools, loaded with LD_PRELOAD: it fails a chosen call of
 * the C library as the system would (a full disc, an input-output error, a signal), or cuts a
 * file short just before a chosen read of it, as another user's program would. The rules come
 * from BRENVIK_FAULTS, separated by ';':
 *
 *   CALL[:SUFFIX][@N]=ERRNO    the Nth call (every one without @N) of CALL whose file's path
 *                              ends in SUFFIX (any file without it) fails with ERRNO
 *                              (EIO, ENOSPC, EINTR, EACCES, EMFILE, EPERM or a number)
 *   shorten:SUFFIX[@N]=BYTES   just before the Nth read (the first without @N) of a file whose
 *                              path ends in SUFFIX, the file is cut to BYTES bytes; a mapping
 *                              of the file counts as a read, and is cut just after it is made
 *   reads:SUFFIX=0             every read of such a file (as shorten counts them) is logged, so
 *                              that a test knows how many there are to cut before
 *   delay[:SUFFIX][@N]=MS      the Nth call (every one without @N) of any kind below, or of a
 *                              look at a file (stat, lstat, fstat, fstatat, faccessat, readlink,
 *                              readlinkat) or a removal (unlink, unlinkat), whose path ends in
 *                              SUFFIX is held for MS milliseconds before it is made, the hold
 *                              noted first ("delay CALL PATH ROUND"), so that a test can change
 *                              what the call will meet in the gap; the hold ends at once when the
 *                              file BRENVIK_FAULT_RESUME names appears (with ".ROUND" added in a
 *                              round). @round: in round R, the Rth call of the round
 *   round:SUFFIX=0             a call on a path ending in SUFFIX begins a new round (it is not
 *                              counted itself): the delay and calls rules count again from 0, so
 *                              that one run of a program that saves many times holds a different
 *                              call of each save
 *   calls[:SUFFIX]=0           every such call is logged ("call CALL PATH NUMBER"), so that a
 *                              test knows how many there are to hold
 *
 * CALL is one of: open (an open that may create or write), openr (an open to read), write
 * (write, pwrite, fwrite), fsync (fsync, fdatasync), close (close, fclose), rename (rename,
 * renameat, renameat2; the path is the new name), link (link, linkat; the new name), lock (fcntl
 * locks). The descriptors of the standard streams are never failed. A path given relative to a
 * folder's descriptor (openat, renameat, linkat, ...) is matched as the folder's path and the
 * name. Each fault done is written as a line to the file BRENVIK_FAULT_LOG names, so that a test
 * knows it was done.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { RULES_MOST = 16, SUFFIX_MOST = 256 };

struct Rule {
  char call[16];
  char suffix[SUFFIX_MOST];
  long nth;      /* 0: every call */
  long seen;     /* matching calls so far */
  int error;     /* errno to fail with */
  long bytes;    /* shorten: the length the file is cut to */
  int done;      /* shorten: cut once */
};

static struct Rule g_rules[RULES_MOST];
static int g_rule_count = -1;
static long g_round = 0;  /* rounds begun by a round rule's call */

static int errno_of(const char* text) {
  if (strcmp(text, "EIO") == 0) return EIO;
  if (strcmp(text, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(text, "EINTR") == 0) return EINTR;
  if (strcmp(text, "EACCES") == 0) return EACCES;
  if (strcmp(text, "EMFILE") == 0) return EMFILE;
  if (strcmp(text, "EPERM") == 0) return EPERM;
  if (strcmp(text, "EDQUOT") == 0) return EDQUOT;
  return atoi(text);
}

static void read_rules(void) {
  if (g_rule_count >= 0) return;
  g_rule_count = 0;
  const char* all = getenv("BRENVIK_FAULTS");
  if (all == NULL) return;
  char text[4096];
  snprintf(text, sizeof text, "%s", all);
  char* keep = NULL;
  for (char* rule = strtok_r(text, ";", &keep); rule != NULL && g_rule_count < RULES_MOST;
       rule = strtok_r(NULL, ";", &keep)) {
    struct Rule* r = &g_rules[g_rule_count];
    memset(r, 0, sizeof *r);
    char* value = strrchr(rule, '=');
    if (value == NULL) continue;
    *value++ = '\0';
    char* at = strrchr(rule, '@');
    if (at != NULL) {
      *at++ = '\0';
      r->nth = atol(at);
    }
    char* colon = strchr(rule, ':');
    if (colon != NULL) {
      *colon++ = '\0';
      snprintf(r->suffix, sizeof r->suffix, "%s", colon);
    }
    snprintf(r->call, sizeof r->call, "%s", rule);
    if (strcmp(r->call, "shorten") == 0) {
      r->bytes = atol(value);
      if (r->nth == 0) r->nth = 1;
    } else if (strcmp(r->call, "delay") == 0 || strcmp(r->call, "calls") == 0 ||
               strcmp(r->call, "round") == 0) {
      r->bytes = atol(value);
      if (at != NULL && strcmp(at, "round") == 0) r->nth = -1;
    } else {
      r->error = errno_of(value);
    }
    ++g_rule_count;
  }
}

/* The C library's own function of that name (a data pointer taken for a function, as dlsym
 * gives them). */
#define NEXT(name) (__extension__(__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* The library's own calls, so that the note is no call the rules count. */
static void note(const char* what, const char* path, int error) {
  const char* log = getenv("BRENVIK_FAULT_LOG");
  if (log == NULL) return;
  char line[1024];
  const int n = snprintf(line, sizeof line, "%d %s %s %d\n", (int)getpid(), what,
                         path != NULL ? path : "-", error);
  const int saved = errno;
  const int fd = NEXT(open)(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = NEXT(write)(fd, line, (size_t)(n > 0 && n < (int)sizeof line ? n : 0));
    (void)ignored;
    NEXT(close)(fd);
  }
  errno = saved;
}

static int ends_with(const char* path, const char* suffix) {
  if (suffix[0] == '\0') return 1;
  if (path == NULL) return 0;
  const size_t a = strlen(path), b = strlen(suffix);
  return a >= b && strcmp(path + a - b, suffix) == 0;
}

static int path_of_fd(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t got = NEXT(readlink)(link, path, size - 1);
  if (got <= 0) return 0;
  path[got] = '\0';
  return 1;
}

/* Holds the call when a delay rule's call has come, or logs it for a calls rule; a round
 * rule's call begins a new round. */
static void hold_call(const char* call, const char* path) {
  for (int i = 0; i < g_rule_count; ++i) {
    if (strcmp(g_rules[i].call, "round") != 0 || !ends_with(path, g_rules[i].suffix)) continue;
    ++g_round;
    for (int k = 0; k < g_rule_count; ++k)
      if (strcmp(g_rules[k].call, "delay") == 0 || strcmp(g_rules[k].call, "calls") == 0)
        g_rules[k].seen = 0;
    return;
  }
  for (int i = 0; i < g_rule_count; ++i) {
    struct Rule* r = &g_rules[i];
    const int delay = strcmp(r->call, "delay") == 0;
    if ((!delay && strcmp(r->call, "calls") != 0) || !ends_with(path, r->suffix)) continue;
    ++r->seen;
    char what[80];
    snprintf(what, sizeof what, "%s %s", delay ? "delay" : "call", call);
    if (!delay) {
      note(what, path, (int)r->seen);
      continue;
    }
    if (r->nth != 0 && r->seen != (r->nth < 0 ? g_round : r->nth)) continue;
    note(what, path, (int)g_round);
    const char* resume = getenv("BRENVIK_FAULT_RESUME");
    char resume_path[4096];
    if (resume != NULL && g_round > 0) {
      snprintf(resume_path, sizeof resume_path, "%s.%ld", resume, g_round);
      resume = resume_path;
    }
    const struct timespec tick = {0, 100000};
    for (long waited = 0; waited < r->bytes * 10; ++waited) {
      if (resume != NULL && NEXT(access)(resume, F_OK) == 0) break;
      nanosleep(&tick, NULL);
    }
  }
}

/* The path of `name` given relative to the folder open as `folder`, in `buffer`. */
static const char* at_path(int folder, const char* name, char* buffer, size_t size) {
  if (name == NULL || name[0] == '/' || folder == AT_FDCWD) return name;
  char at[4096];
  if (!path_of_fd(folder, at, sizeof at)) return name;
  const size_t length = strlen(at);
  const int slash = name[0] != '\0' && (length == 0 || at[length - 1] != '/');
  snprintf(buffer, size, "%s%s%s", at, slash ? "/" : "", name);
  return buffer;
}

/* Whether this call of `call` on `path` is to fail; the errno it fails with. */
static int fault_for(const char* call, const char* path) {
  read_rules();
  hold_call(call, path);
  for (int i = 0; i < g_rule_count; ++i) {
    struct Rule* r = &g_rules[i];
    if (strcmp(r->call, call) != 0 || !ends_with(path, r->suffix)) continue;
    ++r->seen;
    if (r->nth == 0 || r->seen == r->nth) {
      note(call, path, r->error);
      return r->error;
    }
  }
  return 0;
}

static int fault_for_fd(const char* call, int fd) {
  if (fd < 3) return 0;
  read_rules();
  if (g_rule_count == 0) return 0;
  char path[4096];
  if (!path_of_fd(fd, path, sizeof path)) path[0] = '\0';
  return fault_for(call, path);
}

/* Cuts the file open as `fd` short when a shorten rule's read has come. */
static void shorten_before_read(int fd) {
  if (fd < 3) return;
  read_rules();
  if (g_rule_count == 0) return;
  char path[4096];
  if (!path_of_fd(fd, path, sizeof path)) return;
  for (int i = 0; i < g_rule_count; ++i) {
    struct Rule* r = &g_rules[i];
    if (strcmp(r->call, "reads") == 0 && ends_with(path, r->suffix)) note("read", path, 0);
    if (strcmp(r->call, "shorten") != 0 || r->done || !ends_with(path, r->suffix)) continue;
    if (++r->seen != r->nth) continue;
    r->done = 1;
    if (truncate(path, r->bytes) == 0) note("shorten", path, 0);
  }
}

static int writes_or_creates(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

static int failed_open(const char* path, int flags) {
  const int error = fault_for(writes_or_creates(flags) ? "open" : "openr", path);
  if (error != 0) errno = error;
  return error;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  if (failed_open(path, flags)) return -1;
  return NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  if (failed_open(path, flags)) return -1;
  return NEXT(open64)(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  char whole[8192];
  if (failed_open(at_path(folder, path, whole, sizeof whole), flags)) return -1;
  return NEXT(openat)(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
  const int flags = strpbrk(mode, "wa+") != NULL ? O_WRONLY : O_RDONLY;
  if (failed_open(path, flags)) return NULL;
  return NEXT(fopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  const int flags = strpbrk(mode, "wa+") != NULL ? O_WRONLY : O_RDONLY;
  if (failed_open(path, flags)) return NULL;
  return NEXT(fopen64)(path, mode);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  const int error = fault_for_fd("write", fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(write)(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  const int error = fault_for_fd("write", fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(pwrite)(fd, bytes, count, offset);
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
  const int error = fault_for_fd("write", fileno(stream));
  if (error != 0) {
    errno = error;
    return 0;
  }
  return NEXT(fwrite)(bytes, size, count, stream);
}

int fsync(int fd) {
  const int error = fault_for_fd("fsync", fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
  const int error = fault_for_fd("fsync", fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(fdatasync)(fd);
}

int close(int fd) {
  const int error = fault_for_fd("close", fd);
  const int closed = NEXT(close)(fd);
  if (error != 0) {
    /* The descriptor is gone all the same, as after a close the system failed. */
    errno = error;
    return -1;
  }
  return closed;
}

int fclose(FILE* stream) {
  const int error = fault_for_fd("close", fileno(stream));
  const int closed = NEXT(fclose)(stream);
  if (error != 0) {
    errno = error;
    return EOF;
  }
  return closed;
}

int rename(const char* from, const char* to) {
  const int error = fault_for("rename", to);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(rename)(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  char whole[8192];
  const int error = fault_for("rename", at_path(to_folder, to, whole, sizeof whole));
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(renameat)(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to,
              unsigned int flags) {
  char whole[8192];
  const int error = fault_for("rename", at_path(to_folder, to, whole, sizeof whole));
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(renameat2)(from_folder, from, to_folder, to, flags);
}

int link(const char* from, const char* to) {
  const int error = fault_for("link", to);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(link)(from, to);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  char whole[8192];
  const int error = fault_for("link", at_path(to_folder, to, whole, sizeof whole));
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(linkat)(from_folder, from, to_folder, to, flags);
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
      command == F_OFD_SETLKW) {
    const int error = fault_for_fd("lock", fd);
    if (error != 0) {
      errno = error;
      return -1;
    }
  }
  return NEXT(fcntl)(fd, command, argument);
}

ssize_t read(int fd, void* bytes, size_t count) {
  shorten_before_read(fd);
  return NEXT(read)(fd, bytes, count);
}

ssize_t pread(int fd, void* bytes, size_t count, off_t offset) {
  shorten_before_read(fd);
  return NEXT(pread)(fd, bytes, count, offset);
}

size_t fread(void* bytes, size_t size, size_t count, FILE* stream) {
  shorten_before_read(fileno(stream));
  return NEXT(fread)(bytes, size, count, stream);
}

char* fgets(char* text, int size, FILE* stream) {
  shorten_before_read(fileno(stream));
  return NEXT(fgets)(text, size, stream);
}

ssize_t getdelim(char** line, size_t* size, int delimiter, FILE* stream) {
  shorten_before_read(fileno(stream));
  return NEXT(getdelim)(line, size, delimiter, stream);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  void* mapped = NEXT(mmap)(address, length, protection, flags, fd, offset);
  if (fd >= 0 && mapped != MAP_FAILED) shorten_before_read(fd);
  return mapped;
}

/* The looks at a file and the removals: never failed unless a rule names them, held by delay. */

static int looked(const char* call, const char* path) {
  read_rules();
  if (g_rule_count == 0) return 0;
  const int error = fault_for(call, path);
  if (error != 0) errno = error;
  return error;
}

int stat(const char* path, struct stat* info) {
  if (looked("stat", path)) return -1;
  return NEXT(stat)(path, info);
}

int lstat(const char* path, struct stat* info) {
  if (looked("lstat", path)) return -1;
  return NEXT(lstat)(path, info);
}

int fstat(int fd, struct stat* info) {
  if (fd >= 3) {
    read_rules();
    char path[4096];
    if (g_rule_count > 0 && path_of_fd(fd, path, sizeof path) && looked("fstat", path)) return -1;
  }
  return NEXT(fstat)(fd, info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) {
  char whole[8192];
  if (looked("fstatat", at_path(folder, path, whole, sizeof whole))) return -1;
  return NEXT(fstatat)(folder, path, info, flags);
}

int fstatat64(int folder, const char* path, struct stat64* info, int flags) {
  char whole[8192];
  if (looked("fstatat", at_path(folder, path, whole, sizeof whole))) return -1;
  return NEXT(fstatat64)(folder, path, info, flags);
}

int faccessat(int folder, const char* path, int mode, int flags) {
  char whole[8192];
  if (looked("faccessat", at_path(folder, path, whole, sizeof whole))) return -1;
  return NEXT(faccessat)(folder, path, mode, flags);
}

ssize_t readlink(const char* path, char* text, size_t size) {
  if (looked("readlink", path)) return -1;
  return NEXT(readlink)(path, text, size);
}

ssize_t readlinkat(int folder, const char* path, char* text, size_t size) {
  char whole[8192];
  if (looked("readlinkat", at_path(folder, path, whole, sizeof whole))) return -1;
  return NEXT(readlinkat)(folder, path, text, size);
}

int unlink(const char* path) {
  if (looked("unlink", path)) return -1;
  return NEXT(unlink)(path);
}

int unlinkat(int folder, const char* path, int flags) {
  char whole[8192];
  if (looked("unlinkat", at_path(folder, path, whole, sizeof whole))) return -1;
  return NEXT(unlinkat)(folder, path, flags);
}
