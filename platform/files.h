// Files and folders as the program uses them: where its own folders are, finding its data
// files, simple file operations, folder listings with a wildcard, and saving a file through a
// temporary file so that a failed save never costs the old file. Paths are POSIX, '/' separated.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Folders (no trailing '/')
// The folder of the running executable; the program's data files lie beside it.
std::string program_folder();
// TMP, else TEMP, else TMPDIR (the first that is set and not empty), else /tmp when it can be
// written, else the program folder.
std::string temp_folder();
// folder + '/' + name (no doubled '/').
std::string path_join(const std::string& folder, const std::string& name);

// The run's private folder
// Every working file of a run (spilled tool-path records, the proof file, an import's item
// file) lives in one folder of the run's own under temp_folder(), made on first use with a
// name nobody can guess and readable by the user alone, so that two runs, by one user or by
// two, never read, write or delete each other's files. It is removed with its contents when the
// program ends (by returning from main or by exit), or by remove_run_folder. A folder that
// vanished, or a temp folder that changed since, gets a new folder. "" when none can be made.
std::string run_folder();
// Why the last run_folder() that gave "" could not make the folder, naming the temp folder.
std::string run_folder_failure();
// Gives `path` the modification time of `like` (the time of the run when `like` cannot be
// read); "" when done, else why not.
std::string match_file_time(const std::string& path, const std::string& like);
// The path of a working file of that name in the run's folder; "" when there is no folder.
std::string run_file_path(const std::string& name);
// Creates a new file of the run in its folder: `name` when nothing bears that name there, else
// NAME-n.EXT; made exclusively (never a name that exists, never through a link), readable by the
// user alone. The descriptor, open to read and write, and *path; -1 when it cannot be made (*path
// "" when there is no run folder).
int create_run_file(const std::string& name, std::string* path);
// Opens a working file of the run to write, emptied when it is there: a file in the run's folder
// (run_file_path) or in a folder the run made for itself. Never through a link, readable by the
// user alone. Null (errno set) when it cannot be opened.
FILE* open_work_file(const std::string& path);
// Creates a file that must not exist yet and opens it to write: nothing that bears the name (a
// file, a folder, a link) is opened, followed or replaced. Null (errno set) when it cannot be made.
FILE* create_new_file(const std::string& path);
// Removes the run's folder and everything in it; the next run_folder() makes a new one.
void remove_run_folder();

// Finding files
// The path of `name` in `folder`: the exact name when it exists, else the first entry (in byte
// order of names) equal to it ignoring ASCII case; "" when there is none.
std::string find_file_ignoring_case(const std::string& folder, const std::string& name);
// True when `name` matches `pattern` ignoring ASCII case: '*' any run of characters, '?' exactly
// one character; "*.*" matches every name, with or without a dot.
bool wildcard_match(const std::string& pattern, const std::string& name);

struct FolderEntry {
  std::string name;        // the entry's own name, no folder
  bool is_folder = false;
  int64_t size = 0;        // bytes; 0 for folders
};
// The entries of `folder` whose names match `pattern`, sorted by name; "." and ".." are left
// out. False when the folder cannot be read.
bool list_folder(const std::string& folder, const std::string& pattern,
                 std::vector<FolderEntry>* entries);

// Single files
bool file_exists(const std::string& path);  // a regular file (not a folder)
// Anything bears the name: a file, a folder, a device, a link (even one that leads nowhere).
bool path_exists(const std::string& path);
int64_t file_size(const std::string& path);  // bytes; -1 when missing or not a regular file
bool file_delete(const std::string& path);
// The file's last modification as local calendar fields; false when it cannot be read.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool file_modified_time(const std::string& path, LocalTime* time);
// Now, on the local clock.
LocalTime local_time_now();
// Files of the program folder by their bare names (a name holding '/' or naming "." or ".." is
// refused). Reading opens binary and read-only; writing creates or truncates the file, binary and
// write-only, readable and writable by the user (as the umask allows). Null when it cannot be
// opened.
FILE* open_data_file(const std::string& name, bool write);
// Deletes the program folder's file of that name: 0 when it is gone (or was never there), -1
// when it stays (the name is refused, or the deletion failed).
int delete_data_file(const std::string& name);
// Flushes the stream and puts what it wrote on the disc; false (errno set) when either fails.
bool flush_to_disc(std::FILE* file);
// Moves a file to a new name, never replacing anything that bears that name (a file, a folder or
// a link). Across file systems the bytes are copied to a new file, synced, and the old one removed.
enum MoveResult {
  MOVE_OK = 1,
  MOVE_TARGET_EXISTS = -1,  // something bears the new name already; nothing was changed
  MOVE_FAILED = -2,         // another failure; the old file is where it was
};
MoveResult file_move_no_replace(const std::string& from, const std::string& to);

// The inputs of a command-line run
// A tool takes each file it reads through take_run_input: opened once, refused when it is a
// folder or larger than its kind's bound, and remembered, so that no save of the same run writes
// over it (whatever name or link leads to it). A regular file is read by the readers under its
// own name, and what another program does to it meanwhile is told by changed_run_input_words;
// what a stream (a pipe, a terminal, a device) gives is read once, within the bound, into a copy
// that the readers open instead: a file of the same name in `copy_folder`, or, with no folder, a
// file in memory. read_run_input reads a file whole and refuses one that gives other bytes than
// it had when it was opened, naming both counts. A stream whose first bytes no file of the
// kind begins with is refused as soon as they are read, so that a device or an endless pipe of
// nonsense costs no time. The program itself never takes inputs: saving the job it opened is its ordinary save.
enum InputResult {
  INPUT_OK = 1,
  INPUT_MISSING = -1,      // nothing bears the name
  INPUT_NOT_A_FILE = -2,   // a folder
  INPUT_UNREADABLE = -3,   // it cannot be opened or read (the system's reason is given)
  INPUT_TOO_LARGE = -4,    // more bytes than the bound
  INPUT_NOT_OF_KIND = -5,  // a stream that does not begin as a file of its kind does
};
// The bytes a stream's head check is shown (all of a shorter stream).
constexpr size_t INPUT_HEAD_BYTES = 4096;
// What a tool reads.
struct InputKind {
  int64_t most_bytes = 0;  // a larger input is refused
  // Whether a stream's first bytes can begin a file of the kind; null takes anything.
  bool (*head_fits)(const std::string& head) = nullptr;
  const char* what = "";  // the kind in words, for the refusal: "a job file"
  // Its readers need a file (they seek, or take the kind from the name): a stream is refused
  // before a byte is read from it.
  bool files_only = false;
  // A stream is judged by what it holds as it comes, so that an endless one is refused long
  // before most_bytes. The most bytes a stream of this head can hold (what a real file of the
  // kind the head shows needs, named in *what), or 0 for most_bytes; null: most_bytes.
  int64_t (*stream_most_bytes)(const std::string& head, const char** what) = nullptr;
  // A stream holding this many zero bytes in a row is no file of the kind (1: a text holds
  // none); 0: no such rule.
  int64_t zero_run_most = 0;
};
// A head check for text: no NUL byte.
bool head_is_text(const std::string& head);
struct RunInput {
  std::string name;       // as the command line gave it
  std::string read_path;  // what the readers open: the file itself, or the copy of a stream
};
InputResult take_run_input(const std::string& name, const InputKind& kind,
                           const std::string& copy_folder, RunInput* input, std::string* error);
// Takes an input and reads it whole into *bytes, within the bound.
InputResult read_run_input(const std::string& name, const InputKind& kind, std::string* bytes,
                           std::string* error);
// The text with every stream copy's path replaced by the name the input was given by, so that a
// reader's message names what the user named.
std::string with_input_names(const std::string& text);
// Forgets the inputs taken (tests run several runs in one process).
void forget_run_inputs();
// What another program did to a file of the run's inputs since it was taken (cut it short,
// wrote into it, replaced or removed it), naming it; "" when each is as it was. A reader that
// read such a file read something else than the file it was given: what it made is refused
// (a save of the run writes nothing then), and a reader's refusal is told in these words.
std::string changed_run_input_words();

// Saving through a temporary file
enum SaveResult {
  SAVE_OK = 1,
  SAVE_CANNOT_CREATE = -1,   // the temporary file (or the stream written in place) could not be
                             // opened
  SAVE_WRITE_FAILED = -2,    // a write, the flush or the close failed, or the writer gave up
  SAVE_CANNOT_REPLACE = -3,  // the backup of the old file could not be made
  SAVE_CANNOT_RENAME = -4,   // the new file could not take the name (the old file keeps it)
  SAVE_NOT_A_FILE = -5,      // a folder or a disc device bears the name; nothing was written
  SAVE_IS_INPUT = -6,        // the name leads to an input of this run; nothing was written
  // The name leads through a link, or to a file, that another user put in a folder where
  // everyone may write and each keeps his own names (a link or file of neither this user nor the
  // folder's owner there): it is neither followed nor taken over; nothing was written.
  SAVE_ANOTHER_USERS = -7,
  SAVE_NOT_PERMITTED = -8,   // this user may not write the file at the name; nothing was written
  // An input of this run was changed by another program while it was read (cut short among
  // others): what was made of it is not written (changed_run_input_words says how).
  SAVE_INPUT_CHANGED = -9,
  // The new file has the name, but the old one could not take its backup's name: it is kept
  // under another name, which the words and last_save_backup give.
  SAVE_OLD_KEPT_ELSEWHERE = 2,
};
// Whether the save put the new file at the name: SAVE_OK, or SAVE_OLD_KEPT_ELSEWHERE, whose
// words the caller shows (the old file is not where the user looks for it).
constexpr bool save_wrote_file(SaveResult result) { return result > 0; }

// The file being written by a save; writes go through save_write so that a failure anywhere
// is remembered and the test hook can fail a chosen write.
struct SaveFile {
  FILE* stream = nullptr;
  bool failed = false;  // a write failed; later writes do nothing
  int error_number = 0; // errno of the failed write
};
// Writes count bytes; false (and the save fails) when they could not all be written.
bool save_write(SaveFile* file, const void* bytes, size_t count);
bool save_write_text(SaveFile* file, const std::string& text);

// Saves `path`: writer() writes the new contents to a working file of this save's own in the
// target's folder (NAME.TMP when nothing bears that name, else NAME-xxxxxx.TMP, made exclusively:
// never a name that exists, never through a link), made with the old file's permissions, owner
// and group before its first byte (a new file's as the umask says), and flushed to disk; then the
// old file gets a second name of the save's own beside the backup, as a hard link or else a copy;
// then the working file is renamed over `path` in one step, and the second name becomes the
// backup (backup_path_of). So `path` always names the old file or the new one, whenever the
// program is stopped, and a former backup is replaced only after the new file has the name. A
// side name (working file, second name, backup) whose usual form would be longer than the folder
// allows is cut to a short name of its own. Saves of one folder by this program take turns at
// these last steps, so two saves at once, of one name or two, each end whole: of one name, the
// later keeps the earlier's file as its backup. The turn is held on a file in the folder that only
// those who may write there can lock, and it is gone when the turn ends; a save that waits for
// it says so (set_save_notice). An owner or group the saved file could not keep is told there
// too. A folder moved or renamed during the save ends it with nothing left there and says so. A
// symbolic link stays a link: the file it names is replaced (working file and backup beside it).
// In a folder where everyone may write and each keeps his own names (the sticky bit of the
// system's temp folder) a link is followed, and a file taken over, only when it belongs to this
// user or to the folder's owner, as the system itself holds it for links there; anything else
// there is refused (SAVE_ANOTHER_USERS), naming the link's owner and where it leads, or the
// file's owner, and so is a file this user may not write (SAVE_NOT_PERMITTED), as the shell's
// redirection would refuse it. Each part of the name is checked where it is resolved, and every
// later step is taken in the folder so reached, so that nothing put on the way meanwhile is ever
// followed; a name that was free is taken only while it still is. What another user holds at the
// backup's name there is neither replaced nor removed, by root's save either: the old file is
// kept under its second name (SAVE_OLD_KEPT_ELSEWHERE), and the words name that user. An old file that could not take its backup's name once the new
// one had the name is kept under its second name (SAVE_OLD_KEPT_ELSEWHERE, which says where).
// Nothing is written from a run whose input another program changed while it was read
// (SAVE_INPUT_CHANGED).
// A name of one of the process's open descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, or a link to one) is written through that descriptor, as the shell
// would; a standard stream the program was started without is refused. A stream (a pipe, a
// terminal or another character device, or a link to one) is written in place as the shell's
// redirection would, without working file or backup; a pipe nobody reads from is refused
// (SAVE_CANNOT_CREATE), and so is anything else that is not a file (SAVE_NOT_A_FILE), and an
// input of the run, at the name or at the backup's name (SAVE_IS_INPUT). On any failure the old
// file and its backup keep their names and contents, the working file is removed, the result
// says which step failed and *error says why in words.
// A file the program makes again from its own sources whenever it is missing (a compiled font,
// a cache, a data file of the build) keeps no backup: SAVE_NO_BACKUP leaves the step out, and
// the name still holds the old file or the new one at every moment.
enum SaveBackup { SAVE_KEEP_BACKUP, SAVE_NO_BACKUP };
SaveResult save_file_safely(const std::string& path, const std::function<bool(SaveFile*)>& writer,
                            std::string* error, SaveBackup backup = SAVE_KEEP_BACKUP);

// What a save has to tell the user while it goes on: that it waits for another save of this
// program in the same folder, or that the file it saved could not keep its owner or group.
// Start-up shows the words in the window (`waiting` while the save waits: it goes on by itself);
// unconnected, each is a line on standard error, where a command-line tool's messages go.
using SaveNoticeFn = void (*)(const std::string& text, bool waiting);
void set_save_notice(SaveNoticeFn show);  // null: standard error again
// Tells where the saves' notices go the words of a finished save that the user must read, for a
// saver with no words of its own for them: an old file kept under another name than its
// backup's (SAVE_OLD_KEPT_ELSEWHERE).
void tell_save_words(const std::string& text);

// Whether a save of `path` may begin: SAVE_IS_INPUT, SAVE_NOT_A_FILE or SAVE_CANNOT_REPLACE (with
// *error) for what it would refuse at once, else SAVE_OK. For work that is long to make before it
// is saved.
SaveResult check_save_target(const std::string& path, std::string* error);

// The files whose backup is their stem's .BAK: the job's, which the program offers back when a
// job is missing (plate7.job: plate7.BAK), where the stem has no dot. Every other file's backup
// is its whole name with .BAK added (prog.nc.BAK, a.b.job.BAK), a name without an extension
// taking an empty one first (plate7: plate7..BAK), so that no two names a user may choose (a
// job, its program, its print, a program named as the job's stem) share a backup.
constexpr char STEM_BACKUP_EXTENSION[] = "job";
// The backup a save of `path` keeps of the file it replaces.
std::string backup_path_of(const std::string& path);
// The working file a save of `path` writes first when nothing bears its name (plate7.job:
// plate7.TMP, prog.nc: prog.nc.TMP), formed as the backup is.
std::string scratch_path_of(const std::string& path);

// Where the last save kept the file it replaced: its backup, or the other name it was kept under
// (SAVE_OLD_KEPT_ELSEWHERE); "" when it replaced none (a new file, a stream) or failed.
std::string last_save_backup();
// What the file the last save wrote could not keep of the file it replaced (its owner, group,
// permissions, access list or extended attributes), and the old file's other hard links, which
// still lead to the old file, in words that the save also told (set_save_notice); "" when it
// kept everything.
std::string last_save_lost();
// The result of the last save (SAVE_OK before any).
SaveResult last_save_result();
// After a failed save: true when the name still holds what it held when the save began (checked,
// not assumed); false when something else changed it meanwhile, which the save's words say too.
bool last_save_kept_old_file();

// Whether standard input (0), output (1) or error (2) was closed when the program started. Its
// number is held by an empty stand-in, so no file the program opens takes it; a save to it is
// refused. A write past the file-size limit fails with its reason rather than ending the program.
bool standard_stream_closed(int fd);

// Puts a complete file that lies beside `path` (same folder, same file system) in the place of
// `path` by the steps of a save: the old file becomes the backup, and the name always holds the
// old file or the new one. On failure the new file stays where it is for the caller to name.
SaveResult keep_file_as(const std::string& new_file, const std::string& path, std::string* error);

// The steps of a save of a regular file, for the fault injector.
enum SaveStep {
  SAVE_STEP_TEMP_WRITTEN = 1,  // the temporary file is written, synced and closed
  SAVE_STEP_BACKUP_MADE = 2,   // the old file has its second name (beside the backup's)
  SAVE_STEP_NEW_NAMED = 3,     // the new file has the name
  SAVE_STEP_BACKUP_NAMED = 4,  // the old file is the backup
  SAVE_STEP_LAST = SAVE_STEP_BACKUP_NAMED,
};

// Test hooks
struct FilesState {
  std::string program_folder_override;  // used instead of the executable's folder when set
  int fail_write_number = 0;            // 1-based save_write call that fails; 0 = none
  int write_count = 0;                  // save_write calls since the hook was set
  int fail_save_step = 0;   // the SaveStep that fails as if the file system refused it; 0 = none
  int stop_save_step = 0;   // the SaveStep after which a save stops dead, as a killed program
                            // would: nothing is tidied; 0 = none
  struct TakenInput {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t bytes = 0;              // a file's size when it was taken
    struct timespec modified {};    // its times then: any change to it moves one of them
    struct timespec changed {};
    std::string name;       // as given
    std::string read_path;  // the copy of a stream; "" for a file read under its name
  };
  std::vector<TakenInput> run_inputs;  // the inputs of this run, never written over
  std::string last_backup;             // where the last save kept the old file; "" none
  SaveResult last_result = SAVE_OK;    // what the last save ended with
  bool last_save_kept_old = true;       // a failed save found the name as it was
  int fail_mode_change = 0;     // the errno a save's change of permissions fails with; 0 = none
  int fail_attribute_copy = 0;  // the errno a save's copy of an attribute fails with; 0 = none
  std::string last_lost;        // what the last saved file could not keep of the old; "" all
  int fail_turn_locks = 0;  // the errno every lock of a save's turn fails with (ENOLCK: a file
                            // system without locks); 0 = none
};
extern FilesState g_files;
void set_program_folder_for_tests(const std::string& folder);  // "" goes back to the real one
// Makes the nth save_write from now fail (0 turns it off).
void fail_nth_save_write(int n);
// Makes every save fail at that step, or stop dead after it (0 turns each off).
void fail_save_at_step(int step);
void stop_save_after_step(int step);
// Takes the turn a save takes in `folder` before it changes what the folder's names hold, and
// holds it until release_save_turn: a test plays another run's save in its turn with it. False,
// with *error, where a save's wait for the turn would end so.
bool take_save_turn(const std::string& folder, std::string* error);
void release_save_turn();
void reset_files();
