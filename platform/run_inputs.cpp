// The inputs of a command-line run: each opened once, refused when it is a folder, larger than
// its kind's bound, or (a stream) begins with what no file of its kind begins with; remembered,
// so that no save of the run writes over it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace {

constexpr size_t INPUT_BLOCK_BYTES = 65536;  // bytes read from a stream at a time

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

// "a job file" as "job file", for "no job file".
std::string kind_without_article(const InputKind& kind) {
  const std::string what = kind.what;
  if (what.empty()) return "file of its kind";
  for (const char* article : {"a ", "an "})
    if (what.rfind(article, 0) == 0) return what.substr(std::strlen(article));
  return what;
}

std::string not_of_kind_text(const std::string& name, const InputKind& kind) {
  return name + " does not begin as " + (kind.what[0] != '\0' ? kind.what : "its kind of file") +
         " does";
}

bool write_all(int fd, const char* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    const ssize_t put = ::write(fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// The first room a copy in memory is given, and the most it grows by at once.
constexpr size_t MEMORY_COPY_FIRST_BYTES = size_t{1} << 20;
constexpr size_t MEMORY_COPY_STEP_MOST = size_t{64} << 20;

// Where what a stream gives is kept for the readers: each block goes there as it comes (`fd`
// -1 keeps it in `bytes` instead). A copy in memory (`in_memory`) is written through a mapping
// of its file that stays for the run: the file's pages are the run's memory, and so a memory
// limit on the run (ulimit -v) counts them, where written into the file they would not be.
struct StreamSink {
  int fd = -1;
  std::string* bytes = nullptr;
  bool in_memory = false;
  char* mapped = nullptr;
  size_t room = 0;
  size_t used = 0;
  bool out_of_memory = false;
  bool grow(size_t wanted) {
    size_t next =
        room == 0 ? MEMORY_COPY_FIRST_BYTES : room + std::min(room, MEMORY_COPY_STEP_MOST);
    while (next < wanted) next += std::min(next, MEMORY_COPY_STEP_MOST);
    if (::ftruncate(fd, static_cast<off_t>(next)) != 0) return false;
    void* at = mapped == nullptr
                   ? ::mmap(nullptr, next, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                   : ::mremap(mapped, room, next, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) {
      out_of_memory = errno == ENOMEM;
      return false;
    }
    mapped = static_cast<char*>(at);
    room = next;
    return true;
  }
  bool put(const char* block, size_t count) {
    if (fd < 0) {
      bytes->append(block, count);
      return true;
    }
    if (!in_memory) return write_all(fd, block, count);
    if (used + count > room && !grow(used + count)) return false;
    std::memcpy(mapped + used, block, count);
    used += count;
    return true;
  }
  // The copy in memory ends where the stream did.
  bool finish() { return !in_memory || ::ftruncate(fd, static_cast<off_t>(used)) == 0; }
};

// What a file that did not give the bytes it had when it was opened is told: another program
// cut it short, or wrote more into it, while it was read.
std::string changed_text(const std::string& name, int64_t had, int64_t gave) {
  if (gave < had)
    return name + " became shorter while it was read (" + with_thousands(gave) + " of its " +
           with_thousands(had) + " bytes): another program changed it";
  return name + " grew while it was read (it had " + with_thousands(had) +
         " bytes when it was opened): another program changed it";
}

// Reads what a stream gives until it ends, within the kind's bound. The first INPUT_HEAD_BYTES
// (or the whole of a shorter stream) are shown to the kind's head check before the rest is
// read, so that a device or a pipe of nonsense is refused at once. A file (`file_bytes` its size
// when it was opened; -1 for a stream) is read as it stands, its readers judging what it
// begins with, and must give exactly its bytes.
InputResult read_stream_bounded(int fd, const std::string& name, const InputKind& kind,
                                int64_t file_bytes, StreamSink* sink, std::string* error) {
  std::string head;
  bool head_checked =
      file_bytes >= 0 || (kind.head_fits == nullptr && kind.stream_most_bytes == nullptr);
  int64_t total = 0;
  int64_t most_bytes = kind.most_bytes;
  const char* judged = nullptr;  // what the head shows the stream to be, when it narrows the bound
  int64_t zeros = 0;             // the zero bytes the stream ends with so far
  char block[INPUT_BLOCK_BYTES];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return input_failure(INPUT_UNREADABLE, reason("read", name), -1, error);
    }
    if (!head_checked) {
      head.append(block, static_cast<size_t>(got));
      if (got == 0 || head.size() >= INPUT_HEAD_BYTES) {
        head_checked = true;
        const std::string first = head.substr(0, INPUT_HEAD_BYTES);
        if (kind.head_fits != nullptr && !kind.head_fits(first))
          return input_failure(INPUT_NOT_OF_KIND, not_of_kind_text(name, kind), -1, error);
        const int64_t bound =
            kind.stream_most_bytes != nullptr ? kind.stream_most_bytes(first, &judged) : 0;
        if (bound > 0 && bound < most_bytes) most_bytes = bound;
        else judged = nullptr;
        head.clear();
        head.shrink_to_fit();
      }
    }
    if (got == 0) {
      if (file_bytes >= 0 && total != file_bytes)
        return input_failure(INPUT_UNREADABLE, changed_text(name, file_bytes, total), -1, error);
      if (sink->finish()) return INPUT_OK;
      return input_failure(INPUT_UNREADABLE, reason("keep what was read from", name), -1, error);
    }
    total += got;
    if (total > most_bytes) {
      std::string why = too_large_text(name, most_bytes);
      if (judged != nullptr) why += std::string(", more than any ") + judged + " holds";
      return input_failure(INPUT_TOO_LARGE, why, -1, error);
    }
    if (kind.zero_run_most > 0 && file_bytes < 0) {
      for (ssize_t i = 0; i < got; ++i) {
        zeros = block[i] == '\0' ? zeros + 1 : 0;
        if (zeros < kind.zero_run_most) continue;
        const std::string held = kind.zero_run_most == 1
                                     ? std::string("a zero byte")
                                     : with_thousands(zeros) + " zero bytes in a row";
        return input_failure(INPUT_NOT_OF_KIND,
                             name + " holds " + held + ", which no " + kind_without_article(kind) +
                                 " holds",
                             -1, error);
      }
    }
    if (!sink->put(block, static_cast<size_t>(got))) {
      const int why = errno;
      if (sink->out_of_memory) {
        *error = "there is not the memory to keep what is read from " + name + ": " +
                 std::strerror(why);
        return INPUT_TOO_LARGE;
      }
      return input_failure(INPUT_UNREADABLE, reason("keep what was read from", name), -1, error);
    }
  }
}

// Makes the copy of a stream where the readers can open it: a file of the input's name in the
// folder, or a file in memory that stays open for the run (inherited by the programs it starts).
// The descriptor to write it through, or -1 with *error.
int open_stream_copy(const std::string& name, const std::string& copy_folder,
                     std::string* read_path, bool* in_memory, std::string* error) {
  *in_memory = false;
  if (!copy_folder.empty()) {
    *read_path = path_join(copy_folder, name_of(name));
    const int fd =
        ::open(read_path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) *error = reason("keep a copy of " + name + " in", copy_folder);
    return fd;
  }
  const int fd = memfd_create("brenvik-input", 0);
  if (fd < 0) {
    *error = reason("keep in memory what is read from", name);
    return -1;
  }
  *in_memory = true;
  *read_path = "/proc/self/fd/" + std::to_string(fd);
  return fd;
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
  taken.bytes = static_cast<int64_t>(info.st_size);
  taken.modified = info.st_mtim;
  taken.changed = info.st_ctim;
  taken.name = name;
  taken.read_path = read_path;
  g_files.run_inputs.push_back(taken);
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What became of a file the run read in place, in words; "" when it is as it was taken.
std::string change_of(const FilesState::TakenInput& input) {
  struct stat now;
  if (::stat(input.name.c_str(), &now) != 0)
    return reason("find again", input.name) + ", though it was read";
  if (static_cast<uint64_t>(now.st_dev) != input.device ||
      static_cast<uint64_t>(now.st_ino) != input.inode)
    return input.name + " was replaced by another file while it was read";
  if (static_cast<int64_t>(now.st_size) < input.bytes)
    return changed_text(input.name, input.bytes, static_cast<int64_t>(now.st_size));
  if (static_cast<int64_t>(now.st_size) != input.bytes || !same_time(now.st_mtim, input.modified) ||
      !same_time(now.st_ctim, input.changed))
    return input.name + " was changed by another program while it was read";
  return "";
}

}  // namespace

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

InputResult take_run_input(const std::string& name, const InputKind& kind,
                           const std::string& copy_folder, RunInput* input, std::string* error) {
  input->name = name;
  input->read_path = name;
  // One open: a pipe's writer that has finished leaves nothing to open a second time.
  int fd = -1;
  struct stat info;
  const InputResult opened = open_input(name, kind.most_bytes, &fd, &info, error);
  if (opened != INPUT_OK) return opened;
  // A file is read in place by its readers; what another program does to it meanwhile is seen
  // by changed_run_input_words.
  if (S_ISREG(info.st_mode)) {
    ::close(fd);
    note_input(info, name, "");
    return INPUT_OK;
  }
  if (kind.files_only)
    return input_failure(INPUT_NOT_A_FILE,
                         name + " is not a file (a pipe or a device): " +
                             (kind.what[0] != '\0' ? kind.what : "the input") +
                             " is read from a file",
                         fd, error);
  std::string read_path;
  StreamSink sink;
  sink.fd = open_stream_copy(name, copy_folder, &read_path, &sink.in_memory, error);
  if (sink.fd < 0) return input_failure(INPUT_UNREADABLE, *error, fd, error);
  const InputResult read = read_stream_bounded(fd, name, kind, -1, &sink, error);
  ::close(fd);
  const bool in_folder = !copy_folder.empty();
  // A copy in the folder is closed now and opened by name; one in memory stays open for the run.
  const bool closed = !in_folder || ::close(sink.fd) == 0;
  if (read != INPUT_OK || !closed) {
    if (read == INPUT_OK) *error = reason("keep a copy of " + name + " in", copy_folder);
    if (in_folder) ::unlink(read_path.c_str());
    else ::close(sink.fd);
    if (sink.mapped != nullptr) ::munmap(sink.mapped, sink.room);
    return read != INPUT_OK ? read : INPUT_UNREADABLE;
  }
  input->read_path = read_path;
  note_input(info, name, read_path);
  return INPUT_OK;
}

InputResult read_run_input(const std::string& name, const InputKind& kind, std::string* bytes,
                           std::string* error) {
  bytes->clear();
  int fd = -1;
  struct stat info;
  const InputResult opened = open_input(name, kind.most_bytes, &fd, &info, error);
  if (opened != INPUT_OK) return opened;
  StreamSink sink;
  sink.bytes = bytes;
  const InputResult read = read_stream_bounded(
      fd, name, kind, S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : -1, &sink,
      error);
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

std::string changed_run_input_words() {
  for (const FilesState::TakenInput& input : g_files.run_inputs) {
    // A copy of a stream is the run's own: nobody else can change it.
    if (!input.read_path.empty()) continue;
    const std::string change = change_of(input);
    if (!change.empty()) return change;
  }
  return "";
}

bool head_is_text(const std::string& head) { return head.find('\0') == std::string::npos; }
