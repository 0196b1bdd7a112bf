"""The program's syntax tree as a C++ parser builds it (libclang, Debian's python3-clang), read
once for every home whose rule is about values or fields: each source of the build is parsed
with its own compile command, names resolved, macros expanded, implicit conversions and
template arguments worked out, and one walk over the program's own code (its sources and
headers, no system header) collects the facts the rules judge:

  call    a call of a watched function (any spelling: through an alias, a using-declaration, a
          macro, a template), with the arguments the rule asks for worked out where they are
          constants; "ref" when the function is named without being called (its address taken
          or handed on, where no call can be seen)
  gate    a call of the value gate, for "asked before it writes"
  unit    a product of constants that is the unit factor (25.4 and its powers of ten, and their
          inverses), however they are written (a literal, a named constant, a table's entry, a
          sum, a bit pattern, a std::ratio) or spread over a chain of '*' and '/'
  tool    a change of a tool number: assigned, stepped, bound to a reference or handed to a
          function that takes it by reference (std::swap, std::exchange, std::tie), its address
          or its block's bytes written, its block reached through a byte pointer (a cast of a
          pointer to a block to any other writable pointer), or a whole block made in place and
          assigned
  digit   a digit's value worked out by hand (c - '0', c ^ '0'): the heart of a number reader
  drain   the event queue read empty: a loop that takes codes and keeps none (its body empty,
          or the taking call's value thrown away)
  word    an NC word written outside a word writer: a letter before a conversion in a format,
          a letter handed to %c or %s just before a number, or a letter appended to text or a
          stream (by +, +=, append, push_back, <<) before a value or on its own
  own     a name a program file keeps to itself (a function, variable or type of internal
          linkage, or a type or alias in an unnamed namespace), declared at namespace scope of
          the file: where files are compiled together such a name must not meet another file's

Each fact carries its file and line (of the place the reader sees: a macro's use, not its body),
the function it stands in (outside functions, the declared name) and the function's own place,
so that "earlier in the same function" can be told.

The walk's results are kept per source in the build folder, keyed by the text of the source and
of every program header it read, so that a second run parses only what changed.
"""
import ctypes
import hashlib
import json
import math
import os
import re
import shutil
import subprocess
import sys
import time

import clang.cindex as ci

K = ci.CursorKind
T = ci.TypeKind

# Kinds the library knows and its Python binding does not name (__builtin_bit_cast, 280, among
# them) stand as kinds without a name, so that a walk meets them as any other node.
for _id in range(1024):
    if _id >= len(K._kinds) or K._kinds[_id] is None:
        K(_id)

# ---- constant evaluation (libclang has it; the Python binding of Debian 12 does not expose it)

_EVAL_READY = False


def _prepare_evaluation():
    global _EVAL_READY
    if _EVAL_READY:
        return
    lib = ci.conf.lib
    lib.clang_Cursor_Evaluate.argtypes = [ci.Cursor]
    lib.clang_Cursor_Evaluate.restype = ctypes.c_void_p
    for name, result in (("clang_EvalResult_getKind", ctypes.c_int),
                         ("clang_EvalResult_getAsDouble", ctypes.c_double),
                         ("clang_EvalResult_getAsLongLong", ctypes.c_longlong),
                         ("clang_EvalResult_isUnsignedInt", ctypes.c_uint),
                         ("clang_EvalResult_getAsUnsigned", ctypes.c_ulonglong),
                         ("clang_EvalResult_getAsStr", ctypes.c_char_p)):
        getattr(lib, name).argtypes = [ctypes.c_void_p]
        getattr(lib, name).restype = result
    lib.clang_EvalResult_dispose.argtypes = [ctypes.c_void_p]
    lib.clang_EvalResult_dispose.restype = None
    _EVAL_READY = True


def evaluate(cursor):
    """The value of a constant expression: an int, a float or a str (a string literal's bytes
    as Latin-1), or None."""
    lib = ci.conf.lib
    result = lib.clang_Cursor_Evaluate(cursor)
    if not result:
        return None
    try:
        kind = lib.clang_EvalResult_getKind(result)
        if kind == 1:
            if lib.clang_EvalResult_isUnsignedInt(result):
                return int(lib.clang_EvalResult_getAsUnsigned(result))
            return int(lib.clang_EvalResult_getAsLongLong(result))
        if kind == 2:
            return float(lib.clang_EvalResult_getAsDouble(result))
        if kind == 4:
            raw = lib.clang_EvalResult_getAsStr(result)
            return raw.decode("latin-1") if raw is not None else None
        return None
    finally:
        lib.clang_EvalResult_dispose(result)


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b", "f": "\f",
           "v": "\v", "\\": "\\", "'": "'", '"': '"', "?": "?"}


def string_value(cursor):
    """A string literal's text: the parser's spelling of it (its pieces joined, a macro's use
    expanded) with the escapes read."""
    spelling = cursor.spelling
    start = spelling.find('"')
    if start < 0 or not spelling.endswith('"'):
        return None
    body = spelling[start + 1:-1]
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 >= len(body):
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(chr(int(body[i + 2:j] or "0", 16) & 0xFF))
            i = j
        elif n in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(chr(int(body[i + 1:j], 8) & 0xFF))
            i = j
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return "".join(out)


# ---- what the rules look for

# 25.4 and its powers of ten (2.54 centimetres, 0.0254 metres), and their inverses, to the
# rounding a literal may have been written with.
def is_unit_factor(value):
    if not isinstance(value, (int, float)) or not value > 0 or math.isinf(value):
        return False
    for power in range(-4, 5):
        factor = 25.4 * 10.0 ** power
        for target in (factor, 1.0 / factor):
            if abs(value - target) <= 5e-5 * target:
                return True
    return False


def is_unit_factor_bits(value):
    """Whether a whole number is the bit pattern of the unit factor as a double or a float."""
    import struct
    if not isinstance(value, int) or value < (1 << 24):
        return False
    found = []
    if value < (1 << 32):
        found.append(struct.unpack("<f", struct.pack("<I", value))[0])
    if value < (1 << 64):
        found.append(struct.unpack("<d", struct.pack("<Q", value))[0])
    return any(is_unit_factor(v) for v in found)


# A std::ratio in a type's spelling: its numerator and denominator.
RATIO = re.compile(r"\bratio<(-?\d+)L*, (-?\d+)L*>")


def unit_ratio(type_spelling):
    for found in RATIO.finditer(type_spelling or ""):
        num, den = int(found.group(1)), int(found.group(2))
        if den != 0 and is_unit_factor(num / den):
            return num, den
    return None


# The calls that take a code out of the event queue (or the window system's queue under it).
EVENT_TAKERS = {"poll_input_code", "wait_input_code", "read_field_code", "SDL_PollEvent",
                "SDL_WaitEvent", "SDL_WaitEventTimeout"}
LOOPS = {K.WHILE_STMT, K.DO_STMT, K.FOR_STMT}
INTEGERS = {T.LONG, T.ULONG, T.LONGLONG, T.ULONGLONG, T.INT, T.UINT, T.INT128, T.UINT128}
# The char types a digit is read from.
CHARS = {T.CHAR_S, T.CHAR_U, T.SCHAR, T.UCHAR}


# One printf conversion: its position ("1$"), flags, width, precision, length and letter.
CONVERSION = re.compile(r"%(?:(\d+)\$)?[-+ #0']*(?:\d+|\*(?:\d+\$)?)?(?:\.(?:\d+|\*(?:\d+\$)?)?)?"
                        r"(?:hh|h|ll|l|L|q|j|z|Z|t)?([diouxXeEfFgGaAcspn%])")
NUMERIC = set("diouxXeEfFgGaA")
# A word letter (one or two capitals, not part of a longer word) right before a conversion.
WORD_FORMAT = re.compile(r"(?:^|[^A-Za-z%])[A-Z]{1,2}" + CONVERSION.pattern[:-len("%])")] + "])")
# A word of a sentence: two letters or more, one of them small ("Sheet", "is", "Tool").
PROSE_WORD = re.compile(r"^[A-Za-z]*[a-z][A-Za-z]*$")


def is_word_format(text):
    """Whether a format writes an NC word: a word letter right before a conversion, unless the
    letter follows a word of a sentence, as in a message that names a sheet or a tool ("Sheet
    A%d", "Tool T%d is not in the tool list"): a program's word follows a number, another word
    or nothing."""
    for found in WORD_FORMAT.finditer(text):
        before = text[:found.start() + (0 if text[found.start():found.start() + 1].isupper() else 1)]
        tokens = before.split()
        if not tokens or not PROSE_WORD.match(tokens[-1]):
            return True
    return False


# A text that ends in a word letter: "X", "G1 X", "PU".
LETTER_END = re.compile(r"(?:^|[^A-Za-z])[A-Z]{1,2}$")
ONE_LETTER_END = re.compile(r"(?:^|\s)[A-Z]$")

# The printf family: the index of the format among the arguments.
FORMAT_CALLS = {"snprintf": 2, "sprintf": 1, "fprintf": 1, "printf": 0, "dprintf": 1,
                "vsnprintf": 2, "vsprintf": 1, "vfprintf": 1, "vprintf": 0, "asprintf": 1,
                "vasprintf": 1, "__builtin_snprintf": 2, "__builtin_sprintf": 1}
# What appends to a text or a stream.
APPENDERS = {"operator+", "operator+=", "append", "push_back", "operator<<", "insert"}
# Where bytes are written: the index of the destination among the arguments.
BYTE_WRITERS = {"memcpy": 0, "memmove": 0, "memset": 0, "std::copy": 2, "std::copy_n": 2,
                "std::copy_backward": 2, "std::fill": 0, "std::fill_n": 0, "std::memcpy": 0,
                "std::memmove": 0, "std::memset": 0, "fread": 0, "read": 1, "pread": 1,
                "__builtin_memcpy": 0, "__builtin_memmove": 0, "__builtin_memset": 0}

FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION,
             K.FUNCTION_TEMPLATE}
SCOPES = {K.NAMESPACE, K.LINKAGE_SPEC, K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL,
          K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION, K.UNEXPOSED_DECL}
# What a name a file keeps to itself names, by the kind of its declaration.
OWN_KINDS = {K.FUNCTION_DECL: "function", K.FUNCTION_TEMPLATE: "function",
             K.VAR_DECL: "variable", K.CLASS_DECL: "type", K.STRUCT_DECL: "type",
             K.UNION_DECL: "type", K.ENUM_DECL: "type", K.CLASS_TEMPLATE: "type",
             K.TYPEDEF_DECL: "type", K.TYPE_ALIAS_DECL: "type",
             K.TYPE_ALIAS_TEMPLATE_DECL: "type"}
PROGRAM_FILE_ENDINGS = (".cpp", ".cc", ".cxx")
SKIPPED = {K.ENUM_DECL, K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL, K.TYPE_ALIAS_TEMPLATE_DECL,
           K.USING_DECLARATION, K.USING_DIRECTIVE, K.NAMESPACE_ALIAS, K.STATIC_ASSERT,
           K.TYPE_REF, K.TEMPLATE_REF, K.NAMESPACE_REF, K.FRIEND_DECL, K.TEMPLATE_TYPE_PARAMETER,
           K.CXX_ACCESS_SPEC_DECL}
WRAPPERS = {K.UNEXPOSED_EXPR, K.PAREN_EXPR}
CASTS = {K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR, K.CXX_FUNCTIONAL_CAST_EXPR,
         K.CXX_CONST_CAST_EXPR, K.CXX_REINTERPRET_CAST_EXPR}
LITERALS = {K.INTEGER_LITERAL, K.FLOATING_LITERAL, K.CHARACTER_LITERAL}
ARITHMETIC = WRAPPERS | CASTS | LITERALS | {K.BINARY_OPERATOR, K.UNARY_OPERATOR}
FLOATING = {T.FLOAT, T.DOUBLE, T.LONGDOUBLE}
# Namespaces a library keeps its names in without their being part of the name as written.
INLINE_NAMESPACES = {"__cxx11", "_V2", "__1", "__gnu_cxx_ldbl128"}


class Config:
    """What the rules ask the walk to collect: the watched functions by qualified name, each with
    the indices of the arguments to work out, and the names of the value gate's questions."""

    def __init__(self, watched, gate_pattern, graph_files=()):
        self.watched = dict(watched)
        self.last_parts = {name.split("::")[-1] for name in self.watched}
        self.gate = re.compile(gate_pattern)
        # Sources whose calls of the program's own functions are kept ("edge"), for a home
        # that works out which of its functions write.
        self.graph_files = set(graph_files)

    def digest(self):
        text = json.dumps([sorted((k, list(v)) for k, v in self.watched.items()), self.gate.pattern,
                           sorted(self.graph_files)])
        return hashlib.sha1(text.encode()).hexdigest()


def strip(cursor):
    """The expression under parentheses and implicit conversions."""
    while cursor.kind in WRAPPERS:
        kids = list(cursor.get_children())
        if len(kids) != 1:
            break
        cursor = kids[0]
    return cursor


def strip_casts(cursor):
    """The expression under parentheses, implicit and written conversions."""
    while cursor.kind in WRAPPERS or cursor.kind in CASTS:
        kids = [k for k in cursor.get_children() if k.kind not in (K.TYPE_REF, K.NAMESPACE_REF,
                                                                    K.TEMPLATE_REF)]
        if len(kids) != 1:
            break
        cursor = kids[0]
    return cursor


def is_floating(cursor):
    try:
        return cursor.type.get_canonical().kind in FLOATING
    except Exception:  # a type libclang does not name
        return False


def literal_only(cursor):
    """Whether an expression is made of literals, arithmetic and conversions alone."""
    if cursor.kind in LITERALS:
        return True
    if cursor.kind not in ARITHMETIC:
        return False
    kids = [k for k in cursor.get_children() if k.kind not in (K.TYPE_REF, K.NAMESPACE_REF)]
    return bool(kids) and all(literal_only(k) for k in kids)


class Walker:
    """One walk over a translation unit's program code."""

    def __init__(self, tu, root, folders, config, skip=()):
        self.tu = tu
        self.skip = set(skip)       # headers walked already for another source
        self.walked = set()         # the headers this walk went through
        self.root = root
        self.folders = set(folders)
        self.config = config
        self.facts = []
        self.seen = set()
        self.consumed = set()       # callees whose call was recorded
        self.chained = set()        # nodes of a '*' '/' chain already judged
        self.appended_into = set()  # appenders whose result another appender extends
        self.names = {}             # referenced cursor -> qualified name
        self.program_files = {}     # absolute name -> relative path or None
        self.tool_records = {}      # record declaration -> whether it holds a tool number

    # -- places

    def program_path(self, name):
        found = self.program_files.get(name)
        if found is None and name not in self.program_files:
            rel = os.path.relpath(name, self.root).replace(os.sep, "/")
            found = rel if not rel.startswith("..") and rel.split("/")[0] in self.folders else None
            self.program_files[name] = found
        return found

    def where(self, cursor):
        loc = cursor.location
        if loc.file is None:
            return None, 0, 0
        return self.program_path(loc.file.name), loc.line, loc.column

    def add(self, kind, cursor, context, **detail):
        path, line, column = self.where(cursor)
        if path is None:
            return
        key = (kind, path, line, column, json.dumps(detail, sort_keys=True))
        if key in self.seen:
            return
        self.seen.add(key)
        fact = {"kind": kind, "file": path, "line": line, "column": column,
                "place": context[0], "function": context[1]}
        fact.update(detail)
        self.facts.append(fact)

    def qualified(self, decl):
        key = decl.hash
        name = self.names.get(key)
        if name is None:
            parts = []
            cursor = decl
            while cursor is not None and cursor.kind != K.TRANSLATION_UNIT:
                spelling = cursor.spelling or ""
                spelling = spelling.split("<")[0] if not spelling.startswith("operator") else spelling
                if cursor.kind == K.NAMESPACE and not spelling:
                    parts.append("{anonymous}")
                elif cursor.kind in (K.LINKAGE_SPEC, K.UNEXPOSED_DECL) or not spelling or \
                        (cursor.kind == K.NAMESPACE and spelling in INLINE_NAMESPACES):
                    pass  # extern "C" { }, and a library's inline namespace
                else:
                    parts.append(spelling)
                cursor = cursor.semantic_parent
            name = "::".join(reversed(parts))
            self.names[key] = name
        return name

    # -- the walk

    def run(self):
        main = self.program_path(self.tu.spelling)
        for cursor in self.tu.cursor.get_children():
            f = cursor.location.file
            path = self.program_path(f.name) if f is not None else None
            if path is None or path in self.skip:
                continue
            if path != main:
                self.walked.add(path)
            if path.endswith(PROGRAM_FILE_ENDINGS):
                self.own_names(cursor, False)
            self.declaration(cursor, ("", ""))

    def own_names(self, cursor, unnamed):
        """The names a program file keeps to itself, at namespace scope, as "own" facts (the name
        with its unnamed namespaces left out: the name a call in the group looks up)."""
        kind = cursor.kind
        if kind in (K.NAMESPACE, K.LINKAGE_SPEC):
            inner = unnamed or (kind == K.NAMESPACE and not cursor.spelling)
            for kid in cursor.get_children():
                self.own_names(kid, inner)
            return
        if not cursor.spelling or kind not in OWN_KINDS:
            return
        internal = cursor.linkage == ci.LinkageKind.INTERNAL
        if not internal and not (unnamed and OWN_KINDS[kind] == "type"):
            return
        name = "::".join(p for p in self.qualified(cursor).split("::") if p != "{anonymous}")
        self.add("own", cursor, ("", ""), name=name, what=OWN_KINDS[kind])

    def declaration(self, cursor, context):
        kind = cursor.kind
        if kind in SKIPPED:
            if kind in (K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL):
                self.ratio_type(cursor, cursor.underlying_typedef_type, context)
            return
        if kind in FUNCTIONS:
            if not cursor.is_definition():
                return
            path, line, _ = self.where(cursor)
            inner = (cursor.spelling.split("<")[0], "%s:%d" % (path, line))
            for kid in cursor.get_children():
                self.node(kid, inner)
            return
        if kind in SCOPES:
            for kid in cursor.get_children():
                self.declaration(kid, context)
            return
        if kind in (K.VAR_DECL, K.FIELD_DECL) and not context[0]:
            path, line, _ = self.where(cursor)
            inner = (cursor.spelling, "%s:%d" % (path, line))
            self.node(cursor, inner)
            return
        self.node(cursor, context)

    def node(self, cursor, context):
        kind = cursor.kind
        if kind in SKIPPED:
            if kind in (K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL):
                self.ratio_type(cursor, cursor.underlying_typedef_type, context)
            return
        if kind in FUNCTIONS or kind in SCOPES:
            self.declaration(cursor, context)
            return
        kids = list(cursor.get_children())
        if kind in CASTS:
            self.byte_cast(cursor, kids, context)
        elif kind == K.UNEXPOSED_EXPR and len(kids) == 1:
            self.void_conversion(cursor, kids[0], context)
        elif kind in (K.VAR_DECL, K.FIELD_DECL):
            self.ratio_type(cursor, cursor.type, context)
        elif kind == K.INTEGER_LITERAL:
            value = evaluate(cursor)
            if is_unit_factor_bits(value):
                self.add("unit", cursor, context, value=value,
                         how="the unit factor's bit pattern %#x" % value)
        elif kind in LOOPS:
            self.drain_loop(cursor, kids, context)
        if kind == K.CALL_EXPR:
            self.call(cursor, kids, context)
        elif kind in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR, K.OVERLOADED_DECL_REF):
            self.reference(cursor, context)
        elif kind == K.FLOATING_LITERAL:
            value = evaluate(cursor)
            if is_unit_factor(value):
                self.add("unit", cursor, context, value=value)
        elif kind == K.BINARY_OPERATOR:
            self.binary(cursor, kids, context)
        elif kind == K.COMPOUND_ASSIGNMENT_OPERATOR:
            if kids and self.is_tool_number(strip(kids[0])):
                self.add("tool", kids[0], context, how="changed by a compound assignment")
        elif kind == K.UNARY_OPERATOR:
            self.unary(cursor, kids, context)
        elif kind == K.VAR_DECL:
            self.variable(cursor, kids, context)
        elif kind == K.STRING_LITERAL:
            value = string_value(cursor)
            if isinstance(value, str) and is_word_format(value):
                self.add("word", cursor, context, how="a word's format " + json.dumps(value))
        for kid in kids:
            self.node(kid, context)

    # -- calls

    def edge(self, cursor, decl, context):
        """A call of (or a reference to) one of the program's functions, where a home asks."""
        if not self.config.graph_files or not context[1] or \
                context[1].rsplit(":", 1)[0] not in self.config.graph_files:
            return
        loc = decl.location
        if loc.file is None or self.program_path(loc.file.name) is None:
            return
        self.add("edge", cursor, context, callee=decl.spelling.split("<")[0])

    def call(self, cursor, kids, context):
        decl = cursor.referenced
        if decl is None:
            return
        dk = decl.kind
        if dk in FUNCTIONS:
            self.edge(cursor, decl, context)
        if dk == K.CONSTRUCTOR:
            name = self.qualified(decl.semantic_parent) if decl.semantic_parent else ""
            last = name.split("::")[-1]
        elif dk in FUNCTIONS:
            last = decl.spelling.split("<")[0]
            name = None
        else:
            return
        spelling = decl.spelling
        if self.config.gate.search(spelling):
            self.add("gate", cursor, context, name=spelling)
        watched = last in self.config.last_parts
        if watched or last in FORMAT_CALLS or last in BYTE_WRITERS or last.startswith("mem") or \
                spelling in APPENDERS or spelling == "operator=" or dk == K.CONSTRUCTOR or \
                last in ("copy", "copy_n", "copy_backward", "fill", "fill_n"):
            if name is None:
                name = self.qualified(decl)
        else:
            name = ""
        args = None
        if watched and name in self.config.watched:
            args = list(cursor.get_arguments())
            values = []
            for index in self.config.watched[name]:
                values.append(self.argument_value(args, index))
            self.add("call", cursor, context, name=name, args=values, signature=decl.displayname)
            for kid in kids:
                ref = strip(kid)
                if ref.kind in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR) and ref.referenced == decl:
                    self.consumed.add(ref.hash)
        if name and (name in FORMAT_CALLS or name.split("::")[-1] in FORMAT_CALLS):
            self.format_call(cursor, args if args is not None else list(cursor.get_arguments()),
                             FORMAT_CALLS[name.split("::")[-1]], context)
        if name in BYTE_WRITERS:
            self.byte_writer(cursor, args if args is not None else list(cursor.get_arguments()),
                             BYTE_WRITERS[name], name, context)
        if spelling in APPENDERS:
            self.appender(cursor, kids, context)
        if spelling == "operator=":
            self.block_assignment(cursor, decl, context)
        if dk in FUNCTIONS or dk == K.CONSTRUCTOR:
            self.by_reference(cursor, decl, args if args is not None else None, context)

    def argument_value(self, args, index):
        if index >= len(args):
            return "absent"
        arg = args[index]
        value = evaluate(arg)
        if value is None:
            inner = strip_casts(arg)
            if inner.kind in (K.CXX_BOOL_LITERAL_EXPR,):
                value = evaluate(inner)
        return value

    def reference(self, cursor, context):
        if cursor.hash in self.consumed:
            return
        if cursor.kind == K.OVERLOADED_DECL_REF:
            spelling = cursor.spelling
            if spelling in self.config.last_parts:
                for name in self.config.watched:
                    if name.split("::")[-1] == spelling:
                        self.add("ref", cursor, context, name=name)
            return
        decl = cursor.referenced
        if decl is None or decl.kind not in FUNCTIONS:
            return
        self.edge(cursor, decl, context)
        if decl.spelling.split("<")[0] not in self.config.last_parts:
            return
        name = self.qualified(decl)
        if name in self.config.watched:
            self.add("ref", cursor, context, name=name)

    # -- operators

    def operator(self, cursor, kids):
        """The operator of a binary expression: the token between its two operands."""
        if len(kids) != 2:
            return None
        start, end = kids[0].extent.end, kids[1].extent.start
        if (start.line, start.column) >= (end.line, end.column) and start.file and end.file:
            return None
        try:
            tokens = self.tu.get_tokens(extent=ci.SourceRange.from_locations(start, end))
            for token in tokens:
                if token.kind == ci.TokenKind.PUNCTUATION:
                    return token.spelling
        except Exception:
            return None
        return None

    def unary_operator(self, cursor):
        tokens = list(cursor.get_tokens())
        if not tokens:
            return None
        first, last = tokens[0].spelling, tokens[-1].spelling
        if first in ("++", "--", "&", "*", "-", "+", "!", "~"):
            return first
        if last in ("++", "--"):
            return last
        return None

    def digit_value(self, cursor, kids, context):
        """c - '0' or c ^ '0': a digit's value worked out by hand."""
        right = strip_casts(kids[1])
        if right.kind not in (K.CHARACTER_LITERAL, K.INTEGER_LITERAL) or evaluate(right) != ord("0"):
            return
        op = self.operator(cursor, kids)
        if op not in ("-", "^"):
            return
        left = strip(kids[0])
        while left.kind in CASTS or left.kind in WRAPPERS:
            inner = [k for k in left.get_children() if k.kind not in (K.TYPE_REF, K.NAMESPACE_REF)]
            if len(inner) != 1:
                break
            left = inner[0]
        try:
            char_typed = left.type.get_canonical().kind in CHARS
        except Exception:
            char_typed = False
        if right.kind == K.CHARACTER_LITERAL or char_typed:
            self.add("digit", cursor, context,
                     how="a digit's value worked out by hand (%s '0')" % op)

    def binary(self, cursor, kids, context):
        if len(kids) == 2:
            self.digit_value(cursor, kids, context)
        if len(kids) == 2 and self.is_tool_number(strip(kids[0])):
            op = self.operator(cursor, kids)
            if op == "=" or op is None:
                rhs = kids[1]
                cleared = literal_only(rhs) and evaluate(rhs) == 0
                if not cleared:
                    self.add("tool", kids[0], context, how="assigned")
        if cursor.hash not in self.chained and is_floating(cursor):
            self.chain(cursor, context)

    def chain(self, cursor, context):
        """The literal factors of a chain of '*' and '/' multiplied together, whatever stands
        between them; a literal expression alone is its own value."""
        leaves = []
        self.gather(cursor, False, leaves)
        product, literals, first = 1.0, 0, None
        for leaf, inverse in leaves:
            if not literal_only(leaf):
                value = self.named_constant(leaf)
                if value is None:
                    continue
                if is_unit_factor(value) and is_floating(leaf):
                    return  # the factor's home by name, or a constant named where it is made
            else:
                value = evaluate(leaf)
            if not isinstance(value, (int, float)) or value == 0:
                continue
            product = product / value if inverse else product * value
            literals += 1
            if first is None:
                first = leaf
        if literals >= 1 and first is not None and is_unit_factor(product):
            self.add("unit", first, context, value=product)

    def named_constant(self, leaf):
        """The value of a constant a chain names (a constant variable, a table's entry, a
        member of a std::ratio, a bit pattern made a number), or None."""
        node = strip_casts(leaf)
        if node.kind == K.DECL_REF_EXPR:
            decl = node.referenced
            if decl is None or decl.kind != K.VAR_DECL or not decl.type.is_const_qualified():
                return None
        elif node.kind not in (K.ARRAY_SUBSCRIPT_EXPR, K.CALL_EXPR, K.MEMBER_REF_EXPR):
            return None
        value = evaluate(leaf)
        return value if isinstance(value, (int, float)) and not isinstance(value, bool) else None

    def ratio_type(self, cursor, type_, context):
        try:
            spelling = type_.get_canonical().spelling
        except Exception:
            return
        found = unit_ratio(spelling)
        if found:
            self.add("unit", cursor, context, value=found[0] / found[1],
                     how="the unit factor as std::ratio<%d, %d>" % found)

    def gather(self, cursor, inverse, leaves):
        node = strip(cursor)
        if node.kind == K.BINARY_OPERATOR and is_floating(node):
            kids = list(node.get_children())
            op = self.operator(node, kids)
            if op in ("*", "/"):
                self.chained.add(node.hash)
                self.gather(kids[0], inverse, leaves)
                self.gather(kids[1], inverse ^ (op == "/"), leaves)
                return
            if literal_only(node):
                self.mark_chained(node)
        leaves.append((node, inverse))

    def mark_chained(self, node):
        if node.kind == K.BINARY_OPERATOR:
            self.chained.add(node.hash)
        for kid in node.get_children():
            self.mark_chained(kid)

    def unary(self, cursor, kids, context):
        if not kids:
            return
        operand = strip(kids[0])
        if not self.is_tool_number(operand):
            return
        op = self.unary_operator(cursor)
        if op in ("++", "--"):
            self.add("tool", operand, context, how="stepped")
        elif op == "&":
            self.add("tool", operand, context, how="its address taken")

    # -- tool numbers

    def is_tool_number(self, cursor):
        if cursor.kind != K.MEMBER_REF_EXPR or cursor.spelling != "tool_number":
            return False
        decl = cursor.referenced
        return decl is not None and decl.kind == K.FIELD_DECL

    def holds_tool_number(self, record_type, depth=0):
        """Whether a record (or an array of them) holds a tool number, in itself or a member."""
        t = record_type.get_canonical()
        while t.kind in (T.CONSTANTARRAY, T.INCOMPLETEARRAY):
            t = t.element_type.get_canonical()
        if t.kind != T.RECORD or depth > 4:
            return False
        decl = t.get_declaration()
        key = decl.hash
        if key in self.tool_records:
            return self.tool_records[key]
        self.tool_records[key] = False
        found = False
        for field in decl.get_children():
            if field.kind != K.FIELD_DECL:
                continue
            if field.spelling == "tool_number" or self.holds_tool_number(field.type, depth + 1):
                found = True
                break
        self.tool_records[key] = found
        return found

    def variable(self, cursor, kids, context):
        self.dependent_construction(cursor, kids, context)
        t = cursor.type
        if t.kind not in (T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            return
        if t.get_pointee().is_const_qualified():
            return
        for kid in kids:
            if self.is_tool_number(strip(kid)):
                self.add("tool", kid, context, how="bound to a reference that can change it")

    def dependent_construction(self, cursor, kids, context):
        """A variable of a watched class made from arguments a template leaves open (no
        constructor is chosen until the template is used): its arguments as they stand."""
        t = cursor.type.get_canonical()
        if t.kind != T.RECORD:
            return
        decl = t.get_declaration()
        if decl is None or decl.spelling.split("<")[0] not in self.config.last_parts:
            return
        name = self.qualified(decl)
        if name not in self.config.watched:
            return
        args = [k for k in kids if k.kind not in (K.TYPE_REF, K.NAMESPACE_REF, K.TEMPLATE_REF)]
        if any(strip(a).kind == K.CALL_EXPR and strip(a).referenced is not None and
               strip(a).referenced.kind == K.CONSTRUCTOR for a in args):
            return  # the constructor is known: its call is judged
        # The arguments stand in one list expression: "(p, std::ios::out)".
        inner = args
        if len(args) == 1 and strip(args[0]).kind == K.UNEXPOSED_EXPR:
            inner = list(strip(args[0]).get_children())
        values = [self.argument_value(inner, i) for i in self.config.watched[name]]
        self.add("call", cursor, context, name=name, args=values, signature="")

    def by_reference(self, cursor, decl, args, context):
        """A tool number handed to a parameter that can change it."""
        if args is None:
            args = list(cursor.get_arguments())
        candidates = [(i, a) for i, a in enumerate(args) if self.is_tool_number(self.unparen(a))]
        if not candidates:
            return
        parent = decl.semantic_parent
        if parent is not None and parent.spelling == "ListedToolNumber":
            return  # the number's own copy: the number it copies one of its makers made
        params = [p for p in decl.get_children() if p.kind == K.PARM_DECL]
        offset = 1 if decl.kind == K.CXX_METHOD and len(args) == len(params) + 1 else 0
        for index, arg in candidates:
            at = index - offset
            if at < 0 or at >= len(params):
                # past the named parameters: a variadic pack takes what it is given
                self.add("tool", arg, context, how="handed to " + decl.spelling)
                continue
            pt = params[at].type
            if pt.kind in (T.LVALUEREFERENCE, T.RVALUEREFERENCE) and \
                    not pt.get_pointee().is_const_qualified():
                self.add("tool", arg, context, how="handed to %s by reference" % decl.spelling)

    @staticmethod
    def unparen(cursor):
        while cursor.kind == K.PAREN_EXPR:
            kids = list(cursor.get_children())
            if len(kids) != 1:
                break
            cursor = kids[0]
        return cursor

    def byte_writer(self, cursor, args, at, name, context):
        if at >= len(args):
            return
        target = strip_casts(args[at])
        if target.kind == K.UNARY_OPERATOR:
            inner = list(target.get_children())
            if inner and self.is_tool_number(strip(inner[0])):
                self.add("tool", cursor, context, how="bytes written into it by " + name)
                return
        t = target.type.get_canonical()
        if t.kind == T.POINTER and self.holds_tool_number(t.get_pointee()):
            self.add("tool", cursor, context, how="bytes written into a tool block by " + name)
        elif t.kind in (T.CONSTANTARRAY, T.RECORD) and self.holds_tool_number(t):
            self.add("tool", cursor, context, how="bytes written into a tool block by " + name)

    def block_assignment(self, cursor, decl, context):
        """A whole block with a tool number made in place and assigned."""
        parent = decl.semantic_parent
        if parent is None or parent.kind not in (K.STRUCT_DECL, K.CLASS_DECL):
            return
        if not any(f.kind == K.FIELD_DECL and f.spelling == "tool_number" for f in parent.get_children()):
            return
        args = list(cursor.get_arguments())
        if not args:
            return
        source = strip_casts(args[-1])
        if self.copied_block(source):
            return  # a copy of another block, which brings that block's listed tool
        if source.kind == K.INIT_LIST_EXPR and not list(source.get_children()):
            return  # an empty block: no tool
        how = "a whole tool block made in place and assigned"
        if source.kind == K.CALL_EXPR and source.referenced is not None:
            how = "a whole tool block made by %s and assigned" % source.referenced.spelling
        self.add("tool", cursor, context, how=how)

    def copied_block(self, source):
        """Whether an expression names a block that is there already (a variable, a member, an
        entry, a pointer's target, or one of two such)."""
        source = strip_casts(source)
        if source.kind in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR, K.ARRAY_SUBSCRIPT_EXPR):
            return True
        if source.kind == K.UNARY_OPERATOR and self.unary_operator(source) == "*":
            return True
        if source.kind == K.CONDITIONAL_OPERATOR:
            branches = list(source.get_children())[1:]
            return bool(branches) and all(self.copied_block(b) for b in branches)
        return False

    def byte_cast(self, cursor, kids, context):
        """A pointer (or reference) to a block with a tool number cast to a writable pointer of
        another type: the block's bytes, and its number among them, within reach."""
        if cursor.kind == K.CXX_FUNCTIONAL_CAST_EXPR:
            return
        target = cursor.type.get_canonical()
        if target.kind in INTEGERS:
            # An address kept as a whole number comes back as any pointer at all.
            operands = [k for k in kids if k.kind not in (K.TYPE_REF, K.NAMESPACE_REF)]
            source = strip(operands[-1]).type.get_canonical() if operands else None
            if source is not None and source.kind == T.POINTER and \
                    not source.get_pointee().is_const_qualified() and \
                    self.holds_tool_number(source.get_pointee()):
                self.add("tool", cursor, context, how="its block's address kept as a whole number")
            return
        if target.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            pointee = target.get_pointee()
        elif cursor.kind in (K.CXX_REINTERPRET_CAST_EXPR, K.CSTYLE_CAST_EXPR):
            pointee = target  # a cast to a reference: the expression has the referred type
        else:
            return
        if pointee.is_const_qualified() or (pointee.kind in (T.CONSTANTARRAY, T.INCOMPLETEARRAY) and
                                            pointee.element_type.is_const_qualified()):
            return  # read, not written
        # The operand is the last child: an array bound in the written type comes before it.
        operands = [k for k in kids if k.kind not in (K.TYPE_REF, K.NAMESPACE_REF, K.TEMPLATE_REF)]
        if not operands:
            return
        source = strip(operands[-1]).type.get_canonical()
        if target.kind == T.POINTER:
            if source.kind != T.POINTER:
                return
            source = source.get_pointee().get_canonical()
        if not self.holds_tool_number(source):
            return
        if pointee.get_canonical().spelling.replace("const ", "") == source.spelling.replace("const ", ""):
            return  # the block as itself
        self.add("tool", cursor, context,
                 how="its block's bytes reached through a %s" % pointee.get_canonical().spelling)

    def void_conversion(self, cursor, operand, context):
        """A pointer to a block made a writable void pointer without a cast written: from there
        any cast reaches its bytes."""
        try:
            target = cursor.type.get_canonical()
            if target.kind != T.POINTER:
                return
            pointee = target.get_pointee().get_canonical()
            if pointee.kind != T.VOID or pointee.is_const_qualified():
                return
            source = operand.type.get_canonical()
        except Exception:
            return
        if source.kind == T.POINTER and self.holds_tool_number(source.get_pointee()):
            self.add("tool", cursor, context,
                     how="its block's address made a void pointer, on the way to its bytes")

    def takes_event(self, cursor):
        """The calls of the event queue's takers in an expression."""
        found = []
        stack = [cursor]
        while stack:
            node = stack.pop()
            if node.kind == K.CALL_EXPR and node.referenced is not None and \
                    node.referenced.spelling in EVENT_TAKERS:
                found.append(node)
            stack.extend(node.get_children())
        return found

    def drain_loop(self, cursor, kids, context):
        """A loop that reads the event queue empty: it takes codes in its condition or step and
        its body does nothing, or its body takes codes and throws them away."""
        if not kids:
            return
        body, head = (kids[0], kids[1:]) if cursor.kind == K.DO_STMT else (kids[-1], kids[:-1])
        empty = body.kind == K.NULL_STMT or (body.kind == K.COMPOUND_STMT and
                                              not list(body.get_children()))
        if empty:
            for part in head:
                for call in self.takes_event(part):
                    self.add("drain", call, context,
                             how="the event queue read empty by a loop that keeps nothing")
        statements = list(body.get_children()) if body.kind == K.COMPOUND_STMT else [body]
        for statement in statements:
            node = strip_casts(statement)
            if node.kind == K.IF_STMT:
                # if (!poll_input_code(0)) break; the code tested and thrown away
                parts = list(node.get_children())
                if len(parts) == 2 and (parts[1].kind == K.BREAK_STMT or (
                        parts[1].kind == K.COMPOUND_STMT and
                        [k.kind for k in parts[1].get_children()] == [K.BREAK_STMT])) and \
                        not any(k.kind in (K.VAR_DECL, K.DECL_STMT) for k in parts[0].walk_preorder()) \
                        and "=" not in [t.spelling for t in parts[0].get_tokens()]:
                    for call in self.takes_event(parts[0]):
                        self.add("drain", call, context,
                                 how="a code taken from the event queue, tested and thrown away")
                continue
            if node.kind == K.CALL_EXPR and node.referenced is not None and \
                    node.referenced.spelling in EVENT_TAKERS:
                self.add("drain", node, context,
                         how="a code taken from the event queue and thrown away in a loop")

    # -- NC words

    def letter(self, cursor, single=False):
        """Whether an operand is a word letter: a capital, a text ending in one (or two, as "PU"),
        an entry of a table of them or a constant that holds one."""
        node = strip_casts(cursor)
        if node.kind == K.CALL_EXPR and node.referenced is not None and \
                node.referenced.kind == K.CONSTRUCTOR:
            # std::string("G1 X"), std::string(1, 'X')
            return any(self.letter(a, single) for a in node.get_arguments())
        if node.kind == K.CHARACTER_LITERAL:
            value = evaluate(node)
            return isinstance(value, int) and ord("A") <= value <= ord("Z")
        if node.kind == K.STRING_LITERAL:
            value = string_value(node)
            pattern = ONE_LETTER_END if single else LETTER_END
            return isinstance(value, str) and pattern.search(value) is not None
        if node.kind == K.ARRAY_SUBSCRIPT_EXPR:
            kids = list(node.get_children())
            return bool(kids) and self.letter_table(strip_casts(kids[0]))
        if node.kind == K.DECL_REF_EXPR:
            decl = node.referenced
            if decl is not None and decl.kind == K.VAR_DECL and decl.type.is_const_qualified():
                for kid in decl.get_children():
                    if kid.kind not in (K.TYPE_REF, K.NAMESPACE_REF):
                        return self.letter(kid, single)
        return False

    def letter_state(self, cursor):
        """True for a word letter, False for a character known not to be one, None when the
        character is not known (a variable)."""
        node = strip_casts(cursor)
        if node.kind == K.CONDITIONAL_OPERATOR:
            states = [self.letter_state(k) for k in list(node.get_children())[1:]]
            return True if True in states else (False if states and all(x is False for x in states)
                                                else None)
        if self.letter(node):
            return True
        value = evaluate(node)
        if isinstance(value, int):
            return ord("A") <= value <= ord("Z")
        return None

    def letter_table(self, cursor):
        """Whether an array is a table of word letters ({'X', 'Y'}, "XYZ", {"X", "Y"})."""
        if cursor.kind != K.DECL_REF_EXPR or cursor.referenced is None:
            return False
        decl = cursor.referenced
        if decl.kind not in (K.VAR_DECL, K.FIELD_DECL):
            return False
        for kid in decl.get_children():
            init = strip_casts(kid)
            if init.kind == K.STRING_LITERAL:
                value = string_value(init)
                return isinstance(value, str) and bool(value) and \
                    all("A" <= c <= "Z" for c in value)
            if init.kind == K.INIT_LIST_EXPR:
                entries = list(init.get_children())
                return bool(entries) and all(self.letter(e) for e in entries)
        return False

    @staticmethod
    def is_literal(cursor):
        node = strip_casts(cursor)
        if node.kind == K.CALL_EXPR and node.referenced is not None and \
                node.referenced.kind == K.CONSTRUCTOR:
            args = list(node.get_arguments())
            return bool(args) and all(Walker.is_literal(a) for a in args)
        return node.kind in (K.STRING_LITERAL, K.CHARACTER_LITERAL, K.INTEGER_LITERAL,
                             K.FLOATING_LITERAL)

    def appender_parts(self, cursor):
        """(what is appended to, what is appended) of an appending call, or None."""
        spelling = cursor.referenced.spelling if cursor.referenced is not None else ""
        type_name = cursor.type.spelling
        if spelling == "operator<<":
            if "ostream" not in type_name and "stream" not in type_name:
                return None
        elif "basic_string" not in type_name and "string" not in type_name:
            return None
        args = list(cursor.get_arguments())
        kids = list(cursor.get_children())
        if spelling in ("operator+", "operator+=", "operator<<") and len(args) == 2:
            return args[0], args[1]
        if spelling in ("append", "push_back", "insert", "operator+=") and args and kids and \
                kids[0].kind == K.MEMBER_REF_EXPR:
            target = list(kids[0].get_children())
            return (target[0] if target else None), args[-1]
        if len(args) == 1 and len(kids) >= 2:
            return kids[0], args[0]
        return None

    def appended_last(self, cursor):
        """The last operand an appending expression appended, or the expression itself."""
        node = strip(cursor)
        if node.kind == K.CALL_EXPR and node.referenced is not None and \
                node.referenced.spelling in APPENDERS:
            parts = self.appender_parts(node)
            if parts is not None:
                return parts[1], True
        return node, False

    def appender(self, cursor, kids, context):
        parts = self.appender_parts(cursor)
        if parts is None:
            return
        target, appended = parts
        spelling = cursor.referenced.spelling
        before, chained = (None, False) if target is None else self.appended_last(target)
        if chained:
            self.appended_into.add(strip(target).hash)
        if (chained or spelling == "operator+") and before is not None and \
                self.letter(before) and not self.is_literal(appended):
            self.add("word", before, context, how="a word letter put before a value")
        # A letter that ends what is appended starts a word whose value comes later (line +=
        # 'X'; line += text;), unless it stands right after a value, as a unit's suffix does.
        after_value = before is not None and (chained or spelling == "operator+") and \
            not self.is_literal(before)
        if cursor.hash not in self.appended_into and not after_value and \
                self.letter(appended, single=True):
            self.add("word", appended, context, how="a word letter appended on its own")

    def format_call(self, cursor, args, at, context):
        if at >= len(args):
            return
        fmt_node = strip_casts(args[at])
        fmt = string_value(fmt_node) if fmt_node.kind == K.STRING_LITERAL else evaluate(args[at])
        if not isinstance(fmt, str):
            return
        conversions = []
        index = 0
        previous_end = None
        for found in CONVERSION.finditer(fmt):
            letter = found.group(2)
            if letter == "%":
                continue
            position = int(found.group(1)) - 1 if found.group(1) else index
            index = position + 1
            text_before = fmt[previous_end:found.start()] if previous_end is not None else None
            conversions.append((letter, position, text_before))
            previous_end = found.end()
        for (letter, position, _), (next_letter, _, between) in zip(conversions, conversions[1:]):
            if between != "" or next_letter not in NUMERIC:
                continue
            value = args[at + 1 + position] if at + 1 + position < len(args) else None
            if letter == "c" and value is not None and self.letter_state(value) is not False:
                self.add("word", cursor, context, how="a word letter handed to %c before a number")
            elif letter == "s" and value is not None and self.letter(value):
                self.add("word", cursor, context, how="a word letter handed to %s before a number")


# ---- parsing the build's sources

STANDARD_HEADERS = ["string", "algorithm", "cstdint", "vector", "cmath", "cstdio", "cstring",
                    "numbers", "cstdlib", "cstddef", "cctype", "new", "utility", "array",
                    "iterator", "string_view", "unordered_map", "fstream", "span", "limits",
                    "climits", "tuple", "functional", "memory", "map", "cerrno", "stdexcept", "bit"]
PARSE_WORDS = ["-Wno-everything", "-ferror-limit=0"]
# The standard headers' template instances their own inline code asks for are made once, in the
# shared header, instead of at the end of every parse that loads it: that work was most of what
# loading the header cost a parse (a fifth of a second each, a source of a few lines too).
STANDARD_HEADER_WORDS = ["-fpch-instantiate-templates"]


def make_standard_header(folder, args):
    """A precompiled header of the standard headers most sources read: each parse loads them
    instead of parsing them again. None when it cannot be made (every parse then reads them)."""
    os.makedirs(folder, exist_ok=True)
    header = os.path.join(folder, "standard.h")
    text = "".join("#include <%s>\n" % h for h in STANDARD_HEADERS)
    pch = os.path.join(folder, "standard.pch")
    stamp = hashlib.sha1((text + json.dumps(args + STANDARD_HEADER_WORDS) +
                          ci.conf.lib._name).encode()).hexdigest()
    stamp_file = pch + ".stamp"
    if os.path.exists(pch) and os.path.exists(stamp_file):
        with open(stamp_file) as f:
            if f.read() == stamp:
                return pch
    with open(header, "w") as f:
        f.write(text)
    # Made by the compiler of the parsing library's own version, and tried once: a header that
    # does not load would cost every parse a second try without it.
    compiler = next((c for c in ("clang++-%s" % _library_version(), "clang++") if shutil.which(c)), None)
    if compiler is None:
        return None
    made = subprocess.run([compiler, "-x", "c++-header", header, "-o", pch] + args + PARSE_WORDS +
                          STANDARD_HEADER_WORDS,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        return None
    probe = os.path.join(folder, "probe.cpp")
    with open(probe, "w") as f:
        f.write("int probe;\n")
    tu = ci.Index.create().parse(probe, args=args + ["-include-pch", pch, "-Xclang",
                                                     "-fno-validate-pch"] + PARSE_WORDS)
    if any(d.severity >= ci.Diagnostic.Error for d in tu.diagnostics):
        return None
    with open(stamp_file, "w") as f:
        f.write(stamp)
    return pch


def _library_version():
    """The major version of libclang ("14"), from its file name."""
    found = re.search(r"libclang-(\d+)", ci.conf.lib._name)
    return found.group(1) if found else ""


def header_args(args):
    """The include paths and the standard of a compile command: what the shared header needs."""
    kept = []
    words = iter(args)
    for word in words:
        if word in ("-isystem", "-iquote"):
            kept += [word, next(words, "")]
        elif word.startswith(("-I", "-std=", "-isystem")):
            kept.append(word)
    return kept


# One worker's state: its parser, and the program headers it has walked already (their facts
# are the same whichever source includes them, so each worker walks a header once).
_STATE = {}


def _start_worker(root, folders, config, pch):
    _prepare_evaluation()
    sys.setrecursionlimit(20000)
    # The walk lists a parse's own declarations alone, not the shared header's thousands, which
    # are the standard library's and never walked.
    _STATE.update(root=root, folders=folders, config=config, pch=pch,
                  index=ci.Index.create(excludeDecls=True), walked=set())


def _parse_task(task):
    """Parses one source (its text replaced when given) and walks it: (path, facts, program files
    read, headers walked, errors)."""
    path, absolute, args, text, force = task
    state = _STATE
    unsaved = [(absolute, text)] if text is not None else None
    attempts = [args + ["-include-pch", state["pch"], "-Xclang", "-fno-validate-pch"]] \
        if state["pch"] else []
    attempts.append(args)
    started = time.process_time()
    for words in attempts:
        tu = state["index"].parse(absolute, args=words + PARSE_WORDS, unsaved_files=unsaved)
        errors = ["%s:%d: %s" % (d.location.file.name if d.location.file else "?", d.location.line,
                                 d.spelling)
                  for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if not errors:
            break
    parsed = time.process_time()
    skip = state["walked"] - set(force)
    walker = Walker(tu, state["root"], state["folders"], state["config"], skip)
    walker.run()
    state["walked"] |= walker.walked
    read = sorted({walker.program_path(i.include.name) for i in tu.get_includes()
                   if walker.program_path(i.include.name) is not None})
    if os.environ.get("HOMES_TIMES"):
        with open(os.environ["HOMES_TIMES"], "a") as f:
            f.write("%s %.3f %.3f\n" % (path, parsed - started, time.process_time() - parsed))
    return path, walker.facts, read, sorted(walker.walked), errors[:3]


def _file_digest(root, path, memo):
    found = memo.get(path)
    if found is None:
        try:
            with open(os.path.join(root, path), "rb") as f:
                found = hashlib.sha1(f.read()).hexdigest()
        except OSError:
            found = "missing"
        memo[path] = found
    return found


def _run_tasks(view, config, pch, tasks, jobs):
    if jobs > 1 and len(tasks) > 1:
        from multiprocessing import Pool
        with Pool(min(jobs, len(tasks)), initializer=_start_worker,
                  initargs=(view.root, view.folders, config, pch)) as pool:
            return list(pool.imap_unordered(_parse_task, tasks, chunksize=1))
    _start_worker(view.root, view.folders, config, pch)
    return [_parse_task(t) for t in tasks]


def collect(view, config, jobs, cache_folder, replaced=None, only=None):
    """The facts of every source of the build (or of those in `only`), with `replaced` (path ->
    text) standing in for files on disc: (facts, errors by source, program files each source
    read). Results are kept in `cache_folder`; none is kept of a replaced text."""
    _prepare_evaluation()
    replaced = replaced or {}
    sources = view.sources_of(only)
    if not sources:
        return [], {}, {}
    args_of = {s.path: s.parse_arguments() for s in sources}
    # The shared header's words are those of the build's first source whatever is parsed: a file
    # parsed alone (a planted copy) is parsed as the whole build's run parses it, with the header
    # that run made, instead of making another over it.
    common = header_args(view.sources[0].parse_arguments() if view.sources else
                         args_of[sources[0].path])
    pch = make_standard_header(cache_folder, common)
    digest = hashlib.sha1((config.digest() + _own_digest() + json.dumps(common) +
                           ci.conf.lib._name).encode()).hexdigest()
    memo = {}
    results = {}   # path -> (facts, files read, headers walked, errors)
    tasks = []
    store = os.path.join(cache_folder, "facts")
    os.makedirs(store, exist_ok=True)

    def entry_file(path):
        return os.path.join(store, path.replace("/", "__") + ".json")

    for s in sources:
        args = args_of[s.path] + [w for w in common if w not in args_of[s.path]]
        absolute = os.path.normpath(os.path.join(view.root, s.path))
        if s.path not in replaced and os.path.exists(entry_file(s.path)):
            try:
                with open(entry_file(s.path), encoding="utf-8") as f:
                    entry = json.load(f)
                if entry["digest"] == digest and entry["args"] == args and \
                        not any(p in replaced for p in entry["files"]) and \
                        all(_file_digest(view.root, p, memo) == d for p, d in entry["files"].items()):
                    results[s.path] = (entry["facts"], list(entry["files"]), entry["walked"],
                                       entry["errors"])
                    continue
            except (OSError, ValueError, KeyError):
                pass
        tasks.append((s.path, absolute, args, replaced.get(s.path), ()))
    fresh = {}
    for path, facts, read, walked, errors in _run_tasks(view, config, pch, tasks, jobs):
        fresh[path] = results[path] = (facts, read, walked, errors)
    # A header whose walk no source kept (its walker changed and no longer reads it) is walked
    # again by a source that reads it.
    read_by = {}
    for path, (_, read, _, _) in results.items():
        for header in read:
            if header != path:
                read_by.setdefault(header, path)
    covered = set()
    for _, (_, _, walked, _) in results.items():
        covered.update(walked)
    missing = {}
    for header, path in read_by.items():
        if header not in covered:
            missing.setdefault(path, []).append(header)
    if missing:
        again = [(p, os.path.normpath(os.path.join(view.root, p)),
                  args_of[p] + [w for w in common if w not in args_of[p]], replaced.get(p),
                  tuple(h)) for p, h in missing.items()]
        for path, facts, read, walked, errors in _run_tasks(view, config, pch, again, jobs):
            old = results[path]
            fresh[path] = results[path] = (old[0] + facts, read, sorted(set(old[2]) | set(walked)),
                                           errors)
    for path, (facts, read, walked, errors) in fresh.items():
        if path in replaced or any(p in replaced for p in read):
            continue
        files = {p: _file_digest(view.root, p, memo) for p in sorted(set([path] + read))}
        args = args_of[path] + [w for w in common if w not in args_of[path]]
        with open(entry_file(path), "w", encoding="utf-8") as f:
            json.dump({"digest": digest, "args": args, "files": files, "facts": facts,
                       "walked": walked, "errors": errors}, f)
    merged, seen, errors = [], set(), {}
    for path in sorted(results):
        facts, _, _, errs = results[path]
        if errs:
            errors[path] = errs
        for fact in facts:
            key = json.dumps(fact, sort_keys=True)
            if key not in seen:
                seen.add(key)
                merged.append(fact)
    return merged, errors, {path: r[1] for path, r in results.items()}


def _own_digest():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()
