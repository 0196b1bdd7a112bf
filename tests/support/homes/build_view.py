"""The program as the build compiled it: its source folders, each source's compile command
(compile_commands.json) and the object the compiler made of it.

The home checks read nothing but what the compiler saw: the symbols of these objects and the
syntax tree of these sources, parsed with the build's own include paths and definitions.
"""
import json
import os
import re
import shlex

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

FOLDER_LIST = re.compile(r"set\(BRENVIK_FOLDERS\s+([^)]*)\)")
UNITY_SOURCE = re.compile(r"/unity_[^/]*\.(cxx|cpp)$")


def program_folders(root=ROOT):
    """The source folders of the top CMakeLists.txt, lowest layer first."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        found = FOLDER_LIST.search(f.read())
    return found.group(1).split() if found else []


class Source:
    """One source file of the program as its compile command builds it."""

    def __init__(self, path, directory, words, root):
        self.path = path              # from the source root, '/'-separated
        self.directory = directory    # where the compiler ran
        self.words = words            # the compile command, split
        self.object = None            # the object file, absolute
        out = words.index("-o") + 1 if "-o" in words else None
        if out is not None and out < len(words):
            self.object = os.path.normpath(os.path.join(directory, words[out]))
        self.root = root

    def parse_arguments(self):
        """The command's words a parser needs: include paths, definitions and the standard."""
        kept = []
        words = iter(self.words[1:])
        for word in words:
            if word in ("-I", "-isystem", "-D", "-include", "-iquote"):
                kept += [word, next(words, "")]
            elif word.startswith(("-I", "-D", "-std=", "-isystem", "-iquote")):
                kept.append(word)
        # Relative include paths are the compiler's working folder's.
        fixed = []
        for word in kept:
            if word.startswith("-I") and len(word) > 2 and not os.path.isabs(word[2:]):
                word = "-I" + os.path.normpath(os.path.join(self.directory, word[2:]))
            fixed.append(word)
        return fixed


class BuildView:
    """The build folder's compile commands for the program's own folders (tests and benchmarks
    left out)."""

    def __init__(self, build, root=ROOT):
        self.build = os.path.abspath(build)
        self.root = root
        self.folders = program_folders(root)
        with open(os.path.join(self.build, "compile_commands.json"), encoding="utf-8") as f:
            entries = json.load(f)
        self.sources = []
        # Each program file a unity source holds, with the unity's command made the file's own:
        # a file planted or parsed alone is compiled as its group compiles it.
        self.held = {}
        seen = set()
        for entry in entries:
            absolute = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            path = os.path.relpath(absolute, root)
            # A unity source of the build (several of a folder's sources in one object) is read
            # as the compiler reads it; what it holds is told apart by each place's own file.
            unity = UNITY_SOURCE.search(absolute) is not None and absolute.startswith(self.build)
            if not unity and (path.startswith("..") or path.split("/")[0] not in self.folders):
                continue
            if unity and not self.holds_program_sources(absolute):
                continue
            if not path.endswith((".cpp", ".cc", ".cxx")) or path in seen:
                continue
            seen.add(path)
            words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
            self.sources.append(Source(path, entry["directory"], words, root))
            if unity:
                for held in self.held_program_files(absolute):
                    own = [held if os.path.normpath(os.path.join(entry["directory"], w)) == absolute
                           else w for w in words]
                    self.held[os.path.relpath(held, root)] = Source(
                        os.path.relpath(held, root), entry["directory"], own, root)
        self.sources.sort(key=lambda s: s.path)

    def held_program_files(self, unity):
        """The program's sources a unity source includes, absolute."""
        held = []
        with open(unity, encoding="utf-8", errors="replace") as f:
            for line in f:
                found = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if found and self.is_program_file(found.group(1)):
                    held.append(os.path.normpath(found.group(1)))
        return held

    def holds_program_sources(self, unity):
        """Whether a unity source includes sources of the program's folders."""
        return bool(self.held_program_files(unity))

    def by_path(self):
        """Every source by its path, a file a unity source holds among them."""
        found = dict(self.held)
        found.update({s.path: s for s in self.sources})
        return found

    def sources_of(self, only=None):
        """The sources of the build, or those of the paths in `only` (a file a unity source
        holds standing alone)."""
        if only is None:
            return list(self.sources)
        paths = self.by_path()
        return [paths[p] for p in sorted(only) if p in paths]

    def is_program_file(self, absolute):
        """Whether a file the compiler read is one of the program's own (not a system header)."""
        rel = os.path.relpath(absolute, self.root)
        return not rel.startswith("..") and rel.split("/")[0] in self.folders


def relative(root, absolute):
    return os.path.relpath(absolute, root).replace(os.sep, "/")
