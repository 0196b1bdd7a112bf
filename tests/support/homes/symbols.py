"""What each object of the build calls, as the linker sees it: the symbols an object references
(nm), whatever the source spelled (a macro, a template, a pointer, a lambda, an inline function
of a header that calls it), and where in the source a reference stands (the object's line
table: the object's relocations read by readelf, their places by llvm-symbolizer).
"""
import atexit
import os
import re
import shutil
import subprocess
import tempfile
import threading

# A class's tables and guards, which name the class but call nothing.
TABLES = ("vtable for ", "VTT for ", "typeinfo for ", "typeinfo name for ", "guard variable for ",
          "construction vtable for ")
NM_LINE = re.compile(r"^(.*?\.o):\s*[0-9a-fA-F]*\s+([A-Za-z])\s+(.*)$")
# Library namespaces that are not part of a name as written.
INLINE_NAMESPACES = ("__cxx11::", "_V2::", "__1::")


def strip_templates(text):
    """A demangled name without its template arguments ("std::basic_ofstream<char, ...>::open"
    gives "std::basic_ofstream::open"); the '<' of an operator's name stays."""
    out, depth, i = [], 0, 0
    while i < len(text):
        c = text[i]
        if text.startswith("operator", i) and depth == 0:
            # operator<<, operator<, operator>>, operator<=> are names, not template brackets
            j = i + len("operator")
            while j < len(text) and text[j] in "<>=!+-*/%&|^~[]()," and not (
                    text[j] == "(" and j + 1 < len(text) and text[j + 1] != ")"):
                j += 1
            out.append(text[i:j])
            i = j
            continue
        if c == "<":
            depth += 1
        elif c == ">" and depth > 0:
            depth -= 1
        elif depth == 0:
            out.append(c)
        i += 1
    return "".join(out)


def split_symbol(demangled):
    """(qualified name, parameters) of a demangled symbol: "std::istream::operator>>(double&)"
    gives ("std::istream::operator>>", "double&"); a C symbol gives (name, None)."""
    text = strip_templates(demangled.replace("(anonymous namespace)", "{anonymous}"))
    for space in INLINE_NAMESPACES:
        text = text.replace(space, "")
    # The parameters: the last balanced (...) at the end (a const method's " const" after it).
    params = None
    end = len(text.rstrip())
    if text.rstrip().endswith(" const"):
        end = text.rstrip().rfind(" const")
    if end > 0 and text[end - 1] == ")":
        depth, i = 0, end - 1
        while i >= 0:
            if text[i] == ")":
                depth += 1
            elif text[i] == "(":
                depth -= 1
                if depth == 0:
                    break
            i -= 1
        if i > 0:
            params = text[i + 1:end - 1]
            text = text[:i]
    head = text.strip()
    # A function template's symbol starts with its return type.
    at = head.find("operator")
    if at >= 0:
        head = head[head.rfind(" ", 0, at) + 1:]
    elif " " in head:
        head = head.rsplit(" ", 1)[-1]
    head = head.lstrip("*&")
    # A constructor stands for its class.
    parts = head.split("::")
    if len(parts) >= 2 and parts[-1] == parts[-2]:
        head = "::".join(parts[:-1])
    return head, params


def object_references(objects):
    """For each object: the set of (name, parameters) it references or instantiates (undefined
    and weak symbols)."""
    found = {o: set() for o in objects}
    chunk = 200
    for start in range(0, len(objects), chunk):
        part = objects[start:start + chunk]
        listing = subprocess.run(["nm", "-C", "-A"] + part, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True, errors="replace").stdout
        for line in listing.splitlines():
            m = NM_LINE.match(line)
            if not m or m.group(2) not in "UwWvV" or m.group(3).startswith(TABLES):
                continue
            found.setdefault(m.group(1), set()).add(split_symbol(m.group(3)) + (m.group(3),))
    return found


# Each object's defined symbols [(nm kind, demangled name)], read a few hundred objects to one nm
# (read_definitions): the judge asks object after object, and an nm for each took a fifth of a
# second, most of it nm's own start.
_DEFINITIONS = {}


def _object_key(obj):
    status = os.stat(obj)
    return os.path.abspath(obj), status.st_mtime_ns, status.st_size


def read_definitions(objects):
    """Reads the symbols the objects define, for object_definitions to answer from."""
    objects = [o for o in objects if os.path.exists(o)]
    chunk = 200
    for start in range(0, len(objects), chunk):
        part = objects[start:start + chunk]
        listing = subprocess.run(["nm", "-C", "-A", "--defined-only"] + part,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                 errors="replace").stdout
        found = {o: [] for o in part}
        for line in listing.splitlines():
            m = NM_LINE.match(line)
            if m and m.group(1) in found:
                found[m.group(1)].append((m.group(2), m.group(3)))
        for obj, symbols in found.items():
            _DEFINITIONS[_object_key(obj)] = symbols


def object_definitions(obj, kinds="TW"):
    """The global functions an object defines (of the nm kinds given: T strong, W weak):
    {mangled-free name}."""
    symbols = _DEFINITIONS.get(_object_key(obj))
    if symbols is None:
        listing = subprocess.run(["nm", "-C", "--defined-only", obj], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True, errors="replace").stdout
        symbols = []
        for line in listing.splitlines():
            fields = line.split(None, 2)
            if len(fields) == 3:
                symbols.append((fields[1], fields[2]))
    return {split_symbol(name)[0] for kind, name in symbols if kind in kinds}


# A relocation of readelf's listing: its address, its type, the symbol's value, then the
# symbol's name and the addend ("operator new(unsigned long) - 4").
RELOCATION_LINE = re.compile(r"^([0-9a-f]+)\s+[0-9a-f]+\s+R_X86_64_\w+\s+[0-9a-f]+\s+(.*?)(?:\s[-+]\s[0-9a-f]+)?$")
RELOCATION_SECTION = re.compile(r"^Relocation section '\.rela?(\S*)'")
SECTION_LINE = re.compile(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+(\S*)")


def _tool(*names):
    for name in names:
        for folder in os.environ.get("PATH", "/usr/bin").split(":"):
            if os.access(os.path.join(folder, name), os.X_OK):
                return name
    return None


def code_relocations(path):
    """The relocations of a program's code sections, as (address, demangled symbol name): the
    places in the code that name a symbol. Read from the relocation tables, not from a
    disassembly of the code beside which they stand, which gave the same places for ten times
    the work; and demangled by binutils, as nm names what each object references."""
    listing = subprocess.run(["readelf", "--section-headers", "--relocs", "--demangle", "--wide",
                              path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             errors="replace").stdout
    code, found, in_code = set(), [], False
    for line in listing.splitlines():
        # Most of the listing is the tables of the debugging sections: passed over unread.
        if line.startswith("Relocation section "):
            table = RELOCATION_SECTION.match(line)
            in_code = table is not None and table.group(1) in code
        elif in_code:
            relocation = RELOCATION_LINE.match(line)
            if relocation:
                found.append((int(relocation.group(1), 16), relocation.group(2).strip()))
        elif line.startswith("  ["):
            section = SECTION_LINE.match(line)
            if section and "X" in section.group(2):
                code.add(section.group(1))
    return found


def placed(obj, folder):
    """The object linked alone into a program, its references left unresolved and its
    relocations kept: every section gets an address of its own, so that the line table and the
    inlined calls of each place can be looked up (in an object, each section starts at 0)."""
    out = os.path.join(folder, os.path.basename(obj) + ".elf")
    made = subprocess.run(["g++", "-nostdlib", "-no-pie", "-Wl,--unresolved-symbols=ignore-all",
                           "-Wl,--emit-relocs", "-Wl,-e,0",
                           # A hidden symbol the C library's start files define, which an object
                           # with a static object's destructor references; a reference the link
                           # cannot leave unresolved.
                           "-Wl,--defsym=__dso_handle=0", obj, "-o", out],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return out if made.returncode == 0 else None


# One llvm-symbolizer a thread, asked about the addresses of any program one after another:
# starting it (LLVM's libraries loaded and relocated) cost more than the answers of most programs,
# and a run asks about a hundred of them.
_SYMBOLIZERS = threading.local()
_SYMBOLIZERS_STARTED = []


def _symbolizer():
    process = getattr(_SYMBOLIZERS, "process", None)
    if process is None or process.poll() is not None:
        tool = _tool("llvm-symbolizer-14", "llvm-symbolizer")
        if tool is None:
            return None
        process = subprocess.Popen([tool, "--inlining", "--demangle"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                   errors="replace", bufsize=1)
        _SYMBOLIZERS.process = process
        _SYMBOLIZERS_STARTED.append(process)
    return process


def _end_symbolizers():
    for process in _SYMBOLIZERS_STARTED:
        if process.stdin:
            process.stdin.close()
        process.wait()


atexit.register(_end_symbolizers)


def symbolize(program, addresses):
    """For each address, its frames from the innermost out: [(function, file, line)]."""
    process = _symbolizer() if addresses else None
    if process is None:
        return {}
    frames = {}
    for address in addresses:
        # An answer is a pair of lines a frame (function, then file:line:column), then a blank line.
        try:
            process.stdin.write('CODE "%s" 0x%x\n' % (program, address))
            process.stdin.flush()
        except OSError:
            # A symbolizer that ended tells nothing more: the places not asked have no frames.
            _SYMBOLIZERS.process = None
            return frames
        lines = []
        for line in process.stdout:
            if line == "\n":
                break
            lines.append(line.rstrip("\n"))
        found = []
        for function, where in zip(lines[0::2], lines[1::2]):
            parts = where.rsplit(":", 2)
            if len(parts) == 3 and parts[1].isdigit():
                found.append((function, parts[0], int(parts[1])))
        frames[address] = found
    return frames


def in_library(demangled):
    """Whether a function is the standard library's (a template the program instantiated)."""
    return split_symbol(demangled)[0].startswith(("std::", "__gnu_cxx::", "__cxxabiv1::"))


def enclosing_function(demangled):
    """The name of the function a place stands in, as the syntax tree names it: a lambda's is the
    function that holds it, a method's its own name without its class."""
    at = demangled.find("::{lambda")
    if at >= 0:
        demangled = demangled[:at]
    return split_symbol(demangled)[0].split("::")[-1]


# Each object linked and disassembled once a run, with the frames of the addresses looked up so
# far: a judge asks one object about the names of one home after another, and linking and
# disassembling it again for each took most of the judge's time.
_PLACED = {}
_PLACED_FOLDER = []
_PLACED_FOLDER_MADE = threading.Lock()   # objects are placed side by side (Judge.run's jobs)


def _placed_relocations(obj):
    """The object's placed program (or None), its relocations [(address, (name, params))] and
    the frames found so far, kept for the run."""
    status = os.stat(obj)
    key = (os.path.abspath(obj), status.st_mtime_ns, status.st_size)
    view = _PLACED.get(key)
    if view is None:
        with _PLACED_FOLDER_MADE:
            if not _PLACED_FOLDER:
                _PLACED_FOLDER.append(tempfile.mkdtemp(prefix="home-lines-"))
                atexit.register(shutil.rmtree, _PLACED_FOLDER[0], True)
        folder = tempfile.mkdtemp(dir=_PLACED_FOLDER[0])
        program = placed(obj, folder)
        relocations = []
        if program is not None:
            relocations = [(address, split_symbol(name))
                           for address, name in code_relocations(program)]
        view = _PLACED[key] = (program, relocations, {})
    return view


def program_path(path, root, is_program_file):
    """The program file a line table's path names, relative to the root; None for a file outside
    the program. An object the compiler cache made in another checkout of the program names that
    checkout's files: the same file of this one is taken, found by the path's tail."""
    path = os.path.normpath(path)
    if is_program_file(path):
        return os.path.relpath(path, root)
    parts = path.split(os.sep)
    for i in range(1, len(parts) - 1):
        candidate = os.path.join(root, *parts[i:])
        if is_program_file(candidate):
            return os.path.relpath(candidate, root)
    return None


def reference_lines(obj, names, root, is_program_file):
    """Where in the program's sources an object references the symbols whose (name, parameters)
    `names` holds: {(name, params): [(file, line, function)]}, the line of the innermost frame in
    a program file (a call inlined from a system header stands at the program's line that led
    to it). A place the line table does not tell is ("", 0, the outermost function that holds it,
or "")."""
    program, relocations, frames = _placed_relocations(obj)
    if program is None:
        return {}
    wanted = [(address, key) for address, key in relocations if key in names]
    new = sorted({a for a, _ in wanted if a not in frames})
    frames.update(symbolize(program, new))
    found = {}
    for address, key in wanted:
        # Outside the program's files, the outermost function that holds the reference (a
        # library template the program instantiated) names what to look for in the source.
        outer = frames.get(address) or [("", "", 0)]
        place = ("", 0, outer[-1][0])
        for function, path, number in frames.get(address, []):
            at = program_path(path, root, is_program_file)
            if at is not None:
                place = (at, number, enclosing_function(function))
                break
        found.setdefault(key, []).append(place)
    return found
