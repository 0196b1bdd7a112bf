"""The homes whose rules the compiler's view holds, and how each is judged.

A call home names the calls only it may make (each as the symbols an object references and as
the functions the syntax tree resolves) and the functions allowed to make them, each with why.
Every object of the build is held to it through its symbols: an object that references one of
the calls must be the source of an allowed function, or the syntax tree must show each of its
uses (and then judges each by its function). A value home judges the facts of the syntax tree
(syntax.py) the same way. A report line names the file, the line, the function and what it does.
"""
import importlib.util
import os
import re
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

from . import build_view
from . import symbols as symbol_view
from . import syntax


class Allowed:
    """A function (or, outside functions, a declared name) that may do what the home alone
    does, and why."""

    def __init__(self, file, place, why):
        self.file, self.place, self.why = file, place, why
        # Where the entry stands in its rule file, for a report about the entry itself.
        caller = sys._getframe(1)
        self.rule_file = os.path.relpath(caller.f_code.co_filename,
                                         os.path.dirname(os.path.dirname(os.path.dirname(
                                             os.path.dirname(os.path.abspath(__file__))))))
        self.rule_line = caller.f_lineno


class Calls:
    """One kind of call a home keeps: its symbols (name, and a pattern its parameters match, or
    None for any), the names the syntax tree gives it, the arguments to work out, and whether a
    use writes (a function of the worked-out arguments; None: always)."""

    def __init__(self, what, symbols, names, args=(), writes=None):
        self.what = what
        # Each symbol: (name, a pattern of its parameters or None, a pattern of the whole
        # demangled symbol or None: the facet a std::use_facet takes shows only there).
        self.symbols = [(s, None, None) if isinstance(s, str) else (tuple(s) + (None,))[:3]
                        for s in symbols]
        self.names = list(names)
        self.args = list(args)
        self.writes = writes

    def matches_symbol(self, name, params, raw=""):
        for wanted, pattern, whole in self.symbols:
            if name == wanted and (pattern is None or
                                   (params is not None and re.search(pattern, params))) and \
                    (whole is None or re.search(whole, raw)):
                return True
        return False

    def hits(self, refs):
        """The references of an object, (name, parameters, symbol), that are this call."""
        return [(n, p, raw) for n, p, raw in refs if self.matches_symbol(n, p, raw)]


class CallHome:
    def __init__(self, name, calls, allowed, advice, signature=None, fence=None):
        self.name, self.calls, self.allowed, self.advice = name, calls, allowed, advice
        # Per syntax name, a pattern the called function's parameters must match to count.
        self.signature = signature or {}
        # For a home's own writers: (the home whose calls make a writer, the home's sources,
        # the writers every folder may call, each with why). Every function of those sources
        # that reaches one of the calls, itself or through another, must be fenced here or be
        # one of those entries: a new writer of the home cannot slip out unfenced.
        self.fence = fence


class ValueHome:
    def __init__(self, name, kind, allowed, advice):
        self.name, self.kind, self.allowed, self.advice = name, kind, allowed, advice


class GateHome:
    """Every word a post path writes asks the value gate first in its function."""

    def __init__(self, name, word_writers, raw_writers, advice, judged):
        self.name, self.word_writers, self.allowed, self.advice = name, word_writers, raw_writers, advice
        # The places whose words are judged here: those the words' home allows (the others it
        # names itself).
        self.judged = {(a.file, a.place) for a in judged}


def load_rules(root):
    """The homes of the rule files in the tests' folders."""
    homes = []
    for path in ("tests/platform/home_save.py", "tests/store/home_number.py",
                 "tests/records/home_units.py", "tests/cam/home_listed_tool.py",
                 "tests/nc/home_nc_words.py", "tests/geometry/home_arc_centres.py",
                 "tests/screen/home_type_ahead.py"):
        spec = importlib.util.spec_from_file_location(
            "home_rules_" + os.path.basename(path)[:-3], os.path.join(root, path))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        homes += module.HOMES
    return homes


def syntax_config(homes):
    watched = {}
    for home in homes:
        if isinstance(home, CallHome):
            for calls in home.calls:
                for name in calls.names:
                    watched[name] = sorted(set(watched.get(name, [])) | set(calls.args))
        if isinstance(home, GateHome):
            for name in home.word_writers:
                watched.setdefault(name, [])
    graph = {f for home in homes if isinstance(home, CallHome) and home.fence for f in home.fence[1]}
    return syntax.Config(watched, r"_writable$|^nc_value_problem$|^nc_value_refusal$|^nc_written_problem$",
                         graph)


class Finding:
    def __init__(self, home, file, line, place, what):
        self.home, self.file, self.line, self.place, self.what = home, file, line, place, what


class Judge:
    """Judges the homes over the facts of the syntax tree and the objects' symbols."""

    def __init__(self, root, homes, facts, read_by_source, objects, texts=None, cache=None):
        self.root = root
        self.cache = cache                      # a folder for what the objects were found to hold
        self.homes = homes
        self.facts = facts
        self.read_by_source = read_by_source    # source -> program files its parse read
        self.objects = objects                  # source -> object file
        self.texts = texts or {}                # path -> text standing in for the file
        self.findings = []
        self.notes = []
        self.lines_found = {}                   # (object, names) -> where it references them

    # -- helpers

    def line_text(self, path, line):
        text = self.texts.get(path)
        if text is None:
            try:
                with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                return ""
            self.texts[path] = text
        lines = text.split("\n")
        return lines[line - 1].strip() if 0 < line <= len(lines) else ""

    @staticmethod
    def allowed_place(home, file, place, used):
        for i, entry in enumerate(home.allowed):
            if entry.file == file and entry.place == place:
                used.add(i)
                return True
        return False

    def finish(self, home, used, check_stale):
        for i, entry in enumerate(home.allowed):
            if not entry.why.strip():
                self.findings.append(Finding(home.name, entry.rule_file, entry.rule_line, entry.place,
                                             "an allowed place (%s) without its reason" % entry.file))
            elif check_stale and i not in used:
                self.findings.append(Finding(home.name, entry.rule_file, entry.rule_line, entry.place,
                                             "allowed (%s), but no longer does what the home "
                                             "keeps: take it out of the list" % entry.file))

    # -- call homes

    def judge_calls(self, home, check_stale):
        used = set()
        explained = {}   # (source file of a fact, calls index) -> True
        for index, calls in enumerate(home.calls):
            for fact in self.facts:
                if fact["kind"] not in ("call", "ref") or fact["name"] not in calls.names:
                    continue
                pattern = home.signature.get(fact["name"])
                if pattern and not re.search(pattern, fact.get("signature", "")):
                    continue
                explained[(fact["file"], index)] = True
                if fact["kind"] == "call" and calls.writes is not None:
                    values = dict(zip(calls.args, fact.get("args") or []))
                    if not calls.writes(values, fact["name"]):
                        continue
                if self.allowed_place(home, fact["file"], fact["place"], used):
                    continue
                how = calls.what if fact["kind"] == "call" else calls.what + " (named, not called)"
                self.findings.append(Finding(home.name, fact["file"], fact["line"], fact["place"], how))
        # The objects: every reference to one of the calls must stand where the syntax tree shows
        # the call (in the same function), or in an allowed function of the file; a file with an
        # allowed place is held so at every other place. One the syntax tree does not show is
        # named by the line table; where the line table does not tell (a reference from data,
        # a table of functions), by the first line of the source that names it.
        for source, refs in self.objects_refs.items():
            read = set(self.read_by_source.get(source, [])) | {source}
            for index, calls in enumerate(home.calls):
                hits = calls.hits(refs)
                if not hits:
                    continue
                shown = [f for f in self.facts if f["kind"] in ("call", "ref") and
                         f["name"] in calls.names and f["file"] in read]
                lines = self.reference_lines(self.objects[source], {(n, p) for n, p, _ in hits})
                for n, p, raw in hits:
                    places = lines.get((n, p)) or [("", 0, "")]
                    # The optimiser may give a call the line of the code it was inlined into: a
                    # call the syntax tree shows that no reference's place matches stands for
                    # one reference placed elsewhere in its file, one for one.
                    matched = {id(f) for f in shown for file, line, function in places
                               if f["file"] == file and (f["place"] == function or f["line"] == line)}
                    spare = {}
                    for f in shown:
                        if id(f) not in matched and f["kind"] == "call":
                            spare[f["file"]] = spare.get(f["file"], 0) + 1
                    taken = set()  # the places that stand for a spare call (a call's hot and
                                   # cold parts are two references at one place)

                    def spare_call(file, place):
                        if place in taken:
                            return True
                        if spare.get(file, 0) > 0:
                            spare[file] -= 1
                            taken.add(place)
                            return True
                        return False
                    for file, line, function in places:
                        if file:
                            # The same function, the same line, or the first line of the
                            # function the syntax tree shows it in (where the line table puts
                            # what the optimiser moved to the function's start).
                            if any(f["file"] == file and (f["place"] == function or f["line"] == line or
                                                          f.get("function") == "%s:%d" % (file, line))
                                   for f in shown):
                                continue  # the syntax tree shows it there, and judges it
                            if self.allowed_place(home, file, function, used):
                                continue
                        elif any(f["kind"] == "ref" for f in shown) or \
                                (function and any(f["place"] == symbol_view.enclosing_function(function)
                                                  for f in shown)) or \
                                (not symbol_view.in_library(function) and
                                 spare_call(source, (source, 0, function))):
                            continue  # shown named as data, in the function that holds it, or
                                      # a call shown in the file (never for a reference from a
                                      # library template the file instantiated: that call is
                                      # the template's, which the syntax tree does not show)
                        else:
                            line, function = self.named_place(source, n, function)
                            file = source
                        self.findings.append(Finding(
                            home.name, file, line, function,
                            "%s: its object references %s where the syntax tree shows no such "
                            "call" % (calls.what, raw)))
        self.finish(home, used, check_stale)

    def defined_at(self, files, name):
        """(file, line) of the function's definition among the files, as the syntax tree shows
        its facts, else as its text names it first; the first file's line 1 when neither does."""
        for fact in self.facts:
            if fact.get("file") in files and fact.get("place") == name and fact.get("line"):
                return fact["file"], fact["line"]
        for path in files:
            line, _ = self.named_place(path, name)
            if self.line_text(path, line) and re.search(r"\b%s\b" % re.escape(name), self.line_text(path, line)):
                return path, line
        return files[0], 1

    def named_place(self, source, name, holder=""):
        """(line, function) of the first line of the source that names the symbol or the library
        function that holds the reference (std::basic_ofstream as ofstream, the template
        std::istream_iterator<double>::_M_read as istream_iterator); (1, "") when its text names
        neither."""
        words = []
        for qualified in (name, symbol_view.split_symbol(holder)[0] if holder else ""):
            for part in reversed(qualified.split("::")):
                if part.startswith("basic_"):
                    part = part[len("basic_"):]
                if re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", part) and not part.startswith("_") and \
                        part not in ("std", "operator", "__gnu_cxx", "__detail"):
                    words.append(part)
        self.line_text(source, 1)
        text = self.texts.get(source, "")
        for word in words:
            for number, content in enumerate(text.split("\n"), 1):
                if re.search(r"\b%s\b" % re.escape(word), content):
                    return number, self.function_at(source, number)
        return 1, ""

    def function_at(self, source, line):
        """The function the syntax tree shows nearest before the line of the source."""
        best = (0, "")
        for fact in self.facts:
            if fact.get("file") == source and fact.get("place") and best[0] < fact.get("line", 0) <= line:
                best = (fact["line"], fact["place"])
        return best[1]

    def look_up_reference_lines(self, jobs):
        """Where each object references the calls of each call home, looked up before the homes
        are judged: each object is linked, disassembled and symbolized by outside tools, a
        second of waiting on them, so the objects are looked at side by side, `jobs` at a time
        (each object's questions in turn, since its placed program serves them all)."""
        asked = {}
        for home in self.homes:
            if not isinstance(home, CallHome):
                continue
            for source, refs in self.objects_refs.items():
                for calls in home.calls:
                    hits = calls.hits(refs)
                    if hits:
                        asked.setdefault(self.objects[source], set()).add(
                            frozenset((n, p) for n, p, _ in hits))

        def look(obj):
            return [(names, self.reference_lines(obj, names)) for names in asked[obj]]
        with ThreadPoolExecutor(max(1, jobs)) as pool:
            for obj, answers in zip(sorted(asked), pool.map(look, sorted(asked))):
                for names, found in answers:
                    self.lines_found[(obj, names)] = found

    def reference_lines(self, obj, names):
        """Where the object references the names, kept in the build folder by the object's
        bytes: an object is looked at again only when it was compiled again."""
        import hashlib
        import json
        known = self.lines_found.get((obj, frozenset(names)))
        if known is not None:
            return known
        with open(obj, "rb") as f:
            key = hashlib.sha1(f.read() + json.dumps(sorted(names)).encode()).hexdigest()
        store = os.path.join(self.cache, "lines") if self.cache else None
        entry = os.path.join(store, key + ".json") if store else None
        if entry and os.path.exists(entry):
            with open(entry, encoding="utf-8") as f:
                return {tuple(json.loads(k)): [tuple(v) for v in places]
                        for k, places in json.load(f).items()}
        found = symbol_view.reference_lines(obj, names, self.root, self.is_program_file)
        if store:
            os.makedirs(store, exist_ok=True)
            # Written whole under a name of its own, then put in place: two objects of the same
            # bytes may be looked at side by side.
            kept = "%s.%d.%d" % (entry, os.getpid(), threading.get_ident())
            with open(kept, "w", encoding="utf-8") as f:
                json.dump({json.dumps(list(k)): v for k, v in found.items()}, f)
            os.replace(kept, entry)
        return found

    def judge_fence(self, home):
        source_name, home_files, entries = home.fence
        source = next(h for h in self.homes if h.name == source_name)
        direct = set()
        for fact in self.facts:
            if fact["kind"] != "call" or fact["file"] not in home_files:
                continue
            for calls in source.calls:
                if fact["name"] not in calls.names:
                    continue
                values = dict(zip(calls.args, fact.get("args") or []))
                if calls.writes is None or calls.writes(values, fact["name"]):
                    direct.add(fact["place"])
        graph, defined = {}, set()
        for fact in self.facts:
            if fact["kind"] == "edge" and fact["file"] in home_files:
                graph.setdefault(fact["place"], set()).add(fact["callee"])
        for path in home_files:
            obj = self.objects.get(path)
            if obj is not None:
                defined |= {n for n in symbol_view.object_definitions(obj) if "{anonymous}" not in n}
        writers = set(direct)
        grown = True
        while grown:
            grown = False
            for function, callees in graph.items():
                if function not in writers and callees & writers:
                    writers.add(function)
                    grown = True
        fenced = {name for calls in home.calls for name in calls.names}
        open_names = {e.place for e in entries}
        for entry in entries:
            if not entry.why.strip():
                self.findings.append(Finding(home.name, entry.rule_file, entry.rule_line, entry.place,
                                             "an entry of the one save (%s) without its reason" %
                                             entry.file))
        for name in sorted(n.split("::")[-1] for n in defined):
            if name in writers and name not in fenced and name not in open_names and \
                    "::" not in name and not name.startswith("operator"):
                file, line = self.defined_at(home_files, name)
                self.findings.append(Finding(
                    home.name, file, line, name,
                    "a function of the save's home that writes, moves or removes files: fence "
                    "it among the home's writers, or name it as an entry every folder may call"))

    def is_program_file(self, path):
        rel = os.path.relpath(path, self.root)
        return not rel.startswith("..") and os.path.exists(os.path.join(self.root, rel)) and \
            not rel.startswith("build")

    # -- value homes

    def judge_values(self, home, check_stale):
        used = set()
        for fact in self.facts:
            if fact["kind"] != home.kind:
                continue
            if self.allowed_place(home, fact["file"], fact["place"], used):
                continue
            what = fact.get("how") or ("the unit factor %g" % fact["value"] if "value" in fact else "")
            self.findings.append(Finding(home.name, fact["file"], fact["line"], fact["place"], what))
        self.finish(home, used, check_stale)

    def judge_gate(self, home, check_stale):
        used = set()
        asked = {}
        for fact in self.facts:
            if fact["kind"] == "gate":
                asked.setdefault(fact["function"], []).append((fact["line"], fact["column"]))
        for fact in self.facts:
            is_word = fact["kind"] == "word" or (fact["kind"] == "call" and
                                                 fact["name"] in home.word_writers)
            if not is_word or not fact["function"] or (fact["file"], fact["place"]) not in home.judged:
                continue
            here = (fact["line"], fact["column"])
            if any(a <= here for a in asked.get(fact["function"], [])):
                continue
            if self.allowed_place(home, fact["file"], fact["place"], used):
                continue
            self.findings.append(Finding(home.name, fact["file"], fact["line"], fact["place"],
                                         "an NC word written without asking the value gate first"))
        self.finish(home, used, check_stale)

    def judge_united_calls(self):
        """A call a home holds defined in an object of several program files (a unity source of
        the build): the group's other files call it inside the object, where no reference shows
        among the object's symbols, so their calls would be judged by the syntax tree alone. Named
        at its definition, with the home that holds it; its folder is to be compiled a file an
        object."""
        wanted = {}
        for home in self.homes:
            if isinstance(home, CallHome):
                for calls in home.calls:
                    for name, _, _ in calls.symbols:
                        if not name.startswith(("std::", "__gnu_cxx::", "__cxxabiv1::")):
                            wanted.setdefault(name, home)
        for source, obj in sorted(self.objects.items()):
            if not build_view.UNITY_SOURCE.search("/" + source):
                continue
            held = []
            with open(os.path.join(self.root, source), encoding="utf-8", errors="replace") as f:
                for line in f:
                    found = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if found and self.is_program_file(found.group(1)):
                        held.append(os.path.relpath(found.group(1), self.root))
            if not held:
                continue
            for name in sorted(symbol_view.object_definitions(obj, kinds="T")):
                home = wanted.get(name)
                if home is None:
                    continue
                short = name.split("::")[-1]
                file, line = self.defined_at(held, short)
                self.findings.append(Finding(
                    home.name, file, line, short,
                    "a call this home holds, defined in a file compiled in a group with others: "
                    "their calls to it do not show among the group object's references; leave "
                    "its folder out of BRENVIK_UNITED_FOLDERS (cmake/BrenvikBuild.cmake)"))

    def run(self, check_stale=True, jobs=1):
        self.objects_refs = {}
        if self.objects:
            by_object = symbol_view.object_references(sorted(set(self.objects.values())))
            symbol_view.read_definitions(sorted(set(self.objects.values())))
            for source, obj in self.objects.items():
                self.objects_refs[source] = by_object.get(obj, set())
            self.look_up_reference_lines(jobs)
            if check_stale:
                self.judge_united_calls()
        for home in self.homes:
            if isinstance(home, CallHome):
                self.judge_calls(home, check_stale)
                if home.fence is not None and check_stale:
                    self.judge_fence(home)
            elif isinstance(home, ValueHome):
                self.judge_values(home, check_stale)
            elif isinstance(home, GateHome):
                self.judge_gate(home, check_stale)
        return self.findings

    def report(self):
        lines, seen = [], set()
        by_home = {}
        for f in sorted(self.findings, key=lambda f: (f.home, f.file, f.line)):
            key = (f.home, f.file, f.line, f.place, f.what)
            if key in seen:
                continue
            seen.add(key)
            by_home.setdefault(f.home, []).append(
                "%s:%d: in %s: %s  [%s]" % (f.file, f.line, f.place or "?",
                                            self.line_text(f.file, f.line) if f.line else "", f.what))
        for home in self.homes:
            if home.name in by_home:
                lines.append("%s: %s" % (home.name, home.advice))
                lines += ["  " + l for l in by_home[home.name]]
        return "\n".join(lines)
