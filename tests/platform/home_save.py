"""The one save is the only way a file is written, renamed or removed.

No code outside its home opens a file for writing (fopen or a descriptor with a writing mode or
one it cannot see, an output stream, a library's own file writer), copies, links, truncates,
renames or removes one, or hands the work to a shell or another program: checked in the symbols
each object references and in the calls the syntax tree resolves, whatever the source spelled.
And the home's own writers, which make or move a file around the one save (a working file of the
run, a file made new, a move that never replaces, a data file opened to write, a deletion), are
called only from the places named below with why.
"""
from tests.support.homes.homes import Allowed, CallHome, Calls

# fopen's and its kin's modes, std::ios' open modes and open(2)'s flags that write.
O_WRITING = 0o1 | 0o2 | 0o100 | 0o1000 | 0o2000
IOS_WRITING = 16 | 1 | 32   # out, app, trunc


def mode_writes(at):
    def writes(values, name):
        mode = values.get(at)
        return not (isinstance(mode, str) and mode != "absent" and not set(mode) & set("wa+"))
    return writes


def flags_write(at):
    def writes(values, name):
        flags = values.get(at)
        return not isinstance(flags, int) or (flags & O_WRITING) != 0
    return writes


def stream_mode_writes(values, name):
    mode = values.get(1)
    if mode == "absent":
        return False
    return not isinstance(mode, int) or (mode & IOS_WRITING) != 0


def data_file_writes(values, name):
    return values.get(1) not in (0, False)


ALWAYS = [
    "freopen", "freopen64", "creat", "creat64", "rename", "renameat", "renameat2", "link", "linkat",
    "symlink", "symlinkat", "unlink", "unlinkat", "remove", "truncate", "truncate64", "ftruncate",
    "ftruncate64", "mkstemp", "mkstemps", "mkostemp", "mkostemps", "tmpfile", "tmpfile64",
    "std::filesystem::copy_file", "std::filesystem::copy", "std::filesystem::copy_symlink",
    "std::filesystem::create_symlink", "std::filesystem::create_hard_link",
    "std::filesystem::create_directory_symlink", "std::filesystem::rename",
    "std::filesystem::remove", "std::filesystem::remove_all", "std::filesystem::resize_file",
    "std::basic_ofstream", "std::basic_ofstream::open", "std::basic_fstream",
    "std::basic_fstream::open",
]
PROGRAMS = ["system", "popen", "execv", "execvp", "execve", "execl", "execlp", "execle", "execvpe",
            "fexecve", "posix_spawn", "posix_spawnp"]
LIBRARY_WRITERS = ["png_image_write_to_file", "png_image_write_to_stdio", "cairo_pdf_surface_create",
                   "cairo_surface_write_to_png", "jpeg_stdio_dest", "SDL_SaveBMP_RW", "IMG_SavePNG",
                   "IMG_SaveJPG", "IMG_SavePNG_RW", "IMG_SaveJPG_RW"]

CALLS = [
    Calls("writes, moves, links, truncates or removes a file", ALWAYS, ALWAYS),
    Calls("runs another program, which may write any file", PROGRAMS, PROGRAMS),
    Calls("a library's own file writer", LIBRARY_WRITERS, LIBRARY_WRITERS),
    # The kernel asked by number, a call looked up by its name, another program run through the
    # platform's runner: each may write any file, whatever its arguments spell.
    Calls("asks the kernel by number, which may write any file", ["syscall"], ["syscall"]),
    Calls("looks up a call by its name, which may be one that writes", ["dlsym", "dlvsym"],
          ["dlsym", "dlvsym"]),
    Calls("runs another program through the platform's runner, which may write any file",
          ["run_process"], ["run_process"]),
    Calls("opens a file with a mode that writes, or one it does not show",
          ["fopen", "fopen64", "fdopen", "SDL_RWFromFile", "TIFFOpen"],
          ["fopen", "fopen64", "fdopen", "SDL_RWFromFile", "TIFFOpen"], [1], mode_writes(1)),
    Calls("opens a descriptor with flags that write, or flags it does not show",
          ["open", "open64", "__open_2", "__open64_2"], ["open", "open64"], [1], flags_write(1)),
    Calls("opens a descriptor with flags that write, or flags it does not show",
          ["openat", "openat64", "__openat_2", "__openat64_2"], ["openat", "openat64"], [2],
          flags_write(2)),
    Calls("opens a file stream with a mode that writes, or one it does not show",
          ["std::basic_ifstream", "std::basic_ifstream::open", "std::basic_filebuf::open"],
          ["std::basic_ifstream", "std::basic_ifstream::open", "std::basic_filebuf::open"], [1],
          stream_mode_writes),
]

ALLOWED = [
    Allowed("platform/library_calls.cpp", "load_library_calls",
            "looks up the codecs' and printing's calls by the names its callers list, none of them "
            "a writer of files"),
    Allowed("import/import_drawing.cpp", "explode_dxf",
            "runs the block exploder, which writes only the output file the import names in the "
            "run's folder"),
    Allowed("platform/files.cpp", "remove_folder_tree", "the run folder's own tree, removed at the end"),
    Allowed("platform/files.cpp", "stream_of", "the stream of a descriptor the save opened"),
    Allowed("platform/files.cpp", "open_data_file", "the home's data files, opened new in the program's folder"),
    Allowed("platform/files.cpp", "file_delete", "the home's own removal of a file"),
    Allowed("platform/files.cpp", "delete_data_file", "the home's own removal of a data file"),
    Allowed("platform/files.cpp", "file_rename", "the raw rename, for the save alone"),
    Allowed("platform/files.cpp", "copy_file_bytes", "a move across discs: the copy, removed if it fails"),
    Allowed("platform/files.cpp", "copy_to_new_file", "a move across discs: the copy, then the old name"),
    Allowed("platform/files.cpp", "file_move_no_replace", "the home's move that never replaces a file"),
    Allowed("platform/files.cpp", "create_run_file", "the run folder's working files, made new"),
    Allowed("platform/files.cpp", "open_work_file", "the save's working file in the run folder"),
    Allowed("platform/files.cpp", "create_new_file", "a file made new, never over another"),
    Allowed("platform/run_inputs.cpp", "open_stream_copy", "the copy of a stream input, made new in the run's folder"),
    Allowed("platform/run_inputs.cpp", "take_run_input", "the copy of a stream input, made new in the run's folder"),
    Allowed("platform/safe_save.cpp", "create_working_file", "the one save makes its working file"),
    Allowed("platform/safe_save.cpp", "write_in_place", "the one save writes a device or pipe in place"),
    Allowed("platform/safe_save.cpp", "remove", "the one save drops its own files, wherever its folder is now"),
    Allowed("platform/safe_save.cpp", "write_temp_file", "the one save writes its working file"),
    Allowed("platform/safe_save.cpp", "write_and_close", "the one save writes a file in place"),
    Allowed("platform/safe_save.cpp", "try_once", "the saves' turn in a folder: a file of their own"),
    Allowed("platform/safe_save.cpp", "release", "the turn's file goes when the turn ends"),
    Allowed("platform/serial.cpp", "serial_open", "a serial port is a device opened to read and write, not a file"),
    Allowed("platform/printing.cpp", "print_begin", "a print job's stream, on a descriptor the save opened"),
    Allowed("platform/run_signals.cpp", "remove_folder_on_signal",
            "a signal handler may call only what is safe there: it unlinks the run folder's own files"),
    Allowed("platform/process.cpp", "run_process", "runs a named program with its words, no shell"),
    Allowed("platform/process.cpp", "start_process", "starts a named program with its words, no shell"),
    Allowed("platform/folder_scan.cpp", "start_detached", "opens a folder in the user's file viewer"),
    Allowed("platform/run_inputs.cpp", "grow",
            "the copy of a stream input grows its own new file in the run's folder or in memory"),
    Allowed("platform/run_inputs.cpp", "finish",
            "the copy of a stream input is cut to what it holds, its own new file"),
    Allowed("platform/safe_save.cpp", "make_second_name",
            "the one save keeps the old file under a second name while it renames the new one in"),
]

# The home's own writers: each makes, moves or removes a file outside the one save's temporary
# file and rename, so each caller is named.
WRITERS = ["open_work_file", "create_new_file", "file_move_no_replace", "create_run_file",
           "file_rename", "copy_file_bytes", "keep_file_as"]
WRITER_CALLS = [
    Calls("a writer of the save's home that makes, moves or removes a file around the one save",
          WRITERS, WRITERS),
    Calls("opens a data file of the program folder to write", ["open_data_file"],
          ["open_data_file"], [1], data_file_writes),
]
WRITER_USERS = [
    Allowed("cam/toolpath_engine.cpp", "spill_path_records", "the engine's spill file, a working file of the run"),
    Allowed("import/temp_item_file.cpp", "open_temp_item_writer", "the import's item file, a working file of the run"),
    Allowed("nc/proof_file.cpp", "proof_open", "the proof file, a working file of the run"),
    Allowed("platform/printing.cpp", "print_begin", "a print job's page file, made new in the run's folder"),
    Allowed("platform/safe_save.cpp", "rename_step", "the one save's own rename of its working file"),
    Allowed("platform/safe_save.cpp", "make_second_name",
            "the one save keeps the old file under a second name, copied where it cannot be linked"),
    Allowed("platform/files.cpp", "copy_to_new_file",
            "the home's move across discs: the copy, made new, then the old name removed"),
    Allowed("platform/files.cpp", "copy_file_bytes",
            "the copy between paths is the copy between names of the working folder"),
    Allowed("nc/serial_receive.cpp", "end_receive",
            "a received program, written whole in its part file beside the target, is kept under "
            "the target's name the way the one save keeps a file"),
    Allowed("nc/serial_receive.cpp", "open_part_file",
            "a received program's part is made new beside the file it will be saved as, never over another"),
    Allowed("ui/edit_buffers.cpp", "rename_buffer_file",
            "the editor's rename of its own file: a move that never replaces another"),
]

# The writers of the home that every folder may call: the one save and what goes with it.
ENTRIES = [
    Allowed("platform/safe_save.cpp", "save_file_safely", "the one save"),
    Allowed("platform/safe_save.cpp", "take_save_turn",
            "the saves' turn in a folder: a lock file of the saves' own, taken before a save"),
    Allowed("platform/files.cpp", "file_delete",
            "the home's removal of a file: nothing is left half-written, and the callers remove "
            "their own working files or what the user asked to delete"),
    Allowed("platform/files.cpp", "delete_data_file", "the home's removal of a data file of the program folder"),
    Allowed("platform/files.cpp", "remove_run_folder", "the run's own folder and its working files"),
    Allowed("platform/files.cpp", "run_file_path",
            "names a working file in the run's folder, which it makes when there is none"),
]

HOMES = [
    CallHome("the one save", CALLS, ALLOWED,
             "write, rename and remove files through save_file_safely (platform/files.h), or name "
             "the function in tests/platform/home_save.py with why"),
    CallHome("the save's own writers", WRITER_CALLS, WRITER_USERS,
             "these writers make or move a file around the one save: save through "
             "save_file_safely, or name the caller in tests/platform/home_save.py with why",
             fence=("the one save", ["platform/files.cpp", "platform/safe_save.cpp"], ENTRIES)),
]
