"""The groups of program files the CI build compiles together (one compiler run a group), and
the names two files of one group both keep to themselves.

A name a file keeps to itself (static, or in an unnamed namespace) is its own only while the file
is compiled alone. Compiled with the other files of its group, another file's function of the
same name and other parameters is an overload a later file's call may take instead of its own,
and nothing in the compiler says so. Every such pair is named, with both files and lines.

A build that compiled files together holds its groups in its unity sources; a build that did not
(a developer's) works them out by the rule the CI build follows (cmake/BrenvikBuild.cmake,
brenvik_group_by_name): in each library of the folders compiled together, a file's group is the
first six hex digits of the MD5 of its file name, modulo the fewest groups (a power of two) that
hold the library's files at the chosen number a group.
"""
import hashlib
import os
import re

UNITED_FOLDERS = re.compile(r"set\(BRENVIK_UNITED_FOLDERS\s+([^)]*)\)")
GROUP_FILES = re.compile(r"set\(BRENVIK_PROGRAM_GROUP_FILES\s+(\d+)")
CACHED_GROUP_FILES = re.compile(r"^BRENVIK_PROGRAM_GROUP_FILES:\w+=(\d+)$", re.M)
TARGET_OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")


def build_rule(root, build):
    """(the folders compiled together, the files a group holds at most on average)."""
    with open(os.path.join(root, "cmake", "BrenvikBuild.cmake"), encoding="utf-8") as f:
        text = f.read()
    folders = UNITED_FOLDERS.search(text)
    per_group = GROUP_FILES.search(text)
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache, encoding="utf-8", errors="replace") as f:
            cached = CACHED_GROUP_FILES.search(f.read())
        if cached:
            per_group = cached
    if not folders or not per_group:
        raise ValueError("cmake/BrenvikBuild.cmake no longer names the folders compiled together "
                         "or the files of a group")
    return folders.group(1).split(), int(per_group.group(1))


def group_of(name, groups):
    """A file's group among `groups`, from its file name alone."""
    return int(hashlib.md5(name.encode()).hexdigest()[:6], 16) % groups


def group_count(files, per_group):
    groups = 1
    while groups < files and groups * per_group < files:
        groups *= 2
    return groups


def is_static_library(target_folder):
    """Whether a target's folder of the build is a static library's (its link step archives)."""
    link = os.path.join(target_folder, "link.txt")
    if os.path.exists(link):
        with open(link, encoding="utf-8", errors="replace") as f:
            return re.search(r"\.a\b", f.readline()) is not None
    # Ninja keeps no link.txt: a static library's target is named in build.ninja by its archive.
    return None


def computed_groups(view, folders, per_group):
    """Each group of files (paths from the source root) the CI build would compile together."""
    libraries = {}
    ninja = None
    for source in view.sources:
        folder = source.path.split("/")[0]
        if folder not in folders or source.object is None:
            continue
        found = TARGET_OBJECT.search(os.path.relpath(source.object, view.build))
        if not found:
            continue
        target = found.group(1)
        target_folder = os.path.join(view.build, folder, "CMakeFiles", target + ".dir")
        static = is_static_library(target_folder)
        if static is None:
            if ninja is None:
                path = os.path.join(view.build, "build.ninja")
                ninja = open(path, encoding="utf-8", errors="replace").read() \
                    if os.path.exists(path) else ""
            static = re.search(r"lib%s\.a\b" % re.escape(target), ninja) is not None
        if static:
            libraries.setdefault(target, []).append(source.path)
    return rule_groups(libraries, per_group)


def compiled_groups(view):
    """The groups the build compiled together: the files its unity sources hold (BuildView.held),
    by the object each group's unity source made."""
    by_object = {}
    for path, source in view.held.items():
        by_object.setdefault(os.path.relpath(source.object, view.build), []).append(path)
    return sorted((unity, sorted(paths)) for unity, paths in by_object.items())


def rule_groups(libraries, per_group):
    """The groups the rule makes of each library's files ({target: [path]})."""
    found = []
    for target, files in sorted(libraries.items()):
        if len(files) < 2:
            continue
        groups = group_count(len(files), per_group)
        by_group = {}
        for path in files:
            by_group.setdefault(group_of(os.path.basename(path), groups), []).append(path)
        found += [("%s_%d" % (target, g), sorted(paths)) for g, paths in sorted(by_group.items())]
    return found


def program_groups(view):
    """The groups of files compiled together, the build's own or those the CI build makes, and
    what tells the rule worked out here from the build's own groups (a developer build relies on
    the rule: a build that compiled files together holds it to what CMake made)."""
    compiled = compiled_groups(view)
    folders, per_group = build_rule(view.root, view.build)
    if not compiled:
        return computed_groups(view, folders, per_group), []
    libraries = {}
    for unity, files in compiled:
        found = TARGET_OBJECT.search(unity)
        libraries.setdefault(found.group(1) if found else unity, []).extend(files)
    by_rule = rule_groups(libraries, per_group)
    ruled = sorted(paths for _, paths in by_rule)
    made = sorted(paths for _, paths in compiled)
    # Agreed, the groups keep the rule's names (library and number) in every kind of build.
    if ruled == made:
        return by_rule, []
    return compiled, ["the groups worked out by the rule of cmake/BrenvikBuild.cmake differ from "
                      "those the build compiled: %s against %s" % (
                          sorted(set(map(tuple, ruled)) - set(map(tuple, made)))[:3],
                          sorted(set(map(tuple, made)) - set(map(tuple, ruled)))[:3])]


def clashes(groups, facts):
    """Each name two files of one group keep to themselves: (group, name, [(file, line, what)])."""
    own = {}
    for fact in facts:
        if fact["kind"] != "own":
            continue
        place = (fact["file"], fact["line"], fact["what"])
        first = own.setdefault(fact["file"], {}).get(fact["name"])
        if first is None or place[1] < first[1]:
            own[fact["file"]][fact["name"]] = place
    found = []
    for group, files in groups:
        by_name = {}
        for path in files:
            for name, place in own.get(path, {}).items():
                by_name.setdefault(name, []).append(place)
        found += [(group, name, places) for name, places in sorted(by_name.items())
                  if len(places) > 1]
    return found


def report(found):
    lines = []
    for group, name, places in found:
        lines.append("%s: kept to itself by %d files compiled together (%s); a call may take "
                     "another file's, rename all but one:" % (name, len(places), group))
        lines += ["  %s:%d: the %s %s" % (path, line, what, name) for path, line, what in places]
    return "\n".join(lines)
