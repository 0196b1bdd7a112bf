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
 *
 * CALL is one of: open (an open that may create or write), openr (an open to read), write
 * (write, pwrite, fwrite), fsync (fsync, fdatasync), close (close, fclose), rename (rename,
 * renameat, renameat2; the path is the new name), link (link, linkat; the new name), lock (fcntl
 * locks). The descriptors of the standard streams are never failed. Each fault done is written
 * as a line to the file BRENVIK_FAULT_LOG names, so that a test knows it was done.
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
  const ssize_t got = readlink(link, path, size - 1);
  if (got <= 0) return 0;
  path[got] = '\0';
  return 1;
}

/* Whether this call of `call` on `path` is to fail; the errno it fails with. */
static int fault_for(const char* call, const char* path) {
  read_rules();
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
  if (failed_open(path, flags)) return -1;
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
  const int error = fault_for("rename", to);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return NEXT(renameat)(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to,
              unsigned int flags) {
  const int error = fault_for("rename", to);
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
  const int error = fault_for("link", to);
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
